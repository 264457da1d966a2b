// The built program on a real terminal: each test starts it in a tmux pane
// of its own (a private server socket), reads the pane back with
// capture-pane and sends keys with send-keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "posix_support.h"
#include "tmux_capture.h"

namespace {

using namespace vacant::testing;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// How a run is set up: the pane's size, whether a sample board is there,
// what the program's environment holds besides PATH and HOME, and the shell
// around it: Command runs the program (VACANT stands for it, DIR for the
// run's directory) and leaves its status in $?, Prelude comes before the
// terminal modes are first read.
struct PaneSetup {
  int Columns = 80;
  int Rows = 25;
  bool SampleBoard = true;
  std::string BoardOptions;  // for vacant-mkboard, before its folder
  std::string Environment = "TERM=xterm-256color LANG=C.UTF-8";
  std::string Command = "VACANT";
  std::string Prelude;
  // bash with job control (set -m), for Ctrl-Z, fg and background runs.
  bool JobControl = false;
};

// One run of the program in a pane of its own. The pane's shell compares the
// terminal modes before and after the run and then prints
// "EXIT:<status> MODES:SAME|CHANGED" where the program left the cursor, and
// stays, so the pane can still be read. The shell function "modes" prints
// SAME or CHANGED at any time. Standard error goes to stderr.txt, so the
// pane holds the screen alone.
class PaneRun {
 public:
  explicit PaneRun(const PaneSetup& setup) {
    const std::string& dir = dir_.Path();
    if (dir.empty()) return;
    // The server's socket is made in the run's directory and goes with it:
    // tmux leaves its socket behind when the server is killed.
    socket_ = dir + "/tmux.socket";
    if (setup.SampleBoard && RunCommand(std::string("'") + VACANT_MKBOARD + "' " +
                                        setup.BoardOptions + " '" + dir + "' >/dev/null")
                                     .Status != 0)
      return;
    // The sample board is dir/wc30 with dir as C:; DIR in a command is the board's folder.
    board_ = setup.SampleBoard ? dir + "/wc30" : dir;
    const std::string& board = board_;
    std::string command = setup.Command;
    for (size_t at = 0; (at = command.find("DIR", at)) != std::string::npos; at += board.size())
      command.replace(at, 3, board);
    const std::string program = "env -i PATH='" + board + "' HOME='" + dir + "' VACANT_DRIVE_C='" +
                                dir + "' " + setup.Environment + " '" + VACANT_BINARY + "' 2>'" +
                                dir + "/stderr.txt'";
    for (size_t at = 0; (at = command.find("VACANT", at)) != std::string::npos;
         at += program.size())
      command.replace(at, 6, program);
    const std::string script = dir + "/run.sh";
    std::ofstream(script) << "cd '" << board << "' || exit 1\n"
                          << (setup.JobControl ? "set -m\n" : "") << setup.Prelude << "\n"
                          << "before=$(stty -g)\n"
                          << "modes() { if [ \"$before\" = \"$(stty -g)\" ]; then echo SAME; else "
                             "echo CHANGED; fi; }\n"
                          // A trapped Ctrl-C or Ctrl-\ lets the shell go on after the program.
                          << "trap : INT QUIT\n"
                          << command << "\n"
                          << "status=$?\n"
                          << "echo \"EXIT:$status MODES:$(modes)\"\n"
                          << "sleep 120\n";
    const std::string shell = setup.JobControl ? "bash" : "sh";
    started_ = Tmux("-f /dev/null new-session -d -x " + std::to_string(setup.Columns) + " -y " +
                    std::to_string(setup.Rows) + " \"" + shell + " '" + script + "'\"")
                   .Status == 0;
  }
  ~PaneRun() {
    if (started_) Tmux("kill-server");
  }
  PaneRun(const PaneRun&) = delete;
  PaneRun& operator=(const PaneRun&) = delete;

  bool Started() const { return started_; }

  // The pane's rows as capture-pane gives them; flags such as "-e" (colours),
  // "-J -S -" (history, wrapped lines joined).
  std::vector<std::string> Capture(const std::string& flags = "") {
    return SplitLines(Tmux("capture-pane -p " + flags).Output);
  }

