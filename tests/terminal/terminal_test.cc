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

namespace {

using namespace vacant::testing;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// How a run is set up: the pane's size, whether a sample board is there and
// what the program's environment holds besides PATH and HOME.
struct PaneSetup {
  int Columns = 80;
  int Rows = 25;
  bool SampleBoard = true;
  std::string Environment = "TERM=xterm-256color";
};

// One run of the program in a pane of its own. The pane's shell compares the
// terminal modes before and after the run and then prints
// "EXIT:<status> MODES:SAME|CHANGED" where the program left the cursor, and
// stays, so the pane can still be read. Standard error goes to stderr.txt,
// so the pane holds the screen alone.
class PaneRun {
 public:
  explicit PaneRun(const PaneSetup& setup) {
    const std::string& dir = dir_.Path();
    if (dir.empty()) return;
    // The server's socket is made in the run's directory and goes with it:
    // tmux leaves its socket behind when the server is killed.
    socket_ = dir + "/tmux.socket";
    if (setup.SampleBoard &&
        RunCommand(std::string("'") + VACANT_MKBOARD + "' '" + dir + "' >/dev/null").Status != 0)
      return;
    const std::string script = dir + "/run.sh";
    // The sample board is dir/wc30 with dir as C:.
    const std::string board = setup.SampleBoard ? dir + "/wc30" : dir;
    std::ofstream(script)
        << "cd '" << board << "' || exit 1\n"
        << "before=$(stty -g)\n"
        // A trapped Ctrl-C lets the shell go on after the program.
        << "trap : INT\n"
        << "env -i PATH='" << board << "' HOME='" << dir << "' VACANT_DRIVE_C='" << dir << "' "
        << setup.Environment << " '" << VACANT_BINARY << "' 2>'" << dir << "/stderr.txt'\n"
        << "status=$?\n"
        << "after=$(stty -g)\n"
        << "if [ \"$before\" = \"$after\" ]; then modes=SAME; else modes=CHANGED; fi\n"
        << "echo \"EXIT:$status MODES:$modes\"\n"
        << "sleep 120\n";
    started_ = Tmux("-f /dev/null new-session -d -x " + std::to_string(setup.Columns) + " -y " +
                    std::to_string(setup.Rows) + " \"sh '" + script + "'\"")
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

// A cell of capture-pane -e: the glyph and its SGR colours (39 and 49 for
// the terminal's defaults).
struct Cell {
  std::string Glyph;
  int Foreground = 39;
  int Background = 49;
};

void ApplySgr(const std::string& params, Cell& pen) {
  std::vector<int> codes;
  std::istringstream in(params);
  for (std::string part; std::getline(in, part, ';');)
    codes.push_back(part.empty() ? 0 : std::stoi(part));
  if (codes.empty()) codes.push_back(0);
  for (size_t k = 0; k < codes.size(); ++k) {
    const int c = codes[k];
    if (c == 0) {
      pen.Foreground = 39;
      pen.Background = 49;
    } else if ((c >= 30 && c <= 37) || (c >= 90 && c <= 97) || c == 39) {
      pen.Foreground = c;
    } else if ((c >= 40 && c <= 47) || (c >= 100 && c <= 107) || c == 49) {
      pen.Background = c;
    } else if ((c == 38 || c == 48) && k + 1 < codes.size()) {
      // 256-colour and direct colours: remember that one was set, skip the rest.
      (c == 38 ? pen.Foreground : pen.Background) = 1000;
      k += codes[k + 1] == 5 ? 2 : 4;
    }
  }
}

// The pen carries over from one line to the next, as capture-pane -e writes it.
std::vector<Cell> ParseCells(const std::string& line, Cell& pen) {
  std::vector<Cell> cells;
  for (size_t k = 0; k < line.size();) {
    if (line[k] == '\x1b' && k + 1 < line.size() && line[k + 1] == '[') {
      size_t end = line.find_first_of("ABCDEFGHJKSTfmhl", k + 2);
      if (end == std::string::npos) break;
      if (line[end] == 'm') ApplySgr(line.substr(k + 2, end - k - 2), pen);
      k = end + 1;
      continue;
    }
    size_t end = k + 1;
    while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) ++end;
    cells.push_back(Cell{line.substr(k, end - k), pen.Foreground, pen.Background});
    k = end;
  }
  return cells;
}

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

TEST(Terminal, SampleBoardDrawsTheScreenInPlaceAndLeavesTheCursorBelowRow23) {
  REQUIRE_TOOL("tmux");
  PaneRun run(PaneSetup{});
  ASSERT_TRUE(run.Started());
  const int exit_row = run.WaitForExit();
  const std::vector<std::string> rows = run.Capture();
  ASSERT_NE(exit_row, 0) << "no end seen";
  EXPECT_EQ(ShellLine(rows[exit_row - 1]), "EXIT:0 MODES:SAME");
  EXPECT_GE(exit_row, 24);
  ASSERT_GE(rows.size(), 25u);

  EXPECT_EQ(rows[0], FrameTop());
  EXPECT_EQ(rows[1], FramedRow(" VACANT, version 1.10, for Wildcat 3.x BBS data files "));
  EXPECT_EQ(rows[4], FrameSeparator());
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
    EXPECT_EQ(rows[row - 1], want) << "row " << row;
  }
  // The shell's line overwrote the start of row 24, not the version text.
  if (exit_row == 24) {
    const std::string& row24 = rows[23];
    const size_t at = row24.find("DOS Version");
    EXPECT_EQ(at, 27u) << row24;
    EXPECT_NE(row24.find("DOS Version 5.00 detected."), std::string::npos) << row24;
  }
  EXPECT_EQ(rows[24], FrameBottom());
}

TEST(Terminal, ColourSchemeIsLightCyanAndYellowOnBlue) {
  REQUIRE_TOOL("tmux");
  PaneRun run(PaneSetup{});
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

TEST(Terminal, MonochromeSchemeWithoutColourSupport) {
  REQUIRE_TOOL("tmux");
  const char* environments[] = {"TERM=xterm-256color NO_COLOR=1", "TERM=dumb", ""};
  std::vector<std::unique_ptr<PaneRun>> runs;
  for (const char* environment : environments) {
    PaneSetup setup;
    setup.Environment = environment;
    runs.push_back(std::make_unique<PaneRun>(setup));
  }
  for (size_t k = 0; k < runs.size(); ++k) {
    const std::string label = std::string("environment \"") + environments[k] + "\"";
    ASSERT_TRUE(runs[k]->Started()) << label;
    ASSERT_NE(runs[k]->WaitForExit(), 0) << label;
    const std::vector<std::vector<Cell>> cells = ParseScreen(runs[k]->Capture("-e"));
    ASSERT_GE(cells.size(), 25u) << label;
    EXPECT_EQ(InkColours(cells[0], 1, 79), Colours{"37/40"}) << label;
    EXPECT_EQ(InkColours(cells[7 - 1], 2, 78), Colours{"97/40"}) << label;
    EXPECT_EQ(InkColours(cells[9 - 1], 2, 78), Colours{"97/40"}) << label;
    EXPECT_EQ(InkColours(cells[20 - 1], 2, 78), Colours{"37/40"}) << label;
    for (size_t row = 0; row < 25; ++row)
      for (const Cell& cell : cells[row])
        EXPECT_TRUE(cell.Background != 44 && cell.Foreground != 96 && cell.Foreground != 93)
            << label << ": colour on row " << row + 1;
  }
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
  const std::vector<std::string> rows = run.Capture();
  EXPECT_EQ(ShellLine(rows[exit_row - 1]), "EXIT:2 MODES:SAME");
  EXPECT_EQ(exit_row, 24);
  // Taken without echo (no 'q' is in any text of the screen).
  EXPECT_FALSE(HasText(rows, "q"));
}

TEST(Terminal, CtrlCDuringTheWaitRestoresTheTerminalAndExits130) {
  REQUIRE_TOOL("tmux");
  PaneRun run(EmptyDirectory());
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitFor(InTheWait));
  run.SendKeys("C-c");
  // The run ends where it stood, so the shell's line may wrap: join it.
  const int exit_row = run.WaitForExit(seconds(5), "-J");
  ASSERT_NE(exit_row, 0) << "Ctrl-C did not end the run";
  const std::vector<std::string> rows = run.Capture("-J");
  EXPECT_EQ(ShellLine(rows[exit_row - 1]), "EXIT:130 MODES:SAME");
  // Colours are back to the terminal's own for the shell's line.
  const std::vector<std::vector<Cell>> coloured = ParseScreen(run.Capture("-e -J"));
  ASSERT_GE(coloured.size(), static_cast<size_t>(exit_row));
  const std::vector<Cell>& cells = coloured[exit_row - 1];
  const std::vector<std::string> word = {"E", "X", "I", "T", ":"};
  auto exit_cell = std::search(cells.begin(), cells.end(), word.begin(), word.end(),
                               [](const Cell& c, const std::string& g) { return c.Glyph == g; });
  ASSERT_NE(exit_cell, cells.end());
  EXPECT_EQ(exit_cell->Foreground, 39);
  EXPECT_EQ(exit_cell->Background, 49);
}

TEST(Terminal, LargerTerminalIsDrawnAtTheTopLeft) {
  REQUIRE_TOOL("tmux");
  PaneSetup setup;
  setup.Columns = 100;
  setup.Rows = 40;
  PaneRun run(setup);
  ASSERT_TRUE(run.Started());
  const int exit_row = run.WaitForExit();
  ASSERT_NE(exit_row, 0);
  const std::vector<std::string> rows = run.Capture();
  ASSERT_GE(rows.size(), 25u);
  EXPECT_EQ(ShellLine(rows[exit_row - 1]), "EXIT:0 MODES:SAME");
  EXPECT_GE(exit_row, 24);
  EXPECT_EQ(rows[0], FrameTop());  // nothing beyond column 79
  EXPECT_EQ(rows[6], FramedRow("The Sample Board BBS"));
  EXPECT_EQ(rows[17], FramedRow("Output file is complete"));
  EXPECT_EQ(rows[24], FrameBottom());
  for (size_t row = 25; row < rows.size(); ++row) {
    if (static_cast<int>(row) + 1 == exit_row) continue;
    EXPECT_EQ(rows[row], "") << "row " << row + 1;
  }
}

TEST(Terminal, SmallerTerminalGetsTheFinalScreenAsTextAtTheEnd) {
  REQUIRE_TOOL("tmux");
  const std::pair<int, int> sizes[] = {{60, 20}, {79, 25}, {80, 24}};
  std::vector<std::unique_ptr<PaneRun>> runs;
  for (const auto& [columns, rows] : sizes)
    runs.push_back(std::make_unique<PaneRun>(EmptyDirectory(columns, rows)));
  // Long enough to be in the wait: with a live screen the error text would show.
  std::this_thread::sleep_for(milliseconds(1500));
  for (size_t k = 0; k < runs.size(); ++k) {
    const std::string label =
        std::to_string(sizes[k].first) + "x" + std::to_string(sizes[k].second);
    ASSERT_TRUE(runs[k]->Started()) << label;
    const std::vector<std::string> during = runs[k]->Capture();
    EXPECT_FALSE(HasText(during, "\u2550")) << label << ": drawn while running";
    EXPECT_FALSE(HasText(during, "Unable")) << label << ": drawn while running";
    EXPECT_EQ(PaneRun::ExitRow(during), 0) << label << ": ended before the key";
    runs[k]->SendKeys("q");
  }
  for (size_t k = 0; k < runs.size(); ++k) {
    const std::string label =
        std::to_string(sizes[k].first) + "x" + std::to_string(sizes[k].second);
    ASSERT_NE(runs[k]->WaitForExit(seconds(10), "-J -S -"), 0) << label;
    std::vector<std::string> lines = runs[k]->Capture("-J -S -");
    // The dump is the 25 rows in order, ahead of the shell's line.
    auto top = std::find(lines.begin(), lines.end(), FrameTop());
    ASSERT_NE(top, lines.end()) << label;
    ASSERT_GE(lines.end() - top, 26) << label;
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
