#include "platform/second_signal.h"

#include <gtest/gtest.h>

#include <string>

namespace vacant {
namespace {

struct LineCase {
  int signal_number;
  bool removed;
  std::string line;
};

// The handlers of both hosts write this line; a signal number of two digits
// (SIGTERM) is written whole.
TEST(SecondSignal, LineNamesTheSignalAndTheRemovedFile) {
  const LineCase cases[] = {
      {2, false, "vacant: ended at once by a second signal 2\n"},
      {2, true,
       "vacant: ended at once by a second signal 2; the unfinished output file was removed\n"},
      {15, false, "vacant: ended at once by a second signal 15\n"},
  };
  for (const LineCase& c : cases) {
    char line[kSecondSignalLineBytes];
    const size_t length = SecondSignalLine(c.signal_number, c.removed, line);
    EXPECT_EQ(std::string(line, length), c.line);
  }
}

}  // namespace
}  // namespace vacant
