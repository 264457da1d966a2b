#include "platform/second_signal.h"

#include <gtest/gtest.h>

#include <string>

namespace vacant {
namespace {

struct LineCase {
  int signal_number;
  OutputEnd end;
  const char* output;
  std::string line;
};

// The handlers of both hosts write this line; a signal number of two digits
// (SIGTERM) is written whole, and the end in the words every end uses.
TEST(SecondSignal, LineNamesTheSignalAndWhatIsOnTheDisk) {
  const LineCase cases[] = {
      {2, OutputEnd::kAsBefore, nullptr, "vacant: ended at once by a second signal 2\n"},
      {2, OutputEnd::kAsBefore, "VACANT.RPT",
       "vacant: ended at once by a second signal 2; VACANT.RPT is as it was before the run\n"},
      {15, OutputEnd::kNoneWritten, "vacant.bat",
       "vacant: ended at once by a second signal 15; no vacant.bat was written\n"},
      {3, OutputEnd::kCutShort, "/srv/wc30/VACANT.RPT",
       "vacant: ended at once by a second signal 3; the output to /srv/wc30/VACANT.RPT was cut "
       "short\n"},
      {1, OutputEnd::kInPlace, "VACANT.RPT",
       "vacant: ended at once by a second signal 1; the new VACANT.RPT is complete and in place\n"},
  };
  for (const LineCase& c : cases) {
    char line[kSecondSignalLineBytes];
    const size_t length = SecondSignalLine(c.signal_number, c.end, c.output, line);
    EXPECT_EQ(std::string(line, length), c.line);
  }
}

// A name longer than the line keeps the line end.
TEST(SecondSignal, LongNameKeepsTheLineEnd) {
  const std::string name(2 * kSecondSignalLineBytes, 'x');
  char line[kSecondSignalLineBytes];
  const size_t length = SecondSignalLine(2, OutputEnd::kCutShort, name.c_str(), line);
  EXPECT_EQ(length, kSecondSignalLineBytes);
  EXPECT_EQ(line[length - 1], '\n');
}

}  // namespace
}  // namespace vacant
