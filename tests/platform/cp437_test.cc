#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace vacant {
namespace {

struct LineCase {
  const char* what;
  std::string line;
  std::string utf8;
  std::string ascii;
};

// A DOS name's bytes become the characters the screen shows; a host name
// already in UTF-8 stays as it is.
TEST(Cp437, LinesForTheTerminalConvertDosNamesOnly) {
  const LineCase cases[] = {
      {"plain ASCII", "C:\\WC30\\ALLFILES.DAT", "C:\\WC30\\ALLFILES.DAT", "C:\\WC30\\ALLFILES.DAT"},
      {"a DOS name", "C:\\\x8eRGER\\ALLFILES.DAT", "C:\\\xc3\x84RGER\\ALLFILES.DAT",
       "C:\\?RGER\\ALLFILES.DAT"},
      {"a host name in UTF-8", "/srv/\xc3\x84rger/x", "/srv/\xc3\x84rger/x", "/srv/\xc3\x84rger/x"},
      {"both in one line", "C:\\\x8e\x99L (/srv/\xc3\x84/x)",
       "C:\\\xc3\x84\xc3\x96L (/srv/\xc3\x84/x)", "C:\\??L (/srv/\xc3\x84/x)"},
      {"a run that is UTF-8 only in part", "A\xc3\x84\x8e", "A\xe2\x94\x9c\xc3\xa4\xc3\x84",
       "A+??"},
      {"an overlong form is no UTF-8", "\xc0\xaf", "\xe2\x94\x94\xc2\xbb", "+?"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(DosTextForTerminal(c.line, true), c.utf8) << c.what;
    EXPECT_EQ(DosTextForTerminal(c.line, false), c.ascii) << c.what;
  }
}

}  // namespace
}  // namespace vacant
