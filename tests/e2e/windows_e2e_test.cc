// The Windows build (vacant.exe under Wine) beside this build, on the same
// boards: the same files, dump and status, and the same live screen in a
// terminal. scripts/test-windows.sh runs these with VACANT_WINDOWS_BUILD set
// to its build directory and WINEPREFIX to its own prefix; without them they
// skip.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "posix_support.h"

namespace {

using namespace vacant::testing;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr auto kRunLimit = seconds(60);
constexpr char kWine[] = "/usr/bin/wine";

// The Windows build's directory, or "" when these tests are not asked for.
std::string WindowsBuild() {
  const char* dir = std::getenv("VACANT_WINDOWS_BUILD");
  return dir && std::getenv("WINEPREFIX") ? dir : "";
}

#define REQUIRE_WINDOWS_BUILD()                                        \
  if (WindowsBuild().empty()) {                                        \
    GTEST_SKIP() << "VACANT_WINDOWS_BUILD and WINEPREFIX are not set " \
                    "(scripts/test-windows.sh sets them)";             \
  }

// What Wine needs besides the program's own variables. The Unix PATH does not
// reach the program, so it is only Wine's.
std::vector<std::string> WineEnvironment() {
  return {"PATH=/usr/bin:/bin", std::string("WINEPREFIX=") + std::getenv("WINEPREFIX"),
          "WINEDEBUG=-all",
          std::string("HOME=") + (std::getenv("HOME") ? std::getenv("HOME") : "/")};
}

// A host directory as Wine's Z: drive writes it.
std::string WinePath(const std::string& host) {
  std::string out = "Z:" + host;
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

struct Run {
  Outcome Result;
  std::string Output;  // the file written, "" when none
};

// Runs this build's program, then vacant.exe, in cwd with the option and
// reads the output file after each.
std::pair<Run, Run> RunBoth(const std::string& cwd, const std::string& option,
                            const std::string& output, const std::string& board_dir = "") {
  std::pair<Run, Run> runs;
  std::vector<std::string> posix = {VACANT_BINARY},
                           windows = {kWine, WindowsBuild() + "/vacant.exe"};
  if (!option.empty()) {
    posix.push_back(option);
    windows.push_back(option);
  }
  std::vector<std::string> posix_env, windows_env = WineEnvironment();
  if (!board_dir.empty()) {
    posix_env.push_back("PATH=" + board_dir);
    windows_env.push_back("WINEPATH=" + WinePath(board_dir));
  }
  std::remove((cwd + "/" + output).c_str());
  runs.first.Result = RunProgram(posix, cwd, kRunLimit, posix_env);
  runs.first.Output = ReadFile(cwd + "/" + output);
  std::remove((cwd + "/" + output).c_str());
  runs.second.Result = RunProgram(windows, cwd, kRunLimit, windows_env);
  runs.second.Output = ReadFile(cwd + "/" + output);
  return runs;
}

void ExpectSame(const std::pair<Run, Run>& runs, const std::string& label) {
  const Run& posix = runs.first;
  const Run& windows = runs.second;
  ASSERT_FALSE(posix.Result.TimedOut || windows.Result.TimedOut) << label;
  EXPECT_EQ(windows.Result.Status, posix.Result.Status) << label << "\n" << windows.Result.Stderr;
  EXPECT_EQ(windows.Output, posix.Output) << label;
  EXPECT_EQ(windows.Result.Stdout, posix.Result.Stdout) << label;
  EXPECT_EQ(windows.Result.Stderr, posix.Result.Stderr) << label;
}

TEST(WindowsEndToEnd, SampleBoardGivesTheSameFilesDumpAndStatus) {
  REQUIRE_WINDOWS_BUILD();
  TempDir dir("vacant-win");
  ASSERT_FALSE(dir.Path().empty());
  // The board says Z:<dir>\, which is the same folder under Wine.
  ASSERT_EQ(RunProgram({VACANT_MKBOARD, dir.Path()}, dir.Path(), kRunLimit).Status, 0);
  const std::string data = ReadFile(dir.Path() + "/ALLFILES.DAT");
  struct Case {
    const char* option;
    const char* output;
  };
  for (const Case c : {Case{"", "VACANT.RPT"}, Case{"/PATH", "VACANT.RPT"},
                       Case{"/AUTO", "VACANT.BAT"}, Case{"x/path", "VACANT.RPT"}}) {
    const auto runs = RunBoth(dir.Path(), c.option, c.output);
    EXPECT_EQ(runs.first.Result.Status, 0) << c.option;
    EXPECT_NE(runs.second.Output.find("\r\n"), std::string::npos) << c.option;
    ExpectSame(runs, c.option);
  }
  EXPECT_EQ(ReadFile(dir.Path() + "/ALLFILES.DAT"), data);
}

TEST(WindowsEndToEnd, BoardFoundThroughPathAndFailuresEndTheSame) {
  REQUIRE_WINDOWS_BUILD();
  TempDir dir("vacant-win");
  ASSERT_FALSE(dir.Path().empty());
  const std::string board = dir.Path() + "/board", elsewhere = dir.Path() + "/elsewhere";
  std::filesystem::create_directories(board);
  std::filesystem::create_directories(elsewhere);
  ASSERT_EQ(RunProgram({VACANT_MKBOARD, board}, dir.Path(), kRunLimit).Status, 0);
  ExpectSame(RunBoth(elsewhere, "/AUTO", "VACANT.BAT", board), "through PATH");
  // Nothing to find: the full error screen and its 15-second wait.
  ExpectSame(RunBoth(elsewhere, "", "VACANT.RPT"), "no board");
  // ALLFILES.DAT cut short of its header.
  WriteFile(board + "/ALLFILES.DAT", "short");
  ExpectSame(RunBoth(board, "", "VACANT.RPT"), "damaged ALLFILES.DAT");
}

// A cell of capture-pane -e: glyph and SGR colours, the terminal's defaults
// (39, 49) taken as 7 on 0, as a PC shows them.
struct Cell {
  std::string Glyph = " ";
  int Foreground = 37;
  int Background = 40;
  bool operator==(const Cell& other) const {
    // A blank shows its background only.
    return Glyph == other.Glyph && Background == other.Background &&
           (Glyph == " " || Foreground == other.Foreground);
  }
};

std::string Show(const Cell& cell) {
  return "'" + cell.Glyph + "' " + std::to_string(cell.Foreground) + "/" +
         std::to_string(cell.Background);
}

void ApplySgr(const std::string& params, Cell& pen) {
  std::istringstream in(params);
  std::vector<int> codes;
  for (std::string part; std::getline(in, part, ';');)
    codes.push_back(part.empty() ? 0 : std::stoi(part));
  if (codes.empty()) codes.push_back(0);
  for (int c : codes) {
    if (c == 0 || c == 39) pen.Foreground = 37;
    if (c == 0 || c == 49) pen.Background = 40;
    if ((c >= 30 && c <= 37) || (c >= 90 && c <= 97)) pen.Foreground = c;
    if (c >= 40 && c <= 47) pen.Background = c;
  }
}

// The pane as 25 rows of 80 cells.
std::vector<std::vector<Cell>> ParseScreen(const std::string& capture) {
  std::vector<std::vector<Cell>> rows;
  Cell pen;
  for (const std::string& line : SplitLines(capture)) {
    std::vector<Cell> cells;
    for (size_t k = 0; k < line.size();) {
      if (line[k] == '\x1b' && k + 1 < line.size() && line[k + 1] == '[') {
        const size_t end = line.find_first_of("ABCDEFGHJKSTfmhl", k + 2);
        if (end == std::string::npos) break;
        if (line[end] == 'm') ApplySgr(line.substr(k + 2, end - k - 2), pen);
        k = end + 1;
        continue;
      }
      size_t end = k + 1;
      while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) ++end;
      Cell cell = pen;
      cell.Glyph = line.substr(k, end - k);
      cells.push_back(cell);
      k = end;
    }
    // Trailing blanks in the terminal's default colours are not captured.
    cells.resize(80, Cell{" ", pen.Foreground, 40});
    rows.push_back(cells);
  }
  rows.resize(25, std::vector<Cell>(80));
  return rows;
}

// One program in a tmux pane of 80x25 with a private socket. The pane's
// shell prints "EXIT:<status> MODES:SAME|CHANGED" after the run.
class Pane {
 public:
  Pane(const std::string& dir, const std::string& command, const std::string& environment)
      : socket_(dir + "/tmux-" + std::to_string(++count_) + ".socket") {
    const std::string script = socket_ + ".sh";
    std::ofstream(script) << "cd '" << dir << "' || exit 1\n"
                          << "before=$(stty -g)\n"
                          << "trap : INT\n"
                          << "env -i HOME='" << dir << "' LC_ALL=C.UTF-8 TERM=xterm-256color "
                          << environment << " " << command << "\n"
                          << "status=$?\n"
                          << "after=$(stty -g)\n"
                          << "if [ \"$before\" = \"$after\" ]; then m=SAME; else m=CHANGED; fi\n"
                          << "echo \"EXIT:$status MODES:$m\"\n"
                          << "sleep 120\n";
    started_ = Tmux("-f /dev/null new-session -d -x 80 -y 25 \"sh '" + script + "'\"").Status == 0;
  }
  ~Pane() {
    if (started_) Tmux("kill-server");
  }
  bool Started() const { return started_; }
  std::string Capture(const std::string& flags = "") {
    return Tmux("capture-pane -p " + flags).Output;
  }
  bool WaitFor(const std::string& text, std::chrono::milliseconds limit = seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (Capture("-J").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(milliseconds(50));
    }
    return false;
  }
  void SendKeys(const std::string& keys) { Tmux("send-keys " + keys); }

