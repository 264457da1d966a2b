// The output file on the built program, where the kernel is the point:
// links and their owners, hard links, a FIFO, the file-size limit, and
// failures and signals injected with strace at the calls that write the new
// file, put it on the disk and rename it over the old one. Standard output
// is a file, so the final screen comes as text.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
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

bool IsRoot() { return geteuid() == 0; }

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

  // Runs "vacant /PATH" there, started by prefix (strace, setpriv, ...;
  // tools by their full path), with nothing on standard input; the screen
  // goes to Screen, standard error to Errors.
  CommandResult Run(const std::string& prefix = "", const std::string& shell_setup = "") {
    CommandResult run = RunCommand(
        "cd '" + dir_ + "' && " + shell_setup + " timeout -k 5 60 env -i LANG=C.UTF-8 PATH='" +
        dir_ + "' VACANT_DRIVE_C='" + drive_ + "' ASAN_OPTIONS=detect_leaks=0 " + prefix + " '" +
        VACANT_BINARY "' /PATH </dev/null >'" + root_.Path() + "/screen' 2>'" + root_.Path() +
        "/errors'; echo $?");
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

TEST(OutputFile, LinkOrHardLinkToADataFileIsRefusedNamingBoth) {
  struct Case {
    const char* data_file;
    bool hard;
  };
  const Case cases[] = {{"allfiles.dat", false}, {"filearea.dat", false}, {"MAKEWILD.DAT", false},
                        {"allfiles.dat", true},  {"filearea.dat", true},  {"MAKEWILD.DAT", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.data_file) + (c.hard ? ", hard link" : ", symbolic link"));
    Board board;
    ASSERT_TRUE(board.Ok());
    const std::string report = board.Dir() + "/VACANT.RPT";
    if (c.hard) {
      fs::create_hard_link(board.Dir() + "/" + c.data_file, report);
    } else {
      fs::create_symlink(c.data_file, report);
    }
    EXPECT_EQ(board.Run().Status, 4);
    ExpectRefusedScreen(board.Screen());
    EXPECT_EQ(
        board.Errors(),
        "vacant: ERROR -- writing: VACANT.RPT: create " + report + ": it is the data file " +
            board.Dir() + "/" + c.data_file +
            ", which is never written (failure 70); VACANT.RPT is as it was before the run\n");
    EXPECT_EQ(board.ChangedDataFiles(), std::vector<std::string>{});
    EXPECT_EQ(Board::Temporaries(board.Dir()), std::vector<std::string>{});
  }
}

TEST(OutputFile, LinkOfAnotherUserIsNotFollowed) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to give the link another owner";
  Board board;
  ASSERT_TRUE(board.Ok());
  const std::string victim = board.Top() + "/victim";
  ASSERT_TRUE(WriteFile(victim, "root's own file\n"));
  const std::string report = board.Dir() + "/VACANT.RPT";
  fs::create_symlink(victim, report);
  ASSERT_EQ(lchown(report.c_str(), kOtherUser, kOtherUser), 0);
  EXPECT_EQ(board.Run().Status, 4);
  ExpectRefusedScreen(board.Screen());
  EXPECT_EQ(
      board.Errors(),
      "vacant: ERROR -- writing: VACANT.RPT: create " + report +
          ": the symbolic link belongs to nobody (uid 65534), neither to "
          "the user who runs vacant nor to root: not followed (failure 70); VACANT.RPT is as it "
          "was before the run\n");
  EXPECT_EQ(ReadFile(victim), "root's own file\n");
  EXPECT_EQ(fs::read_symlink(report), victim);
}

