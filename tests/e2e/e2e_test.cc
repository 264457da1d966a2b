// The built programs run as a sysop runs them: in a directory of their own,
// standard output piped (so the final screen comes as text), no keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "posix_support.h"

namespace {

namespace fs = std::filesystem;
using namespace vacant::testing;

// The expected file with its date placeholder replaced.
std::string Expected(const std::string& name, const std::string& date) {
  std::string text = ReadFile(std::string(VACANT_SOURCE_DIR) + "/tests/e2e/expected/" + name);
  const size_t at = text.find("MM-DD-YY");
  if (at != std::string::npos) text.replace(at, 8, date);
  return text;
}

constexpr auto kRunLimit = std::chrono::seconds(30);

TEST(EndToEnd, EmptyDirectoryEndsOnTheFullErrorScreenWithStatus2) {
  TempDir dir("vacant-e2e");
  ASSERT_FALSE(dir.Path().empty());
  // Nobody reads a piped screen: no 15-second wait for a key that cannot come.
  const auto start = std::chrono::steady_clock::now();
  Outcome run = RunProgram({VACANT_BINARY}, dir.Path(), std::chrono::seconds(60));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  ASSERT_FALSE(run.TimedOut);
  EXPECT_EQ(run.Status, 2);
  const std::vector<std::string> rows = SplitLines(run.Stdout);
  ASSERT_EQ(rows.size(), 25u) << run.Stdout;
  EXPECT_EQ(rows[0], FrameTop());
  EXPECT_EQ(rows[4], FrameSeparator());
  for (int row = 6; row <= 24; ++row) {
    const std::map<int, std::string> texts = {
        {20, "Unable to locate MAKEWILD.DAT"},
        {22, ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<"},
        {23, " Program will terminate in 15 seconds - or strike any key "}};
    auto found = texts.find(row);
    EXPECT_EQ(rows[row - 1], FramedRow(found == texts.end() ? "" : found->second)) << "row " << row;
  }
  EXPECT_EQ(rows[24], FrameBottom());
  EXPECT_EQ(run.Stderr,
            "vacant: MAKEWILD.DAT is neither in the current directory nor in a PATH "
            "directory; MAKEWILD.DAT: No such file or directory at " +
                fs::canonical(dir.Path()).string() + "/MAKEWILD.DAT (C: is /)\n");
}

// vacant-mkboard DIR makes DIR a DOS C: drive with the board in C:\WC30, as
// DOSBox's "mount c DIR" sees it; VACANT runs in DIR/wc30 with VACANT_DRIVE_C.
TEST(EndToEnd, SampleBoardGivesTheExpectedFilesAndLeavesTheDataAlone) {
  TempDir dir("vacant-e2e");
  ASSERT_FALSE(dir.Path().empty());
  // A relative DIR is taken from the current directory.
  Outcome made = RunProgram({VACANT_MKBOARD, "dosc"}, dir.Path(), kRunLimit);
  ASSERT_EQ(made.Status, 0) << made.Stderr;
  const std::string drive = dir.Path() + "/dosc", board = drive + "/wc30";
  const std::vector<std::string> data_files = {"MAKEWILD.DAT", "filearea.dat", "allfiles.dat"};
  std::map<std::string, std::string> before;
  for (const std::string& name : data_files) before[name] = ReadFile(board + "/" + name);

  struct Case {
    const char* option;
    const char* output;
    const char* expected;
  };
  const Case cases[] = {
      {nullptr, "VACANT.RPT", "VACANT.RPT"},
      {"/PATH", "VACANT.RPT", "VACANT-PATH.RPT"},
      {"/AUTO", "VACANT.BAT", "VACANT.BAT"},
  };
  for (const Case& c : cases) {
    const std::string label = c.option ? c.option : "no option";
    std::vector<std::string> args = {VACANT_BINARY};
    if (c.option) args.push_back(c.option);
    const std::string date_before = ShortDate();
    Outcome run = RunProgram(args, board, kRunLimit, {"VACANT_DRIVE_C=" + drive});
    const std::string date_after = ShortDate();
    ASSERT_FALSE(run.TimedOut) << label;
    EXPECT_EQ(run.Status, 0) << label << "\n" << run.Stdout << run.Stderr;
    EXPECT_EQ(run.Stderr, "") << label;
    EXPECT_NE(run.Stdout.find("Output file is complete"), std::string::npos) << label;
    const std::string output = ReadFile(board + "/" + c.output);
    // A run across midnight may have either day in its heading.
    if (output != Expected(c.expected, date_before)) {
      EXPECT_EQ(Difference(output, Expected(c.expected, date_after)), "") << label;
    }
    for (const std::string& name : data_files)
      EXPECT_EQ(ReadFile(board + "/" + name), before[name]) << label << ": " << name;
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(board))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"MAKEWILD.DAT", "VACANT.BAT", "VACANT.RPT",
                                             "allfiles.dat", "filearea.dat", "files"}));
}