 private:
  CommandResult Tmux(const std::string& args) {
    return RunCommand("tmux -S '" + socket_ + "' " + args + " 2>/dev/null");
  }
  static inline int count_ = 0;
  std::string socket_;
  bool started_ = false;
};

// vacant.exe under Wine, for a pane's command line.
std::string WineCommand() {
  return "PATH=/usr/bin:/bin WINEDEBUG=-all WINEPREFIX='" + std::string(std::getenv("WINEPREFIX")) +
         "' " + kWine + " '" + WindowsBuild() + "/vacant.exe'";
}

TEST(WindowsEndToEnd, LiveScreenIsCellForCellTheSame) {
  REQUIRE_WINDOWS_BUILD();
  REQUIRE_TOOL("tmux");
  TempDir dir("vacant-win");
  ASSERT_FALSE(dir.Path().empty());
  ASSERT_EQ(RunProgram({VACANT_MKBOARD, dir.Path()}, dir.Path(), kRunLimit).Status, 0);
  for (const std::string environment : {"", "NO_COLOR=1"}) {
    SCOPED_TRACE(environment.empty() ? "colours" : environment);
    Pane posix(dir.Path(), "PATH='" + dir.Path() + "' '" + VACANT_BINARY + "'", environment);
    Pane windows(dir.Path(), WineCommand(), environment);
    ASSERT_TRUE(posix.Started() && windows.Started());
    ASSERT_TRUE(posix.WaitFor("EXIT:0 MODES:SAME")) << posix.Capture();
    ASSERT_TRUE(windows.WaitFor("EXIT:0 MODES:SAME")) << windows.Capture();
    const auto want = ParseScreen(posix.Capture("-e"));
    const auto got = ParseScreen(windows.Capture("-e"));
    int differences = 0;
    for (int row = 0; row < 25; ++row)
      for (int column = 0; column < 80; ++column)
        if (!(got[row][column] == want[row][column]) && ++differences <= 5)
          ADD_FAILURE() << "row " << row + 1 << " column " << column + 1 << ": got "
                        << Show(got[row][column]) << ", want " << Show(want[row][column]);
    EXPECT_EQ(differences, 0) << windows.Capture();
  }
}

TEST(WindowsEndToEnd, CtrlCDuringTheWaitRestoresTheConsoleAndExits130) {
  REQUIRE_WINDOWS_BUILD();
  REQUIRE_TOOL("tmux");
  TempDir dir("vacant-win");
  ASSERT_FALSE(dir.Path().empty());
  Pane windows(dir.Path(), WineCommand(), "");
  ASSERT_TRUE(windows.Started());
  ASSERT_TRUE(windows.WaitFor("strike any key")) << windows.Capture();
  windows.SendKeys("C-c");
  ASSERT_TRUE(windows.WaitFor("EXIT:", seconds(10))) << windows.Capture();
  EXPECT_NE(windows.Capture("-J").find("EXIT:130 MODES:SAME"), std::string::npos)
      << windows.Capture();
  // The shell's line is in the terminal's own colours again.
  const std::string coloured = windows.Capture("-e -J");
  EXPECT_NE(coloured.find("\x1b[39m\x1b[49mEXIT:130"), std::string::npos) << coloured;
}

TEST(WindowsEndToEnd, KeyDuringTheWaitEndsItAtOnce) {
  REQUIRE_WINDOWS_BUILD();
  REQUIRE_TOOL("tmux");
  TempDir dir("vacant-win");
  ASSERT_FALSE(dir.Path().empty());
  Pane windows(dir.Path(), WineCommand(), "");
  ASSERT_TRUE(windows.Started());
  ASSERT_TRUE(windows.WaitFor("strike any key")) << windows.Capture();
  windows.SendKeys("x");
  // Well before the 15 seconds are up.
  ASSERT_TRUE(windows.WaitFor("EXIT:2 MODES:SAME", seconds(5))) << windows.Capture();
}

}  // namespace