// A link of root's or of the user's own is followed, and its target
// replaced in its own folder, the link staying a link.
TEST(OutputFile, FollowedLinkReplacesItsTargetWhole) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to run as another user";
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
    ASSERT_EQ(board.Run(Strace() + " -o '" + log + "' -e trace=fsync,rename").Status, 0);
    std::string calls;
    for (const std::string& line : SplitLines(ReadFile(log)))
      if (line.find('(') != std::string::npos) calls += line.substr(0, line.find('(')) + "\n";
    EXPECT_EQ(calls, "fsync\nrename\nfsync\n");
  }
  struct Case {
    const char* when;
    std::string errors;  // after "vacant: ERROR -- writing: VACANT.RPT: "
    bool replaced;
  };
  const Case cases[] = {
      {"1",
       "flush DIR/VACANT.RPT: Input/output error (failure 72); VACANT.RPT is as it was before "
       "the run\n",
       false},
      {"2",
       "flush DIR/: Input/output error; the new DIR/VACANT.RPT is in place, but perhaps not yet "
       "on the disk (failure 72)\n",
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
  EXPECT_EQ(board.Run(Strace() + " -o /dev/null -e inject=rename:signal=SIGTERM").Status, 143);
  EXPECT_EQ(board.Errors(),
            "vacant: interrupted by signal 15; the new VACANT.RPT is complete and in place\n");
  EXPECT_EQ(ReadFile(board.Dir() + "/VACANT.RPT"), board.Report());
}

// A second signal while the new file is being made (at the owner and the
// mode it takes from the old one) ends the run at once, with a line, and
// leaves neither the temporary file nor a changed old one.
TEST(OutputFile, SecondSignalRemovesTheTemporaryAndSaysSo) {
  REQUIRE_TOOL("strace");
  if (!IsRoot()) GTEST_SKIP() << "needs root to give the old file another owner";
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
            "vacant: ended at once by a second signal 2; the unfinished output file was removed\n");
  EXPECT_EQ(ReadFile(report), "old\r\n");
  EXPECT_EQ(Board::Temporaries(board.Dir()), std::vector<std::string>{});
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
                                     ": File too large (failure ",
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
    const CommandResult run =
        board.Run("", "(cat '" + fifo + "' >'" + got + "' &) && sleep 0.2 &&");
    EXPECT_EQ(run.Status, 0) << board.Errors();
    RunCommand("sleep 0.2");
    EXPECT_EQ(ReadFile(got), board.Report());
    EXPECT_TRUE(fs::is_fifo(fifo));
  }
  Board board;
  ASSERT_TRUE(board.Ok());
  const std::string fifo = board.Dir() + "/VACANT.RPT";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // timeout in the foreground passes the signal on to vacant once; in its
  // own process group it would send it a second time, to the whole group.
  const CommandResult run = RunCommand(
      "cd '" + board.Dir() + "' && (VACANT_DRIVE_C='" + board.Top() +
      "/drive' timeout --foreground -k 2 20 '" + VACANT_BINARY "' /PATH </dev/null >/dev/null 2>'" +
      board.Top() + "/errors' & pid=$!; sleep 1; kill -INT $pid; wait $pid; echo $?)");
  EXPECT_EQ(run.Output, "130\n");
  EXPECT_EQ(board.Errors(),
            "vacant: interrupted by signal 2; VACANT.RPT is as it was before the run\n");
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// What a run killed outright left is removed by the next run that replaces
// the same file; a temporary file of a process that still runs stays.
TEST(OutputFile, StaleTemporaryOfAGoneProcessIsRemoved) {
  Board board;
  ASSERT_TRUE(board.Ok());
  const CommandResult gone = RunCommand("sh -c 'echo $$'");
  ASSERT_EQ(gone.Status, 0);
  const std::string stale =
      ".VACANT.RPT." + gone.Output.substr(0, gone.Output.find('\n')) + "-0.tmp";
  const std::string live = ".VACANT.RPT." + std::to_string(getpid()) + "-3.tmp";
  const std::string other = ".VACANT.BAT.999999999-0.tmp";  // not the file replaced
  for (const std::string& name : {stale, live, other})
    ASSERT_TRUE(WriteFile(board.Dir() + "/" + name, "partial"));
  EXPECT_EQ(board.Run().Status, 0) << board.Errors();
  std::vector<std::string> left = Board::Temporaries(board.Dir());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{other, live}));
}

// A root run keeps the old file's owner, group and mode.
TEST(OutputFile, RootRunKeepsTheOwnerGroupAndMode) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to give the old file another owner";
  Board board;
  ASSERT_TRUE(board.Ok());
  const std::string report = board.Dir() + "/VACANT.RPT";
  ASSERT_TRUE(WriteFile(report, "old\r\n"));
  ASSERT_EQ(chown(report.c_str(), kOtherUser, kOtherUser), 0);
  ASSERT_EQ(chmod(report.c_str(), 0600), 0);
  EXPECT_EQ(board.Run().Status, 0) << board.Errors();
  struct stat info {};
  ASSERT_EQ(stat(report.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kOtherUser);
  EXPECT_EQ(info.st_gid, kOtherUser);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadFile(report), board.Report());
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
    EXPECT_NE(errors.find("; the disk is full (failure 61); no VACANT.RPT was written\n"),
              std::string::npos)
        << errors;
    EXPECT_FALSE(fs::exists(board.Dir() + "/VACANT.RPT"));
  }
  if (!IsRoot()) GTEST_SKIP() << "needs root to run as another user";
  Board board;
  ASSERT_TRUE(board.Ok());
  const std::string report = board.Dir() + "/VACANT.RPT";
  ASSERT_TRUE(WriteFile(report, "old\r\n"));
  ASSERT_EQ(chown(report.c_str(), kOtherUser, kOtherUser), 0);
  EXPECT_EQ(board.Run(Tool("setpriv") + " --reuid=65534 --regid=65534 --clear-groups").Status, 4);
  EXPECT_EQ(board.Errors(), "vacant: ERROR -- writing: VACANT.RPT: create " + report +
                                ": cannot create files in " + board.Dir() +
                                "/ (Permission denied) (failure 70); VACANT.RPT is as it was "
                                "before the run\n");
  EXPECT_EQ(ReadFile(report), "old\r\n");
}

}  // namespace