  // Polls the pane until the predicate holds; false after the limit.
  bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& holds,
               milliseconds limit = seconds(20), const std::string& flags = "") {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      if (holds(Capture(flags))) return true;
      std::this_thread::sleep_for(milliseconds(50));
    }
    return holds(Capture(flags));
  }

  // Waits for the shell's line after the run; its row (1-based) or 0.
  int WaitForExit(milliseconds limit = seconds(20), const std::string& flags = "") {
    int row = 0;
    WaitFor(
        [&](const std::vector<std::string>& rows) {
          row = ExitRow(rows);
          return row != 0;
        },
        limit, flags);
    return row;
  }

  void SendKeys(const std::string& keys) { Tmux("send-keys " + keys); }
  void Resize(int columns, int rows) {
    Tmux("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  }
  // The folder the program runs in: the board's, for the sample board.
  const std::string& Dir() const { return board_; }

  static int ExitRow(const std::vector<std::string>& rows) {
    for (size_t k = 0; k < rows.size(); ++k)
      if (rows[k].find("EXIT:") != std::string::npos) return static_cast<int>(k) + 1;
    return 0;
  }

 private:
  CommandResult Tmux(const std::string& args) {
    return RunCommand("tmux -S '" + socket_ + "' " + args + " 2>/dev/null");
  }

  TempDir dir_{"vacant-term"};
  std::string board_;
  std::string socket_;
  bool started_ = false;
};

// The shell's line within a row, without what the screen still shows
// around it.
std::string ShellLine(const std::string& row) {
  const size_t start = row.find("EXIT:");
  const size_t modes = row.find("MODES:", start);
  if (start == std::string::npos || modes == std::string::npos) return row;
  return row.substr(start, row.find(' ', modes) - start);
}

bool HasText(const std::vector<std::string>& rows, const std::string& text) {
  for (const std::string& row : rows)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

using Cell = CaptureCell;

// The colours of the non-blank cells of a row within columns first..last,
// as "fg/bg" texts.
std::set<std::string> InkColours(const std::vector<Cell>& row, size_t first, size_t last) {
  std::set<std::string> colours;
  for (size_t column = first; column <= last && column <= row.size(); ++column) {
    const Cell& cell = row[column - 1];
    if (cell.Glyph != " ")
      colours.insert(std::to_string(cell.Foreground) + "/" + std::to_string(cell.Background));
  }
  return colours;
}

// The rows of capture-pane -e as cells.
std::vector<std::vector<Cell>> ParseScreen(const std::vector<std::string>& lines) {
  std::vector<std::vector<Cell>> rows;
  Cell pen;
  for (const std::string& line : lines) rows.push_back(ParseCells(line, pen));
  return rows;
}

using Colours = std::set<std::string>;

// The rows from the frame's top on, history included: on a terminal of 25
// rows or fewer the end scrolls the top row into the history.
std::vector<std::string> FromFrameTop(PaneRun& run, const std::string& top = FrameTop()) {
  const std::vector<std::string> lines = run.Capture("-S -");
  auto found = std::find(lines.begin(), lines.end(), top);
  return std::vector<std::string>(found, lines.end());
}

// Row 24 as the program leaves it: the version from column 28.
std::string VersionRow() {
  std::string inner(77, ' ');
  inner.replace(26, 26, "DOS Version 5.00 detected.");
  return "\u2551" + inner + "\u2551";
}

TEST(Terminal, SampleBoardIsDrawnInPlaceWithThePromptBelowTheFrame) {
  REQUIRE_TOOL("tmux");
  // Columns, rows and the rows drawn; the shell's line follows the last of
  // them (its own line end scrolls the screen once more on 80x25 and 80x24).
  const struct { int columns, rows, drawn; } sizes[] = {{80, 25, 25}, {100, 40, 25}, {80, 24, 24}};
  std::vector<std::unique_ptr<PaneRun>> runs;
  for (const auto& size : sizes) {
    PaneSetup setup;
    setup.Columns = size.columns;
    setup.Rows = size.rows;
    runs.push_back(std::make_unique<PaneRun>(setup));
  }
  for (size_t k = 0; k < runs.size(); ++k) {
    const auto& size = sizes[k];
    const std::string label = std::to_string(size.columns) + "x" + std::to_string(size.rows);
    PaneRun& run = *runs[k];
    ASSERT_TRUE(run.Started()) << label;
    const int exit_row = run.WaitForExit();
    ASSERT_NE(exit_row, 0) << label << ": no end seen";
    if (size.rows == 40) {
      EXPECT_EQ(exit_row, 26) << label;  // nothing scrolled
    }
    const std::vector<std::string> rows = FromFrameTop(run);
    ASSERT_GE(rows.size(), 26u) << label;
    EXPECT_EQ(ShellLine(rows[size.drawn]), "EXIT:0 MODES:SAME") << label;
    EXPECT_EQ(rows[1],
              FramedRow(" VACANT, version " VACANT_VERSION ", for Wildcat 3.x BBS data files "))
        << label;
    EXPECT_EQ(rows[4], FrameSeparator()) << label;
    const std::pair<int, const char*> texts[] = {
        {7, "The Sample Board BBS"},
        {9, "Reading File Data"},
        {11, "Sorting File Data"},
        {13, "Writing Output File: VACANT.RPT"},
        {18, "Output file is complete"},
        {20, "To include pathnames in the listing, use VACANT /PATH"},
        {22, "To create an INSCRIBE batch file, use VACANT /AUTO"},
    };
    for (int row = 6; row <= 23; ++row) {
      std::string want = FramedRow();
      for (const auto& [text_row, text] : texts)
        if (text_row == row) want = FramedRow(text);
      EXPECT_EQ(rows[row - 1], want) << label << ": row " << row;
    }
    EXPECT_EQ(rows[23], VersionRow()) << label;
    if (size.rows == 24) {
      // Row 25, the bottom edge, is not drawn.
      EXPECT_FALSE(HasText(rows, "\u255A")) << label;
    } else {
      EXPECT_EQ(rows[24], FrameBottom()) << label;
    }
  }
}

// The stage in progress while ALLFILES.DAT is read slowly: its reads after
// the first (the header, read before the scan) are held back 0.3 seconds
// each, seven of them. The board is large enough to need that many reads
// with the file service's read-ahead.
TEST(Terminal, ScreenKeepsUpWhileTheBoardIsRead) {
  REQUIRE_TOOL("tmux");
  REQUIRE_TOOL("strace");
  PaneSetup setup;
  setup.BoardOptions = "--records 8000 --undescribed 100";
  // A sanitizer build's leak check cannot run under ptrace.
  setup.Environment += " ASAN_OPTIONS=detect_leaks=0";
  setup.Command =
      "strace -o /dev/null -P DIR/allfiles.dat -e trace=pread64 "
      "-e inject=pread64:delay_exit=300000:when=2..8 VACANT";
  PaneRun run(setup);
  ASSERT_TRUE(run.Started());
  const Colours yellow = {"93/44"};
  std::vector<std::vector<Cell>> seen;
  const bool caught = run.WaitFor(
      [&](const std::vector<std::string>& lines) {
        seen = ParseScreen(lines);
        return seen.size() >= 25 && !seen[0].empty() && seen[0][0].Glyph == "\u2554" &&
               InkColours(seen[7 - 1], 2, 78) == yellow &&
               InkColours(seen[9 - 1], 2, 78) == yellow && InkColours(seen[11 - 1], 2, 78).empty();
      },
      seconds(30), "-e");
  ASSERT_TRUE(caught) << "the scan was not seen in progress";
  const std::vector<std::string> rows = run.Capture();
  EXPECT_EQ(rows[0], FrameTop());
  EXPECT_EQ(rows[6], FramedRow("The Sample Board BBS"));
  EXPECT_EQ(rows[8], FramedRow("Reading File Data"));
  EXPECT_EQ(rows[10], FramedRow());
  const int exit_row = run.WaitForExit(seconds(60));
  ASSERT_NE(exit_row, 0);
  EXPECT_EQ(ShellLine(run.Capture()[exit_row - 1]), "EXIT:0 MODES:SAME");
}

// 100x40, so that the end scrolls nothing and the rows keep their places.
PaneSetup Tall(const std::string& environment) {
  PaneSetup setup;
  setup.Columns = 100;
  setup.Rows = 40;
  setup.Environment = environment;
  return setup;
}

TEST(Terminal, ColourSchemeIsLightCyanAndYellowOnBlue) {
  REQUIRE_TOOL("tmux");
  PaneRun run(Tall("TERM=xterm-256color LANG=C.UTF-8"));
  ASSERT_TRUE(run.Started());
  ASSERT_NE(run.WaitForExit(), 0);
  const std::vector<std::vector<Cell>> cells = ParseScreen(run.Capture("-e"));
  ASSERT_GE(cells.size(), 25u);
  const Colours cyan = {"96/44"}, yellow = {"93/44"};
  EXPECT_EQ(InkColours(cells[0], 1, 79), cyan) << "frame";
  EXPECT_EQ(InkColours(cells[2 - 1], 2, 78), cyan) << "title";
  EXPECT_EQ(InkColours(cells[7 - 1], 2, 78), yellow) << "board name";
  EXPECT_EQ(InkColours(cells[9 - 1], 2, 78), cyan) << "finished stage";
  EXPECT_EQ(InkColours(cells[18 - 1], 2, 78), yellow) << "complete";
  EXPECT_EQ(InkColours(cells[20 - 1], 2, 78), cyan) << "hint";
  // The blanks inside the frame are blue too.
  ASSERT_GE(cells[16 - 1].size(), 40u);
  EXPECT_EQ(cells[16 - 1][39].Background, 44);
}

TEST(Terminal, NoColorDrawsWithBoldOnlyAndLocaleCDrawsAscii) {
  REQUIRE_TOOL("tmux");
  PaneRun plain(Tall("TERM=xterm-256color LANG=C.UTF-8 NO_COLOR=1"));
  PaneRun ascii(Tall("TERM=xterm-256color LANG=en_US.UTF-8 LC_ALL=C"));
  ASSERT_TRUE(plain.Started());
  ASSERT_TRUE(ascii.Started());

  ASSERT_NE(plain.WaitForExit(), 0);
  const std::vector<std::vector<Cell>> cells = ParseScreen(plain.Capture("-e"));
  ASSERT_GE(cells.size(), 25u);
  for (size_t row = 0; row < 25; ++row)
    for (const Cell& cell : cells[row])
      ASSERT_TRUE(cell.Foreground == 39 && cell.Background == 49) << "colour on row " << row + 1;
  const auto bold = [&](int row, size_t column) { return cells[row - 1][column - 1].Bold; };
  EXPECT_FALSE(bold(1, 1)) << "frame";
  EXPECT_TRUE(bold(7, 40)) << "board name";
  EXPECT_TRUE(bold(9, 40)) << "finished stage";
  EXPECT_FALSE(bold(20, 40)) << "hint";
  EXPECT_EQ(plain.Capture()[6], FramedRow("The Sample Board BBS"));

  ASSERT_NE(ascii.WaitForExit(), 0);
  const std::vector<std::string> rows = ascii.Capture();
  ASSERT_GE(rows.size(), 25u);
  const std::string edge = "+" + std::string(77, '=') + "+";
  EXPECT_EQ(rows[0], edge);
  EXPECT_EQ(rows[4], edge);
  EXPECT_EQ(rows[24], edge);
  std::string inner(77, ' ');
  inner.replace(40 - 20 / 2 - 2, 20, "The Sample Board BBS");
  EXPECT_EQ(rows[6], "|" + inner + "|");
  for (const std::string& row : rows)
    for (char c : row) ASSERT_LT(static_cast<unsigned char>(c), 128u) << row;
}

// An empty directory ends on the "Unable to locate MAKEWILD.DAT" screen and
// its 15-second wait.
PaneSetup EmptyDirectory(int columns = 80, int rows = 25) {
  PaneSetup setup;
  setup.SampleBoard = false;
  setup.Columns = columns;
  setup.Rows = rows;
  return setup;
}

bool InTheWait(const std::vector<std::string>& rows) {
  return HasText(rows, " Program will terminate in 15 seconds - or strike any key ");
}

TEST(Terminal, KeyDuringTheWaitEndsItAtOnce) {
  REQUIRE_TOOL("tmux");
  PaneRun run(EmptyDirectory());
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitFor(InTheWait));
  const std::vector<std::string> before = run.Capture();
  EXPECT_TRUE(HasText(before, "Unable to locate MAKEWILD.DAT"));
  EXPECT_EQ(PaneRun::ExitRow(before), 0) << "ended before the key";
  const auto key_sent = Clock::now();
  run.SendKeys("q");
  const int exit_row = run.WaitForExit(seconds(12));
  const auto waited = Clock::now() - key_sent;
  ASSERT_NE(exit_row, 0) << "the key did not end the wait";
  // Far from the 15 seconds the wait would otherwise take.
  EXPECT_LT(waited, seconds(3));
  const std::vector<std::string> rows = FromFrameTop(run);
  ASSERT_GE(rows.size(), 26u);
  EXPECT_EQ(rows[24], FrameBottom());
  EXPECT_EQ(ShellLine(rows[25]), "EXIT:2 MODES:SAME");
  // Taken without echo (no 'q' is in any text of the screen).
  EXPECT_FALSE(HasText(rows, "q"));
}

TEST(Terminal, CtrlCAndCtrlBackslashRestoreTheTerminal) {
  REQUIRE_TOOL("tmux");
  const std::pair<const char*, const char*> cases[] = {{"C-c", "EXIT:130 MODES:SAME"},
                                                       {"-H 1c", "EXIT:131 MODES:SAME"}};
  std::vector<std::unique_ptr<PaneRun>> runs;
  for (size_t k = 0; k < std::size(cases); ++k)
    runs.push_back(std::make_unique<PaneRun>(EmptyDirectory()));
  for (size_t k = 0; k < runs.size(); ++k) {
    PaneRun& run = *runs[k];
    const std::string label = cases[k].first;
    ASSERT_TRUE(run.Started()) << label;
    ASSERT_TRUE(run.WaitFor(InTheWait)) << label;
    run.SendKeys(cases[k].first);
    const int exit_row = run.WaitForExit(seconds(5));
    ASSERT_NE(exit_row, 0) << label << " did not end the run";
    // Below the frame: the bottom edge stands just above the shell's line.
    const std::vector<std::string> rows = run.Capture();
    EXPECT_EQ(ShellLine(rows[exit_row - 1]), cases[k].second) << label;
    EXPECT_EQ(rows[exit_row - 2], FrameBottom()) << label;
    // Colours are back to the terminal's own for the shell's line.
    const std::vector<std::vector<Cell>> coloured = ParseScreen(run.Capture("-e"));
    ASSERT_GE(coloured.size(), static_cast<size_t>(exit_row)) << label;
    const std::vector<Cell>& cells = coloured[exit_row - 1];
    ASSERT_FALSE(cells.empty()) << label;
    EXPECT_EQ(cells[0].Glyph, "E") << label;
    EXPECT_EQ(cells[0].Foreground, 39) << label;
    EXPECT_EQ(cells[0].Background, 49) << label;
  }
}

// The error screen as it stands during the wait on 80x25.
void ExpectErrorScreen(const std::vector<std::string>& rows) {
  ASSERT_GE(rows.size(), 25u);
  EXPECT_EQ(rows[0], FrameTop());
  EXPECT_EQ(rows[4], FrameSeparator());
  EXPECT_EQ(rows[19], FramedRow("Unable to locate MAKEWILD.DAT"));
  EXPECT_EQ(rows[21], FramedRow(">>PLEASE WRITE DOWN THE ERROR INFORMATION<<"));
  EXPECT_EQ(rows[23], FramedRow());
  EXPECT_EQ(rows[24], FrameBottom());
}

TEST(Terminal, ResizeStopsTheLiveScreenAndGrowingBackDrawsItAgain) {
  REQUIRE_TOOL("tmux");
  PaneRun run(EmptyDirectory());
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitFor(InTheWait));
  run.Resize(70, 25);
  // Too narrow: what was drawn is cleared, nothing more is drawn.
  EXPECT_TRUE(run.WaitFor(
      [](const std::vector<std::string>& rows) {
        return !HasText(rows, "Unable") && !HasText(rows, "\u2550");
      },
      seconds(5)));
  run.Resize(80, 25);
  const bool drawn = run.WaitFor(
      [](const std::vector<std::string>& rows) {
        return rows.size() >= 25 && rows[0] == FrameTop() && rows[24] == FrameBottom() &&
               InTheWait(rows);
      },
      seconds(5));
  ASSERT_TRUE(drawn) << "not drawn again";
  ExpectErrorScreen(run.Capture());
  run.SendKeys("q");
  const int exit_row = run.WaitForExit(seconds(5));
  ASSERT_NE(exit_row, 0);
  EXPECT_EQ(ShellLine(run.Capture()[exit_row - 1]), "EXIT:2 MODES:SAME");
}

