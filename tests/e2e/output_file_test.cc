// The output file on the built program, where the kernel is the point:
// links and their owners, hard links, a FIFO, the file-size limit, and
// failures and signals injected with strace at the calls that write the new
// file, put it on the disk and rename it over the old one. Standard output
// is a file, so the final screen comes as text.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "posix_support.h"

namespace {

namespace fs = std::filesystem;
using namespace vacant::testing;

const char* const kDataFiles[] = {"MAKEWILD.DAT", "filearea.dat", "allfiles.dat"};
constexpr uid_t kOtherUser = 65534;  // nobody

// A board of 5,000 records in drive/wc30 of a fresh directory (drive/ is
// C:), its data files remembered, and the report a plain run writes.
class Board {
 public:
  Board() : drive_(root_.Path() + "/drive"), dir_(drive_ + "/wc30") {
    ok_ =
        !root_.Path().empty() &&
        RunCommand("'" VACANT_MKBOARD "' --records 5000 '" + drive_ + "' >/dev/null").Status == 0 &&
        chmod(root_.Path().c_str(), 0755) == 0;
    for (const char* name : kDataFiles) data_[name] = ReadFile(dir_ + "/" + name);
    if (ok_) {
      ok_ = Run().Status == 0;
      report_ = ReadFile(dir_ + "/VACANT.RPT");
      fs::remove(dir_ + "/VACANT.RPT");
      ok_ = ok_ && report_.size() > 2 * 65536;
    }
  }
  bool Ok() const { return ok_; }
  const std::string& Dir() const { return dir_; }
  const std::string& Top() const { return root_.Path(); }
  // What a complete VACANT.RPT holds.
  const std::string& Report() const { return report_; }

  // Runs "vacant /PATH" (or the options) there, started by prefix (strace, setpriv, ...;
  // tools by their full path), with nothing on standard input; the screen
  // goes to Screen, standard error to Errors.
  CommandResult Run(const std::string& prefix = "", const std::string& shell_setup = "",
                    const std::string& options = "/PATH") {
    CommandResult run = RunCommand(
        "cd '" + dir_ + "' && " + shell_setup + " timeout -k 5 60 env -i LANG=C.UTF-8 PATH='" +
        dir_ + "' VACANT_DRIVE_C='" + drive_ + "' ASAN_OPTIONS=detect_leaks=0 " + prefix + " '" +
        VACANT_BINARY "' " + options + " </dev/null >'" + root_.Path() + "/screen' 2>'" +
        root_.Path() + "/errors'; echo $?");
    run.Status = run.Output.empty() ? -1 : std::stoi(run.Output);
    return run;
  }
  std::string Errors() const { return ReadFile(root_.Path() + "/errors"); }
  std::vector<std::string> Screen() const { return SplitLines(ReadFile(root_.Path() + "/screen")); }

  // The names of the data files that no longer hold what they held.
  std::vector<std::string> ChangedDataFiles() const {
    std::vector<std::string> changed;
    for (const auto& [name, bytes] : data_)
      if (ReadFile(dir_ + "/" + name) != bytes) changed.push_back(name);
    return changed;
  }

  // The entries of a folder whose names end in ".tmp".
  static std::vector<std::string> Temporaries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.size() > 4 && name.substr(name.size() - 4) == ".tmp") names.push_back(name);
    }
    return names;
  }

 private:
  TempDir root_{"vacant-output"};
  std::string drive_;
  std::string dir_;
  bool ok_ = false;
  std::string report_;
  std::map<std::string, std::string> data_;
};

// A tool by its full path: the program runs with PATH set to the board.
std::string Tool(const std::string& name) {
  const CommandResult found = RunCommand("command -v " + name);
  return found.Output.substr(0, found.Output.find('\n'));
}

std::string Strace() { return Tool("strace"); }

// Row 20 names the write; row 22 says access was refused (failure 70).
void ExpectRefusedScreen(const std::vector<std::string>& rows) {
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[19], FramedRow("ERROR -- writing: VACANT.RPT"));
  EXPECT_EQ(rows[21], FramedRow("DOS REFUSES ACCESS TO TARGET FILE - CHECK DIRECTORY"));
}