// DIR is often a sysop's real DOSBox drive: a board's data file there, in
// any case of its name, stops the tool before it writes anything.
TEST(EndToEnd, BoardToolWritesOverNoBoardUnlessForced) {
  TempDir dir("vacant-e2e");
  ASSERT_FALSE(dir.Path().empty());
  ASSERT_EQ(RunProgram({VACANT_MKBOARD, "sample"}, dir.Path(), kRunLimit).Status, 0);
  const std::string sample = dir.Path() + "/sample/wc30/";
  const struct {
    const char* real;     // the board's own file
    const char* written;  // the sample's file that --force writes into it
  } cases[] = {{"MAKEWILD.DAT", "MAKEWILD.DAT"},
               {"makewild.dat", "MAKEWILD.DAT"},
               {"ALLFILES.DAT", "allfiles.dat"},
               {"FileArea.Dat", "filearea.dat"}};
  for (const auto& c : cases) {
    const std::string drive = dir.Path() + "/" + c.real, board = drive + "/wc30";
    fs::create_directories(board);
    ASSERT_TRUE(WriteFile(board + "/" + c.real, "REAL\r\n"));
    Outcome refused = RunProgram({VACANT_MKBOARD, c.real}, dir.Path(), kRunLimit);
    EXPECT_EQ(refused.Status, 2) << c.real;
    EXPECT_EQ(refused.Stdout, "") << c.real;
    EXPECT_NE(refused.Stderr.find(board + "/" + c.real + " is there already"), std::string::npos)
        << refused.Stderr;
    EXPECT_EQ(std::count(refused.Stderr.begin(), refused.Stderr.end(), '\n'), 1) << c.real;
    EXPECT_EQ(ReadFile(board + "/" + c.real), "REAL\r\n") << c.real;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(board))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{c.real}) << c.real;

    // Forced, the sample goes into the board's own file, with no sibling in
    // another case for VACANT to meet first.
    Outcome forced = RunProgram({VACANT_MKBOARD, "--force", c.real}, dir.Path(), kRunLimit);
    EXPECT_EQ(forced.Status, 0) << forced.Stderr;
    EXPECT_EQ(ReadFile(board + "/" + c.real), ReadFile(sample + c.written)) << c.real;
    size_t data_files = 0;
    for (const auto& entry : fs::directory_iterator(board))
      data_files += entry.path().extension() == ".DAT" || entry.path().extension() == ".dat" ||
                    entry.path().extension() == ".Dat";
    EXPECT_EQ(data_files, 3u) << c.real;
  }
}

// --help and --version on standard output; the run command it prints works
// pasted into sh as it stands, whatever the folder's name.
TEST(EndToEnd, BoardToolHelpVersionAndARunCommandThatPastes) {
  TempDir dir("vacant-e2e");
  ASSERT_FALSE(dir.Path().empty());
  for (const char* option : {"--help", "--version"}) {
    Outcome shown = RunProgram({VACANT_MKBOARD, option}, dir.Path(), kRunLimit);
    EXPECT_EQ(shown.Status, 0) << option;
    EXPECT_EQ(shown.Stderr, "") << option;
    EXPECT_EQ(
        shown.Stdout.rfind(
            option == std::string("--help") ? "usage: vacant-mkboard " : "vacant-mkboard 1.", 0),
        0u)
        << shown.Stdout;
    EXPECT_TRUE(fs::is_empty(dir.Path())) << option;
  }
  Outcome wrong = RunProgram({VACANT_MKBOARD, "--bogus", "x"}, dir.Path(), kRunLimit);
  EXPECT_EQ(wrong.Status, 2);
  EXPECT_EQ(wrong.Stdout, "");
  EXPECT_EQ(wrong.Stderr.rfind("usage: vacant-mkboard ", 0), 0u) << wrong.Stderr;

  for (const std::string folder : {"dosc", "it's dosc", "my $HOME \"dosc\""}) {
    Outcome made = RunProgram({VACANT_MKBOARD, folder}, dir.Path(), kRunLimit);
    ASSERT_EQ(made.Status, 0) << folder << ": " << made.Stderr;
    const std::vector<std::string> lines = SplitLines(made.Stdout);
    ASSERT_EQ(lines.size(), 2u) << made.Stdout;
    const std::string vacant_dir = fs::path(VACANT_BINARY).parent_path().string();
    // The line as a sysop pastes it, run by sh from another directory.
    ASSERT_TRUE(WriteFile(dir.Path() + "/pasted.sh", lines[1] + "\n"));
    const CommandResult pasted = RunCommand("cd / && PATH='" + vacant_dir + ":/usr/bin:/bin' sh '" +
                                            dir.Path() + "/pasted.sh' > /dev/null 2>&1; echo $?");
    EXPECT_EQ(pasted.Output, "0\n") << folder << ": " << lines[1];
    EXPECT_TRUE(fs::is_regular_file(dir.Path() + "/" + folder + "/wc30/VACANT.RPT")) << lines[1];
  }
}