TEST(Terminal, CtrlZGivesTheTerminalBackAndFgTakesItAgain) {
  REQUIRE_TOOL("tmux");
  REQUIRE_TOOL("bash");
  PaneSetup setup = EmptyDirectory();
  setup.JobControl = true;
  setup.Command =
      "VACANT\n"
      "st=$?\n"
      "if [ $st -gt 128 ]; then echo \"STOPPED:$st MODES:$(modes)\"; read -r _; fg >/dev/null; fi";
  PaneRun run(setup);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitFor(InTheWait));
  run.SendKeys("C-z");
  // The shell's line while stopped, with the terminal's modes as they were.
  std::string stopped;
  ASSERT_TRUE(run.WaitFor(
      [&](const std::vector<std::string>& rows) {
        for (const std::string& row : rows)
          if (row.rfind("STOPPED:", 0) == 0) stopped = row;
        return !stopped.empty();
      },
      seconds(5)));
  EXPECT_EQ(stopped, "STOPPED:148 MODES:SAME");
  // The shell reads a line in its own modes, then runs fg.
  run.SendKeys("Enter");
  // fg: the whole screen is drawn again and a key ends the wait once more.
  ASSERT_TRUE(run.WaitFor(
      [](const std::vector<std::string>& rows) {
        return rows.size() >= 25 && rows[0] == FrameTop() && InTheWait(rows) &&
               !HasText(rows, "STOPPED");
      },
      seconds(5)));
  ExpectErrorScreen(run.Capture());
  run.SendKeys("q");
  const int exit_row = run.WaitForExit(seconds(5));
  ASSERT_NE(exit_row, 0) << "the key did not end the wait";
  EXPECT_EQ(ShellLine(run.Capture()[exit_row - 1]), "EXIT:2 MODES:SAME");
}

