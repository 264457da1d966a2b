// The line on standard error names what is wrong on the host where the
// kernel says it: a data file that is a FIFO or a socket, a drive variable
// that names a link loop or a path too long, a deleted current directory,
// memory that ran out and a memory limit too small, on the built program.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "posix_support.h"

namespace {

using namespace vacant::testing;

struct Case {
  const char* what;
  // Run in the board's folder before the program; $TOP is the scratch folder.
  std::string setup;
  // What comes between the board folder's cd and the program.
  std::string prefix;
  std::string expected;  // a part of the line; BOARD stands for the board folder
};

TEST(HostWords, LineNamesWhatIsWrongOnTheHost) {
  REQUIRE_TOOL("strace");
  REQUIRE_TOOL("python3");
  const std::string drive = "VACANT_DRIVE_C=\"$TOP/drive\"";
  const Case cases[] = {
      {"a data file that is a FIFO", "mv filearea.dat fa && mkfifo filearea.dat", drive,
       "opening FILEAREA.DAT (BOARD/filearea.dat on the host is a FIFO, not a file): ECode 261"},
      {"a data file that is a socket",
       "mv allfiles.dat af && python3 -c \"import socket; "
       "socket.socket(socket.AF_UNIX).bind('allfiles.dat')\"",
       drive, "(BOARD/allfiles.dat on the host is a socket, not a file): ECode 261"},
      {"a drive variable naming a link loop", "ln -s loop \"$TOP/loop\"",
       "VACANT_DRIVE_C=\"$TOP/loop\"",
       "(VACANT_DRIVE_C names a folder the host cannot reach: Too many levels of symbolic "
       "links)"},
      {"a drive variable naming a path too long", "",
       "VACANT_DRIVE_C=/$(printf 'a%.0s' $(seq 5000))",
       "(VACANT_DRIVE_C names a folder the host cannot reach: File name too long)"},
      {"a deleted current directory",
       "mkdir \"$TOP/gone\" && cd \"$TOP/gone\" && rmdir \"$TOP/gone\"", drive,
       "MAKEWILD.DAT: the current directory was deleted, No such file or directory; change to "
       "the board's folder again"},
      {"memory out while searching", "",
       drive + " \"$STRACE\" -o /dev/null -e inject=getdents64:error=ENOMEM:when=1",
       "out of memory while searching for FILEAREA.DAT (failure 7)"},
      {"memory out while opening", "",
       drive + " \"$STRACE\" -o /dev/null -P \"$PWD/MAKEWILD.DAT\" -e inject=openat:error=ENOMEM",
       "ECode 264, insufficient memory (Cannot allocate memory)"},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VACANT_UNDER_ASAN 1
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(VACANT_UNDER_ASAN)
  // (A sanitizer's own reservations do not fit in such a limit.) The loader
  // and the C++ run-time need about 2,980 KiB and the store about 700 more:
  // the limit stands in the middle, so that some growth of the program on
  // either side does not move the run out of the case.
  all.push_back({"a memory limit too small for the store", "ulimit -v 3300", drive,
                 "could not be reserved (ECode 1); the memory limit (ulimit -v) is 3300 KiB: "
                 "raise it"});
#endif
  for (const Case& c : all) {
    SCOPED_TRACE(c.what);
    TempDir top("vacant-words");
    ASSERT_FALSE(top.Path().empty());
    ASSERT_EQ(RunCommand("'" VACANT_MKBOARD "' '" + top.Path() + "/drive' >/dev/null").Status, 0);
    const std::string board = top.Path() + "/drive/wc30";
    const CommandResult run = RunCommand(
        "TOP='" + top.Path() + "' STRACE=\"$(command -v strace)\"; cd '" + board + "' && " +
        (c.setup.empty() ? "" : c.setup + " && ") + "env -i LANG=C.UTF-8 PATH='" + board +
        "' ASAN_OPTIONS=detect_leaks=0 " + c.prefix +
        " '" VACANT_BINARY "' /PATH </dev/null >/dev/null 2>\"$TOP/errors\"; echo $?");
    EXPECT_NE(run.Output, "0\n");
    std::string expected = c.expected;
    if (size_t at = expected.find("BOARD"); at != std::string::npos) expected.replace(at, 5, board);
    const std::string errors = ReadFile(top.Path() + "/errors");
    EXPECT_NE(errors.find(expected), std::string::npos) << errors;
  }
}

}  // namespace