// The hint at the end of the line on standard error, pasted into sh as it
// stands, runs the same command again with the drive set, whatever the
// folder's name; from the board's folder, or from a cron job's folder that
// finds the board through PATH (the hint then starts from MAKEWILD.DAT's).
// The database is beside the board's folder, which so says nothing of C:.
TEST(EndToEnd, HintPastedIntoShRunsAgainAndFindsTheBoard) {
  TempDir dir("vacant-e2e");
  ASSERT_FALSE(dir.Path().empty());
  const std::string root = fs::canonical(dir.Path()).string();
  fs::create_directories(root + "/cron");
  for (const std::string folder : {"my dosc", "it's dosc"}) {
    ASSERT_EQ(RunProgram({VACANT_MKBOARD, folder}, root, kRunLimit).Status, 0) << folder;
    ASSERT_TRUE(SplitBoard(root + "/" + folder));
    const std::string board = root + "/" + folder + "/wc30";
    const struct {
      std::string cwd;
      std::vector<std::string> environment;
      const char* option;
      const char* output;
    } runs[] = {{board, {}, "/PATH", "VACANT.RPT"},
                {root + "/cron", {"PATH=" + board}, "/AUTO", "VACANT.BAT"}};
    for (const auto& run : runs) {
      Outcome failed = RunProgram({VACANT_BINARY, run.option}, run.cwd, kRunLimit, run.environment);
      EXPECT_EQ(failed.Status, 2) << failed.Stderr;
      const size_t at = failed.Stderr.find("; run again as: ");
      ASSERT_NE(at, std::string::npos) << folder << " from " << run.cwd << ": " << failed.Stderr;
      const std::string line = failed.Stderr.substr(at + 16);
      ASSERT_TRUE(WriteFile(root + "/pasted.sh", line));
      // sh itself runs it, in the same folder with the same PATH.
      const Outcome pasted =
          RunProgram({"/bin/sh", root + "/pasted.sh"}, run.cwd, kRunLimit, run.environment);
      EXPECT_EQ(pasted.Status, 0) << line << pasted.Stderr;
      EXPECT_TRUE(fs::is_regular_file(run.cwd + "/" + run.output)) << line;
      fs::remove(run.cwd + "/" + run.output);
    }
  }
}

// How deep parentheses stand inside one another in a text.
int ParenthesesDepth(const std::string& text) {
  int depth = 0, deepest = 0;
  for (char c : text) {
    if (c == '(') deepest = std::max(deepest, ++depth);
    if (c == ')') --depth;
  }
  return deepest;
}