TEST(Terminal, BackgroundRunsNeverStopAndWriteTheFinalScreen) {
  REQUIRE_TOOL("tmux");
  REQUIRE_TOOL("bash");
  PaneSetup setup;
  setup.JobControl = true;
  // With tostop a background write to the terminal would stop the process.
  setup.Prelude = "stty tostop";
  setup.Command =
      "VACANT > log.txt & wait $!\n"
      "echo \"FIRST:$? MODES:$(modes)\"\n"
      "VACANT & wait $!";
  PaneRun run(setup);
  ASSERT_TRUE(run.Started());
  const int exit_row = run.WaitForExit();
  ASSERT_NE(exit_row, 0) << "a background run did not end";
  EXPECT_EQ(ShellLine(run.Capture()[exit_row - 1]), "EXIT:0 MODES:SAME");
  EXPECT_TRUE(HasText(run.Capture("-S -"), "FIRST:0 MODES:SAME"));
  const std::vector<std::string> log = SplitLines(ReadFile(run.Dir() + "/log.txt"));
  ASSERT_EQ(log.size(), 25u);
  EXPECT_EQ(log[0], FrameTop());
  EXPECT_EQ(log[17], FramedRow("Output file is complete"));
  // The second run's final screen on the terminal, as text.
  const std::vector<std::string> dump = FromFrameTop(run);
  ASSERT_GE(dump.size(), 26u);
  EXPECT_EQ(dump[17], FramedRow("Output file is complete"));
  EXPECT_EQ(dump[24], FrameBottom());
  for (const std::vector<Cell>& row : ParseScreen(run.Capture("-e")))
    for (const Cell& cell : row) ASSERT_TRUE(cell.Foreground == 39 && cell.Background == 49);
}