// Every data file is known before the output is made, opened by the run or
// not: a plain report never opens FILEAREA.DAT.
TEST(OutputFile, LinkOrHardLinkToADataFileIsRefusedNamingBoth) {
  struct Case {
    const char* data_file;
    bool hard;
    const char* options;
  };
  const Case cases[] = {
      {"allfiles.dat", false, "/PATH"}, {"filearea.dat", false, "/PATH"},
      {"MAKEWILD.DAT", false, "/PATH"}, {"allfiles.dat", true, "/PATH"},
      {"filearea.dat", true, "/PATH"},  {"MAKEWILD.DAT", true, "/PATH"},
      {"filearea.dat", false, ""},      {"filearea.dat", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.data_file) + (c.hard ? ", hard link" : ", symbolic link") + ", " +
                 c.options);
    Board board;
    ASSERT_TRUE(board.Ok());
    const std::string report = board.Dir() + "/VACANT.RPT";
    if (c.hard) {
      fs::create_hard_link(board.Dir() + "/" + c.data_file, report);
    } else {
      fs::create_symlink(c.data_file, report);
    }
    EXPECT_EQ(board.Run("", "", c.options).Status, 4);
    ExpectRefusedScreen(board.Screen());
    EXPECT_EQ(board.Errors(), "vacant: ERROR -- writing: VACANT.RPT: create " + report +
                                  ": it is the data file " + board.Dir() + "/" + c.data_file +
                                  ", which is never written; VACANT.RPT is as it was before the "
                                  "run (failure 70)\n");
    EXPECT_EQ(board.ChangedDataFiles(), std::vector<std::string>{});
    EXPECT_EQ(Board::Temporaries(board.Dir()), std::vector<std::string>{});
  }
}