// Each end that names a host path says it in one line with no parentheses
// inside others; a directory in place of a data file is said in the host's
// words, not as DOS's "access denied".
TEST(EndToEnd, ErrorLinesReadPlainlyAndADirectoryIsCalledOne) {
  TempDir dir("vacant-e2e");
  ASSERT_FALSE(dir.Path().empty());
  ASSERT_EQ(RunProgram({VACANT_MKBOARD, "dosc"}, dir.Path(), kRunLimit).Status, 0);
  const std::string drive = fs::canonical(dir.Path() + "/dosc").string(), board = drive + "/wc30";
  ASSERT_TRUE(SplitBoard(drive));
  fs::create_directories(dir.Path() + "/empty");
  const struct {
    const char* what;
    std::string cwd;
    std::vector<std::string> environment;
    int status;
    std::string end;  // how the line ends
  } cases[] = {
      {"no board", dir.Path() + "/empty", {}, 2, "/MAKEWILD.DAT (C: is /)\n"},
      {"C: the host root", board, {}, 2, " " VACANT_BINARY "\n"},
      {"C: unmapped", board, {"VACANT_DRIVE_C="}, 2, " " VACANT_BINARY "\n"},
      {"ALLFILES.DAT a directory",
       board,
       {"VACANT_DRIVE_C=" + drive},
       3,
       "/allfiles.dat on the host): ECode 261, Is a directory\n"},
  };
  for (const auto& c : cases) {
    if (std::string_view(c.what) == "ALLFILES.DAT a directory") {
      fs::remove(drive + "/wcdata/allfiles.dat");
      fs::create_directory(drive + "/wcdata/allfiles.dat");
    }
    Outcome run = RunProgram({VACANT_BINARY}, c.cwd, kRunLimit, c.environment);
    EXPECT_EQ(run.Status, c.status) << c.what << ": " << run.Stderr;
    EXPECT_EQ(std::count(run.Stderr.begin(), run.Stderr.end(), '\n'), 1) << run.Stderr;
    EXPECT_LE(ParenthesesDepth(run.Stderr), 1) << c.what << ": " << run.Stderr;
    EXPECT_TRUE(run.Stderr.size() >= c.end.size() &&
                run.Stderr.compare(run.Stderr.size() - c.end.size(), c.end.size(), c.end) == 0)
        << c.what << ": " << run.Stderr;
  }
}

// The sysop's first mistakes, each told on the screen and on standard error.
TEST(EndToEnd, UnmappedOrWrongDriveNamesTheSettingThatFindsTheBoard) {
  TempDir dir("vacant-e2e");
  ASSERT_FALSE(dir.Path().empty());
  ASSERT_EQ(RunProgram({VACANT_MKBOARD, "dosc"}, dir.Path(), kRunLimit).Status, 0);
  const std::string drive = fs::canonical(dir.Path() + "/dosc").string();
  ASSERT_TRUE(SplitBoard(drive));
  struct Case {
    std::vector<std::string> environment;
    std::string stderr_part;
  };
  const Case cases[] = {
      {{},
       "C:\\WCDATA\\ALLFILES.DAT: No such file or directory (looked in /, C: is /); "
       "run again as: VACANT_DRIVE_C=" +
           drive + " " VACANT_BINARY "\n"},
      {{"VACANT_DRIVE_C="},
       "drive C: is not mapped to a host folder (VACANT_DRIVE_C is empty); "
       "run again as: VACANT_DRIVE_C=" +
           drive + " " VACANT_BINARY "\n"},
  };
  for (const Case& c : cases) {
    Outcome run = RunProgram({VACANT_BINARY}, drive + "/wc30", kRunLimit, c.environment);
    EXPECT_EQ(run.Status, 2) << run.Stderr;
    EXPECT_NE(run.Stdout.find("UNABLE TO LOCATE C:\\WCDATA\\ALLFILES.DAT"), std::string::npos);
    EXPECT_EQ(
        run.Stderr.rfind("vacant: cannot locate the ALLFILES.DAT that MAKEWILD.DAT names: ", 0), 0u)
        << run.Stderr;
    EXPECT_NE(run.Stderr.find(c.stderr_part), std::string::npos) << run.Stderr;
    EXPECT_FALSE(fs::exists(drive + "/wc30/VACANT.RPT"));
  }
}

// A PATH entry .../wc is read from that folder, not from a sibling .../WC.
TEST(EndToEnd, PathEntryIsReadFromItsOwnFolderNotACaseSibling) {
  TempDir dir("vacant-e2e");
  ASSERT_FALSE(dir.Path().empty());
  ASSERT_EQ(RunProgram({VACANT_MKBOARD, "--name", "The Right Board", "dosc"}, dir.Path(), kRunLimit)
                .Status,
            0);
  ASSERT_EQ(RunProgram({VACANT_MKBOARD, "--name", "A Decoy Board", "decoy"}, dir.Path(), kRunLimit)
                .Status,
            0);
  const std::string drive = dir.Path() + "/dosc";
  fs::rename(drive + "/wc30", drive + "/wc");
  fs::rename(dir.Path() + "/decoy/wc30", drive + "/WC");
  fs::create_directory(dir.Path() + "/elsewhere");
  Outcome run = RunProgram({VACANT_BINARY}, dir.Path() + "/elsewhere", kRunLimit,
                           {"PATH=" + drive + "/wc", "VACANT_DRIVE_C=" + drive});
  // MAKEWILD.DAT names C:\WC30\, which is now missing: the name on row 7
  // says which MAKEWILD.DAT was read.
  EXPECT_EQ(run.Status, 2) << run.Stdout;
  EXPECT_NE(run.Stdout.find("The Right Board"), std::string::npos) << run.Stdout;
  EXPECT_EQ(run.Stdout.find("A Decoy Board"), std::string::npos);
}