TEST(Terminal, ClosedPipeLeavesTheStatusAlone) {
  REQUIRE_TOOL("tmux");
  REQUIRE_TOOL("bash");
  PaneSetup setup;
  setup.JobControl = true;
  setup.Command = "VACANT | true; (exit ${PIPESTATUS[0]})";
  PaneRun run(setup);
  ASSERT_TRUE(run.Started());
  const int exit_row = run.WaitForExit();
  ASSERT_NE(exit_row, 0);
  EXPECT_EQ(ShellLine(run.Capture()[exit_row - 1]), "EXIT:0 MODES:SAME");
  const std::string report = ReadFile(run.Dir() + "/VACANT.RPT");
  EXPECT_NE(report.find("REPORT OF FILES WITH NO DESCRIPTIONS"), std::string::npos);
}

TEST(Terminal, WithoutLiveScreenTheFinalScreenComesAsTextAtOnce) {
  REQUIRE_TOOL("tmux");
  // Too small, or no cursor control: no wait, and the dump at the end.
  const struct {
    int columns, rows;
    const char* environment;
  } cases[] = {{60, 20, "TERM=xterm-256color LANG=C.UTF-8"},
               {79, 25, "TERM=xterm-256color LANG=C.UTF-8"},
               {80, 23, "TERM=xterm-256color LANG=C.UTF-8"},
               {80, 25, "TERM=dumb LANG=C.UTF-8"},
               {80, 25, "LANG=C.UTF-8"}};
  std::vector<std::unique_ptr<PaneRun>> runs;
  for (const auto& c : cases) {
    PaneSetup setup = EmptyDirectory(c.columns, c.rows);
    setup.Environment = c.environment;
    runs.push_back(std::make_unique<PaneRun>(setup));
  }
  for (size_t k = 0; k < runs.size(); ++k) {
    const std::string label = std::to_string(cases[k].columns) + "x" +
                              std::to_string(cases[k].rows) + " " + cases[k].environment;
    ASSERT_TRUE(runs[k]->Started()) << label;
    // Nobody can read the screen: the 15-second wait is not made.
    ASSERT_NE(runs[k]->WaitForExit(seconds(5), "-J -S -"), 0) << label;
    std::vector<std::string> lines = runs[k]->Capture("-J -S -");
    // The dump is the 25 rows in order, ahead of the shell's line.
    auto top = std::find(lines.begin(), lines.end(), FrameTop());
    ASSERT_NE(top, lines.end()) << label;
    ASSERT_GE(lines.end() - top, 26) << label;
    for (auto line = lines.begin(); line != top; ++line) EXPECT_EQ(*line, "") << label;
    const std::vector<std::string> dump(top, top + 25);
    EXPECT_EQ(dump[4], FrameSeparator()) << label;
    EXPECT_EQ(dump[19], FramedRow("Unable to locate MAKEWILD.DAT")) << label;
    EXPECT_EQ(dump[21], FramedRow(">>PLEASE WRITE DOWN THE ERROR INFORMATION<<")) << label;
    EXPECT_EQ(dump[24], FrameBottom()) << label;
    EXPECT_EQ(ShellLine(top[25]), "EXIT:2 MODES:SAME") << label;
    // Plain text: no colour reached the terminal.
    for (const std::vector<Cell>& row : ParseScreen(runs[k]->Capture("-e -J -S -")))
      for (const Cell& cell : row)
        EXPECT_TRUE(cell.Foreground == 39 && cell.Background == 49) << label << ": colour";
  }
}

}  // namespace