// A link to a data file's name in another case makes no file of that name:
// DOS, caseless, would take FILEAREA.DAT for filearea.dat on the next run.
TEST(OutputFile, LinkToADataFilesNameInAnotherCaseIsRefused) {
  struct Case {
    const char* link;
    const char* data_file;
    const char* options;
  };
  const Case cases[] = {
      {"FILEAREA.DAT", "filearea.dat", "/PATH"},
      {"FILEAREA.DAT", "filearea.dat", ""},
      {"ALLFILES.DAT", "allfiles.dat", "/PATH"},
      {"makewild.dat", "MAKEWILD.DAT", "/PATH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.link) + ", " + c.options);
    Board board;
    ASSERT_TRUE(board.Ok());
    const std::string report = board.Dir() + "/VACANT.RPT";
    fs::create_symlink(c.link, report);
    EXPECT_EQ(board.Run("", "", c.options).Status, 4);
    ExpectRefusedScreen(board.Screen());
    EXPECT_EQ(board.Errors(), "vacant: ERROR -- writing: VACANT.RPT: create " + report +
                                  ": it would make " + board.Dir() + "/" + c.link +
                                  ", which DOS would take for the data file " + board.Dir() + "/" +
                                  c.data_file +
                                  ", which is never written; no VACANT.RPT was written "
                                  "(failure 70)\n");
    EXPECT_FALSE(fs::exists(board.Dir() + "/" + c.link));
    EXPECT_EQ(board.ChangedDataFiles(), std::vector<std::string>{});
  }
}

// An interrupt that comes once the run has ended, while the handlers are
// put back, changes nothing: the run ends with its own status, the new
// report in place (strace sends it at the call that puts SIGHUP's back).
TEST(OutputFile, InterruptAsTheHandlersArePutBackChangesNothing) {
  REQUIRE_TOOL("strace");
  Board board;
  ASSERT_TRUE(board.Ok());
  const std::string log = board.Top() + "/actions";
  ASSERT_EQ(board.Run(Strace() + " -o '" + log + "' -e trace=rt_sigaction").Status, 0);
  int call = 0, reset = 0;
  for (const std::string& line : SplitLines(ReadFile(log))) {
    if (line.rfind("rt_sigaction(", 0) != 0) continue;
    ++call;
    if (line.find("SIGHUP, {sa_handler=SIG_DFL") != std::string::npos) reset = call;
  }
  ASSERT_GT(reset, 0) << ReadFile(log);
  fs::remove(board.Dir() + "/VACANT.RPT");
  for (const char* signal : {"SIGTERM", "SIGINT"}) {
    SCOPED_TRACE(signal);
    const CommandResult run =
        board.Run(Strace() + " -o /dev/null -e inject=rt_sigaction:signal=" + signal +
                  ":when=" + std::to_string(reset));
    EXPECT_EQ(run.Status, 0) << board.Errors();
    EXPECT_EQ(board.Errors(), "");
    EXPECT_TRUE(ReadFile(board.Dir() + "/VACANT.RPT") == board.Report());
  }
}

TEST(OutputFile, LinkOfAnotherUserIsNotFollowed) {
  REQUIRE_ROOT("to give the link another owner");
  Board board;
  ASSERT_TRUE(board.Ok());
  const std::string victim = board.Top() + "/victim";
  ASSERT_TRUE(WriteFile(victim, "root's own file\n"));
  const std::string report = board.Dir() + "/VACANT.RPT";
  fs::create_symlink(victim, report);
  ASSERT_EQ(lchown(report.c_str(), kOtherUser, kOtherUser), 0);
  EXPECT_EQ(board.Run().Status, 4);
  ExpectRefusedScreen(board.Screen());
  EXPECT_EQ(board.Errors(),
            "vacant: ERROR -- writing: VACANT.RPT: create " + report +
                ": the symbolic link belongs to nobody (uid 65534), neither to "
                "the user who runs vacant nor to root: not followed; VACANT.RPT is as it was "
                "before the run (failure 70)\n");
  EXPECT_EQ(ReadFile(victim), "root's own file\n");
  EXPECT_EQ(fs::read_symlink(report), victim);
}

// A link of root's or of the user's own is followed, and its target
// replaced in its own folder, the link staying a link.
TEST(OutputFile, FollowedLinkReplacesItsTargetWhole) {
  REQUIRE_ROOT("to run as another user");
  struct Case {
    const char* name;
    uid_t link_owner;
    bool as_other_user;
    bool target_exists;
  };
  const Case cases[] = {{"root's link, root's run", 0, false, true},
                        {"root's link, the user's run", 0, true, true},
                        {"the user's link, the user's run", kOtherUser, true, true},
                        {"root's link to nothing yet", 0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    ASSERT_TRUE(board.Ok());
    const std::string elsewhere = board.Top() + "/elsewhere";
    fs::create_directory(elsewhere);
    const std::string target = elsewhere + "/report.txt";
    if (c.target_exists) {
      ASSERT_TRUE(WriteFile(target, "old\r\n"));
    }
    const std::string report = board.Dir() + "/VACANT.RPT";
    fs::create_symlink("../../elsewhere/report.txt", report);
    ASSERT_EQ(lchown(report.c_str(), c.link_owner, c.link_owner), 0);
    if (c.as_other_user) {
      ASSERT_EQ(RunCommand("chown -R 65534:65534 '" + board.Top() + "'").Status, 0);
    }
    const CommandResult run = board.Run(
        c.as_other_user ? Tool("setpriv") + " --reuid=65534 --regid=65534 --clear-groups" : "");
    EXPECT_EQ(run.Status, 0) << board.Errors();
    EXPECT_EQ(ReadFile(target), board.Report());
    EXPECT_TRUE(fs::is_symlink(report));
    EXPECT_EQ(Board::Temporaries(elsewhere), std::vector<std::string>{});
    EXPECT_EQ(Board::Temporaries(board.Dir()), std::vector<std::string>{});
  }
}

// The number of the first write of a run that goes to a file under folder
// (1 for the first write of all); 0 when none does.
int FirstWriteUnder(Board& board, const std::string& folder) {
  const std::string log = board.Top() + "/writes";
  if (board.Run(Strace() + " -o '" + log + "' -y -e trace=write").Status != 0) return 0;
  int number = 0;
  for (const std::string& line : SplitLines(ReadFile(log))) {
    if (line.rfind("write(", 0) != 0) continue;
    ++number;
    if (line.find("<" + folder + "/") != std::string::npos) return number;
  }
  return 0;
}

// An interrupt at the first write of the new text, through a link: the
// target is as it was, as the last line says. (The write is counted first:
// a sanitizer writes before the program does.)
TEST(OutputFile, InterruptedRunThroughALinkKeepsItsTarget) {
  REQUIRE_TOOL("strace");
  Board board;
  ASSERT_TRUE(board.Ok());
  const std::string elsewhere = board.Top() + "/elsewhere";
  fs::create_directory(elsewhere);
  const std::string victim = elsewhere + "/victim";
  fs::create_symlink(victim, board.Dir() + "/VACANT.RPT");
  const int first = FirstWriteUnder(board, elsewhere);
  ASSERT_GT(first, 0);
  ASSERT_TRUE(WriteFile(victim, "old\r\n"));
  EXPECT_EQ(board
                .Run(Strace() +
                     " -o /dev/null -e inject=write:signal=SIGINT:when=" + std::to_string(first))
                .Status,
            130);
  EXPECT_EQ(board.Errors(),
            "vacant: interrupted by signal 2; VACANT.RPT is as it was before the run\n");
  EXPECT_EQ(ReadFile(victim), "old\r\n");
  EXPECT_EQ(Board::Temporaries(elsewhere), std::vector<std::string>{});
}

// A hard link to a file that is no data file: the report's name gets the
// new file, the other name keeps the old one.
TEST(OutputFile, HardLinkKeepsTheOldFileUnderItsOtherName) {
  Board board;
  ASSERT_TRUE(board.Ok());
  const std::string other = board.Top() + "/other-name";
  ASSERT_TRUE(WriteFile(other, "old\r\n"));
  fs::create_hard_link(other, board.Dir() + "/VACANT.RPT");
  EXPECT_EQ(board.Run().Status, 0) << board.Errors();
  EXPECT_EQ(ReadFile(board.Dir() + "/VACANT.RPT"), board.Report());
  EXPECT_EQ(ReadFile(other), "old\r\n");
}

// The new file reaches the disk before the rename and the folder after it;
// a failure of either is a failure of the write, told as it is.
TEST(OutputFile, FlushFailuresKeepTheOldFileOrSayTheNewOneIsInPlace) {
  REQUIRE_TOOL("strace");
  {
    Board board;
    ASSERT_TRUE(board.Ok());
    const std::string log = board.Top() + "/trace";
    ASSERT_EQ(board.Run(Strace() + " -o '" + log + "' -e trace=fsync,renameat").Status, 0);
    std::string calls;
    for (const std::string& line : SplitLines(ReadFile(log)))
      if (line.find('(') != std::string::npos) calls += line.substr(0, line.find('(')) + "\n";
    EXPECT_EQ(calls, "fsync\nrenameat\nfsync\n");
  }
  struct Case {
    const char* when;
    std::string errors;  // after "vacant: ERROR -- writing: VACANT.RPT: "
    bool replaced;
  };
  const Case cases[] = {
      {"1",
       "flush DIR/VACANT.RPT: Input/output error; VACANT.RPT is as it was before the run "
       "(failure 72)\n",
       false},
      {"2",
       "flush DIR/: Input/output error, so the rename is perhaps not yet on the disk; the new "
       "VACANT.RPT is complete and in place (failure 72)\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("EIO at fsync ") + c.when);
    Board board;
    ASSERT_TRUE(board.Ok());
    ASSERT_TRUE(WriteFile(board.Dir() + "/VACANT.RPT", "old\r\n"));
    EXPECT_EQ(board.Run(Strace() + " -o /dev/null -e inject=fsync:error=EIO:when=" + c.when).Status,
              4);
    std::string expected = "vacant: ERROR -- writing: VACANT.RPT: " + c.errors;
    for (size_t at; (at = expected.find("DIR")) != std::string::npos;)
      expected.replace(at, 3, board.Dir());
    EXPECT_EQ(board.Errors(), expected);
    EXPECT_EQ(ReadFile(board.Dir() + "/VACANT.RPT"), c.replaced ? board.Report() : "old\r\n");
    EXPECT_EQ(Board::Temporaries(board.Dir()), std::vector<std::string>{});
  }
}

// A signal that comes while the new file is renamed into place is acted
// on after it: the last line says the new file is there.
TEST(OutputFile, SignalAtTheRenameSaysTheNewFileIsInPlace) {
  REQUIRE_TOOL("strace");
  Board board;
  ASSERT_TRUE(board.Ok());
  ASSERT_TRUE(WriteFile(board.Dir() + "/VACANT.RPT", "old\r\n"));
  EXPECT_EQ(board.Run(Strace() + " -o /dev/null -e inject=renameat:signal=SIGTERM").Status, 143);
  EXPECT_EQ(board.Errors(),
            "vacant: interrupted by signal 15; the new VACANT.RPT is complete and in place\n");
  EXPECT_EQ(ReadFile(board.Dir() + "/VACANT.RPT"), board.Report());
}

// A second signal while the new file is being made (at the owner and the
// mode it takes from the old one) ends the run at once, with a line, and
// leaves neither the temporary file nor a changed old one.
TEST(OutputFile, SecondSignalRemovesTheTemporaryAndSaysSo) {
  REQUIRE_TOOL("strace");
  REQUIRE_ROOT("to give the old file another owner");
  Board board;
  ASSERT_TRUE(board.Ok());
  const std::string report = board.Dir() + "/VACANT.RPT";
  ASSERT_TRUE(WriteFile(report, "old\r\n"));
  ASSERT_EQ(chown(report.c_str(), kOtherUser, kOtherUser), 0);
  EXPECT_EQ(board
                .Run(Strace() +
                     " -o /dev/null -e inject=fchown:signal=SIGINT -e inject=fchmod:signal=SIGINT")
                .Status,
            130);
  EXPECT_EQ(board.Errors(),
            "vacant: ended at once by a second signal 2; VACANT.RPT is as it was before the run\n");
  EXPECT_EQ(ReadFile(report), "old\r\n");
  EXPECT_EQ(Board::Temporaries(board.Dir()), std::vector<std::string>{});
}

// The number of the first call of syscall whose line (paths shown) holds
// marker, in a run with no fault; 0 when none.
int FirstCallWith(Board& board, const std::string& syscall, const std::string& marker) {
  const std::string log = board.Top() + "/calls";
  if (board.Run(Strace() + " -o '" + log + "' -y -e trace=" + syscall).Status != 0) return 0;
  int number = 0;
  for (const std::string& line : SplitLines(ReadFile(log))) {
    if (line.rfind(syscall + "(", 0) != 0) continue;
    ++number;
    if (line.find(marker) != std::string::npos) return number;
  }
  return 0;
}

// With no old file, a second signal between the temporary's making and its
// lock says that none was written; a failure after the rename (closing
// FILEAREA.DAT) says that the new file is in place.
TEST(OutputFile, EndsWithNoOldFileOrAfterTheRenameSaySo) {
  REQUIRE_TOOL("strace");
  {
    Board board;
    ASSERT_TRUE(board.Ok());
    const int create = FirstCallWith(board, "openat", "O_EXCL");
    const int lock = FirstCallWith(board, "fcntl", "F_OFD_SETLK");
    ASSERT_GT(create, 0);
    ASSERT_GT(lock, 0);
    fs::remove(board.Dir() + "/VACANT.RPT");
    EXPECT_EQ(board
                  .Run(Strace() + " -o /dev/null -e inject=openat:signal=SIGINT:when=" +
                       std::to_string(create) +
                       " -e inject=fcntl:signal=SIGINT:when=" + std::to_string(lock))
                  .Status,
              130);
    EXPECT_EQ(board.Errors(),
              "vacant: ended at once by a second signal 2; no VACANT.RPT was written\n");
    EXPECT_FALSE(fs::exists(board.Dir() + "/VACANT.RPT"));
    EXPECT_EQ(Board::Temporaries(board.Dir()), std::vector<std::string>{});
  }
  Board board;
  ASSERT_TRUE(board.Ok());
  const std::string filearea = board.Dir() + "/filearea.dat";
  EXPECT_EQ(board
                .Run(Strace() + " -o /dev/null -P '" + filearea +
                     "' -e trace=close -e inject=close:error=EIO")
                .Status,
            3);
  EXPECT_EQ(board.Errors(), "vacant: closing FILEAREA.DAT (" + filearea +
                                " on the host): ECode 11, read fault (Input/output error); the "
                                "new VACANT.RPT is complete and in place\n");
  EXPECT_EQ(ReadFile(board.Dir() + "/VACANT.RPT"), board.Report());
}

// A file-size limit below the report's size: the write fails with EFBIG
// and the run ends on the write failure, the old file kept.
TEST(OutputFile, FileSizeLimitIsAWriteFailure) {
  Board board;
  ASSERT_TRUE(board.Ok());
  const std::string report = board.Dir() + "/VACANT.RPT";
  ASSERT_TRUE(WriteFile(report, "old\r\n"));
  EXPECT_EQ(board.Run("", "ulimit -f 64 &&").Status, 4);
  EXPECT_EQ(board.Errors().rfind("vacant: ERROR -- writing: VACANT.RPT: write " + report +
                                     ": File too large; VACANT.RPT is as it was before the run "
                                     "(failure ",
                                 0),
            0u)
      << board.Errors();
  EXPECT_EQ(ReadFile(report), "old\r\n");
  EXPECT_EQ(Board::Temporaries(board.Dir()), std::vector<std::string>{});
}

// A FIFO named VACANT.RPT is written through to its reader; with none, a
// first signal ends the run that waits for one.
TEST(OutputFile, FifoIsWrittenThroughAndItsWaitEndsOnASignal) {
  {
    Board board;
    ASSERT_TRUE(board.Ok());
    const std::string fifo = board.Dir() + "/VACANT.RPT";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string got = board.Top() + "/got";
    // The reader says when it has read to the end.
    const CommandResult run =
        board.Run("", "{ (cat '" + fifo + "' >'" + got + "'; : >'" + got + ".done') & } && ");
    EXPECT_EQ(run.Status, 0) << board.Errors();
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(got + ".done"); })) << "the reader never ended";
    EXPECT_EQ(ReadFile(got), board.Report());
    EXPECT_TRUE(fs::is_fifo(fifo));
  }
  Board board;
  ASSERT_TRUE(board.Ok());
  const std::string fifo = board.Dir() + "/VACANT.RPT";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // The signal comes once the run waits for a reader: at its first pause
  // between two opens that found none, the run's first pause of all.
  REQUIRE_TOOL("strace");
  const CommandResult run = RunCommand(
      "cd '" + board.Dir() + "' && VACANT_DRIVE_C='" + board.Top() +
      "/drive' ASAN_OPTIONS=detect_leaks=0 timeout -k 2 20 " + Strace() +
      " -o /dev/null -e inject=nanosleep,clock_nanosleep:signal=SIGINT:when=1 '" + VACANT_BINARY +
      "' /PATH </dev/null >/dev/null 2>'" + board.Top() + "/errors'; echo $?");
  EXPECT_EQ(run.Output, "130\n");
  EXPECT_EQ(board.Errors(),
            "vacant: interrupted by signal 2; VACANT.RPT is as it was before the run\n");
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// What a run killed outright left is removed by the next run that replaces
// the same file, once it is an hour old and no run holds its lock; a locked
// one, a recent one, a planted FIFO and another file's stay.
TEST(OutputFile, StaleTemporaryIsRemovedOnlyWhenCertainlyDead) {
  Board board;
  ASSERT_TRUE(board.Ok());
  const std::string dead = ".VACANT.RPT.999999-00000000deadbeef.tmp";
  const std::string old_style = ".VACANT.RPT.999999-0.tmp";
  const std::string locked = ".VACANT.RPT.1-0000000000000001.tmp";  // a live run elsewhere
  const std::string recent = ".VACANT.RPT.999999-0000000000000002.tmp";
  const std::string fifo = ".VACANT.RPT.999999-0000000000000003.tmp";
  const std::string other = ".VACANT.BAT.999999999-0.tmp";  // not the file replaced
  // Another name of a data file, and a device, are no temporaries of a run.
  const std::string linked = ".VACANT.RPT.999999-0000000000000004.tmp";
  const std::string device = ".VACANT.RPT.999999-0000000000000005.tmp";
  for (const std::string& name : {dead, old_style, locked, recent, other})
    ASSERT_TRUE(WriteFile(board.Dir() + "/" + name, "partial"));
  ASSERT_EQ(mkfifo((board.Dir() + "/" + fifo).c_str(), 0644), 0);
  fs::create_hard_link(board.Dir() + "/filearea.dat", board.Dir() + "/" + linked);
  const bool with_device = geteuid() == 0 && mknod((board.Dir() + "/" + device).c_str(),
                                                   S_IFCHR | 0600, makedev(1, 3)) == 0;
  const timespec two_hours_ago[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
  for (const std::string& name : {dead, old_style, locked, fifo, other, linked})
    ASSERT_EQ(utimensat(AT_FDCWD, (board.Dir() + "/" + name).c_str(), two_hours_ago, 0), 0);
  // The lock a live run holds, here held by this process.
  const int holder = open((board.Dir() + "/" + locked).c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(holder, F_OFD_SETLK, &lock), 0);
  EXPECT_EQ(board.Run().Status, 0) << board.Errors();
  close(holder);
  std::vector<std::string> left = Board::Temporaries(board.Dir());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected{locked, recent, fifo, other, linked};
  if (with_device) expected.push_back(device);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  EXPECT_EQ(board.ChangedDataFiles(), std::vector<std::string>{});
}

// A root run keeps the old file's owner, group and mode, but never its
// set-id or sticky bits.
TEST(OutputFile, RootRunKeepsTheOwnerGroupAndMode) {
  REQUIRE_ROOT("to give the old file another owner");
  struct Case {
    mode_t old_mode;
    mode_t new_mode;
  };
  const Case cases[] = {{0600, 0600}, {06640, 0640}, {01644, 0644}, {04755, 0755}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old_mode);
    Board board;
    ASSERT_TRUE(board.Ok());
    const std::string report = board.Dir() + "/VACANT.RPT";
    ASSERT_TRUE(WriteFile(report, "old\r\n"));
    ASSERT_EQ(chown(report.c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(chmod(report.c_str(), c.old_mode), 0);
    EXPECT_EQ(board.Run().Status, 0) << board.Errors();
    struct stat info {};
    ASSERT_EQ(stat(report.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kOtherUser);
    EXPECT_EQ(info.st_gid, kOtherUser);
    EXPECT_EQ(info.st_mode & 07777, c.new_mode);
    EXPECT_EQ(ReadFile(report), board.Report());
  }
}

// A link inside a followed target's path is followed only when it belongs
// to the user who runs vacant or to root: the board's user's link to
// another folder, met on the way, is refused by name.
TEST(OutputFile, LinkOfAnotherUserInsideAFollowedTargetIsNotFollowed) {
  REQUIRE_ROOT("to give the link another owner");
  Board board;
  ASSERT_TRUE(board.Ok());
  const std::string victim = board.Top() + "/victim";
  fs::create_directory(victim);
  ASSERT_TRUE(WriteFile(victim + "/precious", "root's own file\n"));
  const std::string common = board.Top() + "/drive/common";
  fs::create_directory(common);
  fs::create_symlink(victim, common + "/mdir");
  ASSERT_EQ(lchown((common + "/mdir").c_str(), kOtherUser, kOtherUser), 0);
  const std::string report = board.Dir() + "/VACANT.RPT";
  fs::create_symlink("../common/mdir/precious", report);
  EXPECT_EQ(board.Run().Status, 4);
  ExpectRefusedScreen(board.Screen());
  EXPECT_EQ(board.Errors(), "vacant: ERROR -- writing: VACANT.RPT: create " + report +
                                ": the symbolic link " + common +
                                "/mdir it leads through belongs to nobody (uid 65534), neither to "
                                "the user who runs vacant nor to root: not followed; VACANT.RPT "
                                "is as it was before the run (failure 70)\n");
  EXPECT_EQ(ReadFile(victim + "/precious"), "root's own file\n");
  EXPECT_EQ(Board::Temporaries(victim), std::vector<std::string>{});
}

// While the run waits for a FIFO's reader, the FIFO is replaced: by a link
// to another file, or by a plain file. Nothing is made, emptied or followed
// on a retry, and what is opened must be the FIFO found.
TEST(OutputFile, FifoReplacedWhileItsReaderIsAwaitedIsNeverWritten) {
  REQUIRE_TOOL("strace");
  struct Case {
    const char* what;
    const char* swap;  // run in the board's folder
    const char* error;
  };
  const Case cases[] = {
      {"a link", "ln -s ../../victim VACANT.RPT", ": Too many levels of symbolic links; "},
      {"a plain file", "cp ../../victim VACANT.RPT",
       ": it was replaced while it was opened, and only what was found is written; "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    ASSERT_TRUE(board.Ok());
    const std::string victim = board.Top() + "/victim";
    ASSERT_TRUE(WriteFile(victim, "root's own file\n"));
    const std::string fifo = board.Dir() + "/VACANT.RPT";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string log = board.Top() + "/opens";
    // The swap comes once the run has found no reader: its log says so.
    const std::string swapper = "{ (for i in $(seq 2000); do grep -q ENXIO '" + log +
                                "' 2>/dev/null && break; sleep 0.01; done; rm VACANT.RPT && " +
                                c.swap + ") & } && ";
    const CommandResult run = board.Run(Strace() + " -o '" + log + "' -e trace=openat", swapper);
    EXPECT_EQ(run.Status, 4);
    const std::string errors = board.Errors();
    EXPECT_EQ(errors.rfind("vacant: ERROR -- writing: VACANT.RPT: create " + fifo + c.error, 0), 0u)
        << errors;
    EXPECT_EQ(ReadFile(victim), "root's own file\n");
    if (!fs::is_symlink(fifo)) {
      EXPECT_TRUE(ReadFile(fifo) == "root's own file\n") << "the plain file was written";
    }
    EXPECT_EQ(Board::Temporaries(board.Dir()), std::vector<std::string>{});
  }
}

// The board's folder is swapped for a link to a root-only folder while the
// run goes on, after each of its last opens in turn (slowed down): the run
// holds its folder by descriptor, so the new file lands where the run
// stands or nowhere, never in the other folder, and no data file changes.
TEST(OutputFile, FolderSwappedDuringTheRunIsNeverWrittenElsewhere) {
  REQUIRE_TOOL("strace");
  REQUIRE_ROOT("to give the old file another owner");
  // The opens of a whole run; the swap comes after each of the last ones,
  // the last of all being the temporary file's.
  int opens = 0;
  {
    Board board;
    ASSERT_TRUE(board.Ok());
    const std::string report = board.Dir() + "/VACANT.RPT";
    ASSERT_TRUE(WriteFile(report, "old\r\n"));
    ASSERT_EQ(chown(report.c_str(), kOtherUser, kOtherUser), 0);
    const std::string log = board.Top() + "/opens";
    ASSERT_EQ(board.Run(Strace() + " -o '" + log + "' -e trace=openat").Status, 0);
    for (const std::string& line : SplitLines(ReadFile(log))) opens += line.rfind("openat", 0) == 0;
  }
  constexpr int kTries = 12;
  ASSERT_GT(opens, kTries);
  for (int when = opens - kTries + 1; when <= opens; ++when) {
    SCOPED_TRACE("swapped after open " + std::to_string(when) + " of " + std::to_string(opens));
    Board board;
    ASSERT_TRUE(board.Ok());
    const std::string secret = board.Top() + "/secret";
    fs::create_directory(secret);
    ASSERT_EQ(chmod(secret.c_str(), 0700), 0);
    const std::string report = board.Dir() + "/VACANT.RPT";
    ASSERT_TRUE(WriteFile(report, "old\r\n"));
    ASSERT_EQ(chown(report.c_str(), kOtherUser, kOtherUser), 0);
    const std::string log = board.Top() + "/opens";
    const std::string swapper = "{ (for i in $(seq 4000); do n=$(grep -c '^openat' '" + log +
                                "' 2>/dev/null); [ \"${n:-0}\" -ge " + std::to_string(when) +
                                " ] && break; sleep 0.005; done; cd .. && mv wc30 wc30.away && "
                                "ln -s ../secret wc30) & } && ";
    const CommandResult run = board.Run(
        Strace() + " -o '" + log + "' -e trace=openat -e inject=openat:delay_enter=20000:when=" +
            std::to_string(opens - kTries) + "+",
        swapper);
    // The run may also end early, on a data file its DOS paths no longer
    // reach (status 2 or 3), or on a refusal (4).
    EXPECT_TRUE(run.Status >= 0 && run.Status <= 4) << run.Status;
    // The swap has been made (the run makes more opens than the tries).
    ASSERT_TRUE(fs::is_symlink(board.Dir()));
    EXPECT_TRUE(fs::is_empty(secret));
    fs::remove(board.Dir());
    fs::rename(board.Dir() + ".away", board.Dir());
    EXPECT_EQ(board.ChangedDataFiles(), std::vector<std::string>{});
    const std::string now = ReadFile(report);
    EXPECT_TRUE(now == "old\r\n" || now == board.Report()) << now.size() << " bytes";
  }
}

// A first signal ends a write that waits on a FIFO whose reader stopped
// reading, and a FIFO that took part of the output is said to be cut short.
TEST(OutputFile, FifoCutShortIsSaidSo) {
  {
    Board board;
    ASSERT_TRUE(board.Ok());
    const std::string fifo = board.Dir() + "/VACANT.RPT";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // The reader takes 70,000 bytes and goes: the next write fails.
    const CommandResult run =
        board.Run("", "(head -c 70000 VACANT.RPT >'" + board.Top() + "/got' &) && ");
    EXPECT_EQ(run.Status, 4);
    const std::string errors = board.Errors();
    EXPECT_EQ(errors.rfind("vacant: ERROR -- writing: VACANT.RPT: write " + fifo +
                               ": Broken pipe; the output to " + fifo + " was cut short (failure ",
                           0),
              0u)
        << errors;
  }
  Board board;
  ASSERT_TRUE(board.Ok());
  const std::string fifo = board.Dir() + "/VACANT.RPT";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // A reader (this shell's descriptor 3) that never reads: the run's second
  // write waits in the kernel until the signal, sent once it is seen there.
  // Killed after 20 seconds if it does not end.
  const CommandResult run = RunCommand(
      "cd '" + board.Dir() + "' && exec 3<>VACANT.RPT && VACANT_DRIVE_C='" + board.Top() +
      "/drive' '" + VACANT_BINARY "' /PATH </dev/null >/dev/null 2>'" + board.Top() +
      "/errors' & pid=$!; (sleep 20; kill -KILL $pid) >/dev/null 2>&1 & guard=$!; "
      "for i in $(seq 2000); do grep -q pipe_write /proc/$pid/wchan 2>/dev/null && break; "
      "sleep 0.01; done; kill -INT $pid; wait $pid; echo $?; kill $guard");
  EXPECT_EQ(run.Output, "130\n");
  EXPECT_EQ(board.Errors(),
            "vacant: interrupted by signal 2; the output to " + fifo + " was cut short\n");
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// A file-size limit of 0: not even the line on standard error can be
// written, and the run still ends with the status of a failed write.
TEST(OutputFile, FileSizeLimitOfZeroEndsWithStatus4) {
  Board board;
  ASSERT_TRUE(board.Ok());
  const std::string report = board.Dir() + "/VACANT.RPT";
  ASSERT_TRUE(WriteFile(report, "old\r\n"));
  EXPECT_EQ(board.Run("", "ulimit -f 0 &&").Status, 4);
  EXPECT_EQ(board.Errors(), "");
  EXPECT_EQ(ReadFile(report), "old\r\n");
  EXPECT_EQ(Board::Temporaries(board.Dir()), std::vector<std::string>{});
}

// The line names the fix: a full disk or quota, a folder that takes no new
// file (though the old file itself may be written).
TEST(OutputFile, FailureLinesNameTheFix) {
  REQUIRE_TOOL("strace");
  for (const char* error : {"ENOSPC", "EDQUOT"}) {
    SCOPED_TRACE(error);
    Board board;
    ASSERT_TRUE(board.Ok());
    const int first = FirstWriteUnder(board, board.Dir());
    ASSERT_GT(first, 0);
    fs::remove(board.Dir() + "/VACANT.RPT");
    EXPECT_EQ(board
                  .Run(Strace() + " -o /dev/null -e inject=write:error=" + error +
                       ":when=" + std::to_string(first))
                  .Status,
              4);
    const std::string errors = board.Errors();
    EXPECT_NE(errors.find("; the disk is full; no VACANT.RPT was written (failure 61)\n"),
              std::string::npos)
        << errors;
    EXPECT_FALSE(fs::exists(board.Dir() + "/VACANT.RPT"));
  }
  REQUIRE_ROOT("to run as another user");
  Board board;
  ASSERT_TRUE(board.Ok());
  const std::string report = board.Dir() + "/VACANT.RPT";
  ASSERT_TRUE(WriteFile(report, "old\r\n"));
  ASSERT_EQ(chown(report.c_str(), kOtherUser, kOtherUser), 0);
  EXPECT_EQ(board.Run(Tool("setpriv") + " --reuid=65534 --regid=65534 --clear-groups").Status, 4);
  EXPECT_EQ(board.Errors(), "vacant: ERROR -- writing: VACANT.RPT: create " + report +
                                ": cannot create files in " + board.Dir() +
                                "/ (Permission denied); VACANT.RPT is as it was before the run "
                                "(failure 70)\n");
  EXPECT_EQ(ReadFile(report), "old\r\n");
}

}  // namespace