// Long area directories fill the store's text before its 13,048 entries:
// VACANT.BAT still lists what was stored, and the run says so.
TEST(EndToEnd, StoreFilledByTextStillWritesTheBatchFile) {
  TempDir dir("vacant-e2e");
  ASSERT_FALSE(dir.Path().empty());
  ASSERT_EQ(
      RunProgram({VACANT_MKBOARD, "--records", "14000", "dosc"}, dir.Path(), kRunLimit).Status, 0);
  const std::string board = dir.Path() + "/dosc/wc30";
  Outcome run = RunProgram({VACANT_BINARY, "/AUTO"}, board, kRunLimit,
                           {"VACANT_DRIVE_C=" + dir.Path() + "/dosc"});
  EXPECT_EQ(run.Status, 1) << run.Stdout;
  const size_t at = run.Stdout.find("STORE FULL AT ");
  ASSERT_NE(at, std::string::npos) << run.Stdout;
  const int stored = std::stoi(run.Stdout.substr(at + 14));
  EXPECT_GT(stored, 10000);
  EXPECT_LT(stored, 13048);
  const std::vector<std::string> lines = SplitLines(ReadFile(board + "/VACANT.BAT"));
  ASSERT_EQ(lines.size(), static_cast<size_t>(stored) + 1);
  EXPECT_EQ(lines[1], "INSCRIBE C:\\WC30\\FILES\\GAMES\\F0000001.ZIP\r");
  EXPECT_NE(run.Stderr.find("vacant: the store filled: " + std::to_string(stored / 1000) + "," +
                            std::to_string(stored % 1000 + 1000).substr(1) +
                            " of 14,000 listed in VACANT.BAT"),
            std::string::npos)
      << run.Stderr;
}

// SIGTERM once the new VACANT.BAT is made (strace delivers it at the fchmod
// that gives it the old one's mode), before a line is written: the old
// batch file stays and no temporary file is left. (LeakSanitizer cannot
// work under ptrace.)
TEST(EndToEnd, SignalWhileTheBatchFileIsWrittenKeepsTheOldOne) {
  REQUIRE_TOOL("strace");
  TempDir dir("vacant-e2e");
  ASSERT_FALSE(dir.Path().empty());
  ASSERT_EQ(RunProgram({VACANT_MKBOARD, "--records", "5000", "dosc"}, dir.Path(), kRunLimit).Status,
            0);
  const std::string board = dir.Path() + "/dosc/wc30";
  ASSERT_TRUE(WriteFile(board + "/vacant.bat", "old\r\n"));
  const CommandResult run =
      RunCommand("cd '" + board + "' && VACANT_DRIVE_C='" + dir.Path() +
                 "/dosc' ASAN_OPTIONS=detect_leaks=0 strace -f -o /dev/null -e trace=fchmod "
                 "-e inject=fchmod:signal=SIGTERM '" VACANT_BINARY
                 "' /AUTO "
                 ">/dev/null 2>'" +
                 dir.Path() + "/stderr'; echo \"status $?\"");
  EXPECT_EQ(run.Output, "status 143\n");
  EXPECT_EQ(ReadFile(dir.Path() + "/stderr"),
            "vacant: interrupted by signal 15; vacant.bat is as it was before the run\n");
  EXPECT_EQ(ReadFile(board + "/vacant.bat"), "old\r\n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(board))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"MAKEWILD.DAT", "allfiles.dat", "filearea.dat",
                                             "files", "vacant.bat"}));
}

TEST(EndToEnd, HelpAndVersionWriteOnlyTheirText) {
  TempDir dir("vacant-e2e");
  ASSERT_FALSE(dir.Path().empty());
  for (const char* option : {"--help", "/?", "--version"}) {
    Outcome run = RunProgram({VACANT_BINARY, option}, dir.Path(), kRunLimit);
    EXPECT_EQ(run.Status, 0) << option;
    EXPECT_EQ(run.Stdout.find("\u2550"), std::string::npos) << option << ": a screen";
    EXPECT_NE(run.Stdout.find("VACANT"), std::string::npos) << option;
    EXPECT_EQ(run.Stderr, "") << option;
    EXPECT_TRUE(fs::is_empty(dir.Path())) << option;
  }
}

}  // namespace
