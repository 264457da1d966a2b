// The Windows build (vacant.exe under Wine) beside this build, on the same
// boards: the same files, dump and status, and the same live screen in a
// terminal. scripts/test-windows.sh runs these with VACANT_WINDOWS_BUILD set
// to its build directory, VACANT_WINDOWS_PROGRAMS to a download unpacked
// (VACANT.EXE, VACANT-MKBOARD.EXE; the build's own when unset) and WINEPREFIX
// to that build's prefix; without them they skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "batch_bytes.h"
#include "platform/cp437.h"
#include "posix_support.h"
#include "sample_boards.h"
#include "tmux_pane.h"

namespace {

using namespace vacant::testing;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr auto kRunLimit = seconds(60);

// The Windows build's directory, or "" when these tests are not asked for.
std::string WindowsBuild() {
  const char* dir = std::getenv("VACANT_WINDOWS_BUILD");
  return dir && std::getenv("WINEPREFIX") ? dir : "";
}

// A program as shipped: in the download unpacked, as it names it
// (VACANT.EXE), else as the build names it (vacant.exe). The build's test
// helpers are only in the build.
std::string WindowsProgram(const std::string& name) {
  const char* programs = std::getenv("VACANT_WINDOWS_PROGRAMS");
  if (programs == nullptr || *programs == '\0') return WindowsBuild() + "/" + name + ".exe";
  std::string shipped = name + ".EXE";
  for (char& c : shipped) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return std::string(programs) + "/" + shipped;
}

// The prefix's kind, from the program's PE header: tests/windows/wine_run.sh
// starts a 64-bit program with Wine's 64-bit loader itself, so that the
// status seen is the program's own.
std::string WineArch() {
  std::ifstream exe(WindowsProgram("vacant"), std::ios::binary);
  // The PE header's offset is at 0x3C; its machine field (0x8664 for
  // x86-64) follows the four bytes "PE\0\0".
  unsigned char offset[4] = {}, machine[2] = {};
  exe.seekg(0x3C);
  exe.read(reinterpret_cast<char*>(offset), sizeof offset);
  exe.seekg(offset[0] | offset[1] << 8 | offset[2] << 16 | offset[3] << 24);
  exe.seekg(4, std::ios::cur);
  exe.read(reinterpret_cast<char*>(machine), sizeof machine);
  return exe && (machine[0] | machine[1] << 8) == 0x8664 ? "win64" : "win32";
}
// Every Windows program, and cmd.exe, is started through the one script.
const std::string kWine = VACANT_SOURCE_DIR "/tests/windows/wine_run.sh";

#define REQUIRE_WINDOWS_BUILD()                                        \
  if (WindowsBuild().empty()) {                                        \
    GTEST_SKIP() << "VACANT_WINDOWS_BUILD and WINEPREFIX are not set " \
                    "(scripts/test-windows.sh sets them)";             \
  }

// What Wine needs besides the program's own variables. The Unix PATH does not
// reach the program, so it is only Wine's.
std::vector<std::string> WineEnvironment(seconds limit = kRunLimit) {
  return {"PATH=/usr/bin:/bin", std::string("WINEPREFIX=") + std::getenv("WINEPREFIX"),
          "WINEARCH=" + WineArch(), "WINEDEBUG=-all",
          // Ended by the script just before the caller's limit would end it.
          "WINE_RUN_LIMIT=" + std::to_string(limit.count() - 5),
          std::string("HOME=") + (std::getenv("HOME") ? std::getenv("HOME") : "/")};
}

// A host directory as Wine's Z: drive writes it.
std::string WinePath(const std::string& host) {
  std::string out = "Z:" + host;
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

// What vacant.exe writes to a pipe, as this build writes it: the console's
// code page under Wine here is 437, and its line ends are CR LF.
std::string FromWindowsText(const std::string& bytes) {
  std::string out;
  for (size_t k = 0; k < bytes.size(); ++k) {
    const auto byte = static_cast<uint8_t>(bytes[k]);
    if (byte == '\r' && k + 1 < bytes.size() && bytes[k + 1] == '\n') continue;
    out += byte < 0x80 ? std::string(1, bytes[k]) : vacant::Cp437ToUtf8(byte);
  }
  return out;
}

struct ProgramRun {
  Outcome Result;
  std::string Output;              // the file written, "" when none
  std::vector<std::string> Names;  // the directory's entries afterwards
  std::chrono::steady_clock::duration Took{};
};

// The environments of the two builds for one run: the POSIX build's entries,
// and the same for vacant.exe with host paths written as Wine's Z: drive.
struct Environment {
  std::vector<std::string> Posix, Windows;
  // VACANT_DRIVE_C (or another) naming a host folder.
  void Drive(char letter, const std::string& host) {
    const std::string name = std::string("VACANT_DRIVE_") + letter + "=";
    Posix.push_back(name + host);
    Windows.push_back(name + (host.empty() ? "" : WinePath(host)));
  }
  // The data files' folder on the search path (Wine's own PATH does not
  // reach the program: WINEPATH does).
  void Path(const std::string& host) {
    Posix.push_back("PATH=" + host);
    Windows.push_back("WINEPATH=" + WinePath(host));
  }
};

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Runs this build's program, then vacant.exe, in cwd with the arguments, each
// over an old output file when one is given, and reads the output after each.
std::pair<ProgramRun, ProgramRun> RunBoth(const std::string& cwd,
                                          const std::vector<std::string>& arguments,
                                          const std::string& output,
                                          const Environment& environment = {},
                                          const std::string& old_output = "") {
  std::pair<ProgramRun, ProgramRun> runs;
  std::vector<std::string> posix = {VACANT_BINARY}, windows = {kWine, WindowsProgram("vacant")};
  posix.insert(posix.end(), arguments.begin(), arguments.end());
  windows.insert(windows.end(), arguments.begin(), arguments.end());
  std::vector<std::string> windows_env = WineEnvironment();
  windows_env.insert(windows_env.end(), environment.Windows.begin(), environment.Windows.end());
  auto run = [&](const std::vector<std::string>& args, const std::vector<std::string>& env,
                 ProgramRun& into) {
    const std::string file = cwd + "/" + output;
    std::remove(file.c_str());
    if (!old_output.empty()) WriteFile(file, old_output);
    const auto start = std::chrono::steady_clock::now();
    into.Result = RunProgram(args, cwd, kRunLimit, env);
    into.Took = std::chrono::steady_clock::now() - start;
    into.Output = ReadFile(file);
    into.Names = Names(cwd);
  };
  run(posix, environment.Posix, runs.first);
  run(windows, windows_env, runs.second);
  // Each stream is in the console's code page with CR LF, every line.
  for (const std::string* stream : {&runs.second.Result.Stdout, &runs.second.Result.Stderr}) {
    EXPECT_EQ(std::count(stream->begin(), stream->end(), '\n'),
              std::count(stream->begin(), stream->end(), '\r'))
        << *stream;
  }
  runs.second.Result.Stdout = FromWindowsText(runs.second.Result.Stdout);
  runs.second.Result.Stderr = FromWindowsText(runs.second.Result.Stderr);
  return runs;
}

// The same status, output file, directory, dump and standard error; where
// stderr names host paths, only what both say before them.
void ExpectSame(const std::pair<ProgramRun, ProgramRun>& runs, const std::string& label,
                size_t stderr_common = std::string::npos) {
  const ProgramRun& posix = runs.first;
  const ProgramRun& windows = runs.second;
  ASSERT_FALSE(posix.Result.TimedOut || windows.Result.TimedOut) << label;
  EXPECT_EQ(windows.Result.Status, posix.Result.Status) << label << "\n" << windows.Result.Stderr;
  EXPECT_EQ(windows.Output, posix.Output) << label;
  EXPECT_EQ(windows.Names, posix.Names) << label;
  EXPECT_EQ(windows.Result.Stdout, posix.Result.Stdout) << label;
  if (stderr_common == std::string::npos) {
    EXPECT_EQ(windows.Result.Stderr, posix.Result.Stderr) << label;
  } else {
    EXPECT_EQ(windows.Result.Stderr.substr(0, stderr_common),
              posix.Result.Stderr.substr(0, stderr_common))
        << label;
    EXPECT_EQ(std::count(windows.Result.Stderr.begin(), windows.Result.Stderr.end(), '\n'), 1)
        << label << ": " << windows.Result.Stderr;
  }
}

TEST(WindowsEndToEnd, SampleBoardGivesTheSameFilesDumpAndStatus) {
  REQUIRE_WINDOWS_BUILD();
  TempDir dir("vacant-win");
  ASSERT_FALSE(dir.Path().empty());
  const std::string drive = MakeBoard(dir.Path()), board = drive + "/wc30";
  ASSERT_FALSE(drive.empty());
  const std::string data = ReadFile(board + "/allfiles.dat");
  Environment environment;
  environment.Drive('C', drive);
  struct Case {
    const char* option;
    const char* output;
  };
  for (const Case c : {Case{"", "VACANT.RPT"}, Case{"/PATH", "VACANT.RPT"},
                       Case{"/AUTO", "VACANT.BAT"}, Case{"x/path", "VACANT.RPT"}}) {
    std::vector<std::string> arguments;
    if (*c.option) arguments.push_back(c.option);
    // Over an old file, which is replaced whole; no temporary file stays.
    const auto runs = RunBoth(board, arguments, c.output, environment, "old output");
    EXPECT_EQ(runs.first.Result.Status, 0) << c.option;
    EXPECT_EQ(runs.second.Result.Stderr, "") << c.option;
    EXPECT_NE(runs.second.Output.find("\r\n"), std::string::npos) << c.option;
    ExpectSame(runs, c.option);
  }
  EXPECT_EQ(ReadFile(board + "/allfiles.dat"), data);
}

// A board in a folder with a blank and an "\u00c4": the line to paste names
// it in the console's code page (437 here) as one encoding with the DOS
// path before it, so that cmd reads the very folder back.
TEST(WindowsEndToEnd, AFolderWithAnUmlautIsNamedAsCmdReadsIt) {
  REQUIRE_WINDOWS_BUILD();
  TempDir dir("vacant-win");
  ASSERT_FALSE(dir.Path().empty());
  const std::string drive = MakeBoard(dir.Path(), "dosc \u00c4");
  ASSERT_FALSE(drive.empty());
  // The database beside the board's folder, which so says nothing of C:.
  ASSERT_TRUE(SplitBoard(drive));
  const Outcome run =
      RunProgram({kWine, WindowsProgram("vacant")}, drive + "/wc30", kRunLimit, WineEnvironment());
  EXPECT_EQ(run.Status, 2) << run.Stderr;
  std::string folder = WinePath(drive);
  folder.replace(folder.find("\u00c4"), std::string("\u00c4").size(), "\x8E");
  const std::string setting = "; set \"VACANT_DRIVE_C=" + folder + "\"\r\n";
  EXPECT_TRUE(run.Stderr.size() > setting.size() &&
              run.Stderr.compare(run.Stderr.size() - setting.size(), setting.size(), setting) == 0)
      << run.Stderr;
  EXPECT_EQ(run.Stderr.find("\u00c4"), std::string::npos) << run.Stderr;
}

// vacant-mkboard.exe takes a Windows path (Z:\... under Wine) or a relative
// one and writes the same board as this build's.
TEST(WindowsEndToEnd, BoardToolTakesWindowsPaths) {
  REQUIRE_WINDOWS_BUILD();
  TempDir dir("vacant-win");
  ASSERT_FALSE(dir.Path().empty());
  const std::string posix = MakeBoard(dir.Path());
  ASSERT_FALSE(posix.empty());
  const std::string tool = WindowsProgram("vacant-mkboard");
  for (const std::string& target : {WinePath(dir.Path() + "/absolute"), std::string("relative")}) {
    Outcome made = RunProgram({kWine, tool, target}, dir.Path(), kRunLimit, WineEnvironment());
    ASSERT_EQ(made.Status, 0) << target << ": " << made.Stderr;
    const std::string drive = dir.Path() + (target == "relative" ? "/relative" : "/absolute");
    EXPECT_NE(made.Stdout.find("VACANT_DRIVE_C=" + WinePath(drive)), std::string::npos)
        << made.Stdout;
    for (const char* file : {"MAKEWILD.DAT", "filearea.dat", "allfiles.dat"})
      EXPECT_EQ(ReadFile(drive + "/wc30/" + file), ReadFile(posix + "/wc30/" + file)) << file;
    EXPECT_TRUE(std::filesystem::is_directory(drive + "/wc30/files/games")) << target;
  }
}

TEST(WindowsEndToEnd, HelpAndVersionPrintTheSameTextAndTouchNoFile) {
  REQUIRE_WINDOWS_BUILD();
  TempDir dir("vacant-win");
  ASSERT_FALSE(dir.Path().empty());
  const std::string drive = MakeBoard(dir.Path());
  ASSERT_FALSE(drive.empty());
  Environment environment;
  environment.Drive('C', drive);
  for (const char* option : {"--help", "-h", "/?", "--version", "-V"}) {
    const auto runs = RunBoth(drive + "/wc30", {option}, "VACANT.RPT", environment);
    EXPECT_EQ(runs.second.Result.Status, 0) << option;
    EXPECT_FALSE(std::filesystem::exists(drive + "/wc30/VACANT.RPT")) << option;
    EXPECT_NE(runs.second.Result.Stdout.find("VACANT"), std::string::npos) << option;
    if (std::string_view(option) == "--version" || std::string_view(option) == "-V") {
      ExpectSame(runs, option);
      continue;
    }
    // The usage speaks Windows: the system's drives, Ctrl-C instead of signals.
    const std::string& help = runs.second.Result.Stdout;
    EXPECT_EQ(runs.second.Result.Stderr, "") << option;
    EXPECT_NE(help.find("130 Ctrl-C or\nCtrl-Break"), std::string::npos) << help;
    EXPECT_NE(help.find("VACANT_DRIVE_C=D:\\dosc"), std::string::npos) << help;
    EXPECT_EQ(help.find("host root"), std::string::npos) << help;
    EXPECT_EQ(help.find("signal"), std::string::npos) << help;
    for (const std::string& line : SplitLines(help)) EXPECT_LE(line.size(), 80u) << line;
  }
}

TEST(WindowsEndToEnd, BoardFoundThroughPathAndFailuresEndTheSame) {
  REQUIRE_WINDOWS_BUILD();
  TempDir dir("vacant-win");
  ASSERT_FALSE(dir.Path().empty());
  const std::string drive = MakeBoard(dir.Path()), board = drive + "/wc30";
  const std::string elsewhere = dir.Path() + "/elsewhere";
  ASSERT_FALSE(drive.empty());
  // The database beside the board's folder, which so says nothing of C:.
  ASSERT_TRUE(SplitBoard(drive));
  std::filesystem::create_directories(elsewhere);
  {
    Environment environment;
    environment.Drive('C', drive);
    environment.Path(board);
    const auto runs = RunBoth(elsewhere, {"/AUTO"}, "VACANT.BAT", environment);
    EXPECT_EQ(runs.first.Result.Status, 0) << runs.first.Result.Stderr;
    ExpectSame(runs, "through PATH");
  }
  {
    // Nothing to find: the full error screen, and no 15-second wait without
    // a reader. The host path tried differs: Wine's Z: drive, not C:.
    const auto runs = RunBoth(elsewhere, {}, "VACANT.RPT");
    const std::string common =
        "vacant: MAKEWILD.DAT is neither in the current directory nor in a PATH directory; "
        "MAKEWILD.DAT: ";
    EXPECT_EQ(runs.second.Result.Status, 2);
    EXPECT_LT(runs.second.Took, seconds(5));
    // The drive's own root is not named again.
    const std::string tail = " at " + WinePath(elsewhere) + "\\MAKEWILD.DAT\n";
    EXPECT_TRUE(runs.second.Result.Stderr.size() > tail.size() &&
                runs.second.Result.Stderr.compare(runs.second.Result.Stderr.size() - tail.size(),
                                                  tail.size(), tail) == 0)
        << runs.second.Result.Stderr;
    ExpectSame(runs, "no board", common.size());
  }
  for (const std::string& unmapped : {std::string("unset"), std::string("empty")}) {
    // C: unmapped or the host's own: the line names the setting that finds it.
    Environment environment;
    if (unmapped == "empty") environment.Drive('C', "");
    const auto runs = RunBoth(board, {}, "VACANT.RPT", environment);
    EXPECT_EQ(runs.second.Result.Status, 2) << unmapped;
    const std::string common =
        "vacant: cannot locate the ALLFILES.DAT that MAKEWILD.DAT names: "
        "C:\\WCDATA\\ALLFILES.DAT: ";
    for (const ProgramRun* run : {&runs.first, &runs.second}) {
      const std::string& line = run->Result.Stderr;
      // Each in its shell's own form, to be pasted as it stands.
      const std::string setting =
          run == &runs.first ? "; run again as: VACANT_DRIVE_C=" + drive + " " VACANT_BINARY "\n"
                             : "; set \"VACANT_DRIVE_C=" + WinePath(drive) + "\"\n";
      EXPECT_TRUE(line.size() > setting.size() &&
                  line.compare(line.size() - setting.size(), setting.size(), setting) == 0)
          << unmapped << ": " << line;
    }
    ExpectSame(runs, unmapped, common.size());
  }
  {
    // Found through PATH from another folder, C: not the board's: the
    // setting is found from MAKEWILD.DAT's folder.
    Environment environment;
    environment.Path(board);
    const auto runs = RunBoth(elsewhere, {"/AUTO"}, "VACANT.BAT", environment);
    EXPECT_EQ(runs.second.Result.Status, 2);
    const std::string setting = "; set \"VACANT_DRIVE_C=" + WinePath(drive) + "\"\n";
    const std::string& line = runs.second.Result.Stderr;
    EXPECT_TRUE(line.size() > setting.size() &&
                line.compare(line.size() - setting.size(), setting.size(), setting) == 0)
        << line;
  }
  {
    // ALLFILES.DAT cut short of its header.
    WriteFile(drive + "/wcdata/allfiles.dat", "short");
    Environment environment;
    environment.Drive('C', drive);
    const auto runs = RunBoth(board, {}, "VACANT.RPT", environment);
    EXPECT_EQ(runs.second.Result.Status, 3);
    const std::string tail = " on Windows) is no file database: its header is cut short\n";
    const std::string& line = runs.second.Result.Stderr;
    EXPECT_TRUE(line.size() > tail.size() &&
                line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
        << line;
    ExpectSame(runs, "damaged ALLFILES.DAT",
               std::string("vacant: C:\\WCDATA\\ALLFILES.DAT (").size());
  }
}

// VACANT.BAT run by Wine's cmd with a stand-in INSCRIBE.EXE (inscribe_log.cc)
// that logs its command tail in the OEM code page: every byte in a name and
// in a directory reaches INSCRIBE as it stands ('%' once), or its entry is
// left out. cmd would drop '^', join the next line at a final '^', and
// reparse after '"'.
TEST(WindowsEndToEnd, CmdGivesInscribeEveryKeptEntryIntact) {
  REQUIRE_WINDOWS_BUILD();
  TempDir dir("vacant-win");
  ASSERT_FALSE(dir.Path().empty());
  const std::string board = dir.Path() + "/board";
  ASSERT_TRUE(std::filesystem::create_directory(board));
  const ByteBoard bytes = MakeByteBoard();
  ASSERT_TRUE(WriteFile(board + "/MAKEWILD.DAT",
                        vacant::MakewildBytes({"Byte Board", WinePath(board) + "\\"})));
  ASSERT_TRUE(WriteFile(board + "/FILEAREA.DAT", vacant::FileareaBytes(bytes.Areas)));
  ASSERT_TRUE(WriteFile(board + "/ALLFILES.DAT", vacant::AllfilesBytes(200, bytes.Records)));
  std::vector<std::string> environment = WineEnvironment();
  environment.push_back("LANG=en_US");  // code pages 437 and 1252, as on a US Windows
  const Outcome made =
      RunProgram({kWine, WindowsProgram("vacant"), "/AUTO"}, board, kRunLimit, environment);
  EXPECT_EQ(made.Status, 1) << made.Stderr;
  EXPECT_NE(
      made.Stdout.find(" " + std::to_string(bytes.LeftOut) + " ENTRIES WITH UNSAFE NAMES LEFT OUT"),
      std::string::npos)
      << made.Stdout;
  std::filesystem::copy_file(WindowsBuild() + "/inscribe-log.exe", board + "/INSCRIBE.EXE");
  // cmd.exe by its own name: a bare "cmd" goes through Wine's start.exe.
  std::filesystem::remove(board + "/INSCRIBE.LOG");
  std::vector<std::string> cmd_environment = WineEnvironment(seconds(300));
  cmd_environment.push_back("LANG=en_US");
  const Outcome ran =
      RunProgram({kWine, "cmd.exe", "/c", "VACANT.BAT"}, board, seconds(300), cmd_environment);
  ASSERT_FALSE(ran.TimedOut);
  EXPECT_EQ(ran.Status, 0) << ran.Stdout << ran.Stderr;
  std::vector<std::string> log = SplitLines(ReadFile(board + "/INSCRIBE.LOG"));
  for (std::string& line : log)
    if (!line.empty() && line.back() == '\r') line.pop_back();
  EXPECT_EQ(TailsNotAsExpected(bytes.ExpectedTails, log), "") << "cmd's output:\n"
                                                              << ran.Stdout << ran.Stderr;
}

// MAKEWILD.DAT and FILEAREA.DAT through a PATH entry far over DOS's 66
// characters, as OneDrive folders give: found by both builds alike; on
// Windows also through the "\\?\" form. An entry on no drive is named.
TEST(WindowsEndToEnd, LongAndPrefixedPathEntriesAreSearched) {
  REQUIRE_WINDOWS_BUILD();
  TempDir dir("vacant-win");
  ASSERT_FALSE(dir.Path().empty());
  const std::string drive = MakeBoard(dir.Path());
  ASSERT_FALSE(drive.empty());
  const std::string deep =
      drive + "/Users/The Sysop/OneDrive - Home/Documents/DOSBox/boards kept here/config";
  std::filesystem::create_directories(deep);
  std::filesystem::create_directories(dir.Path() + "/elsewhere");
  for (const char* file : {"MAKEWILD.DAT", "filearea.dat"})
    std::filesystem::copy_file(drive + "/wc30/" + file, deep + "/" + file);
  ASSERT_GT(deep.size() - drive.size(), 66u);
  Environment environment;
  environment.Drive('C', drive);
  environment.Path(deep);
  const auto runs = RunBoth(dir.Path() + "/elsewhere", {"/PATH"}, "VACANT.RPT", environment);
  EXPECT_EQ(runs.second.Result.Status, 0) << runs.second.Result.Stderr;
  ExpectSame(runs, "a long PATH entry");

  std::vector<std::string> windows = WineEnvironment();
  windows.push_back("VACANT_DRIVE_C=" + WinePath(drive));
  windows.push_back("WINEPATH=\\\\?\\" + WinePath(deep));
  const Outcome prefixed = RunProgram({kWine, WindowsProgram("vacant"), "/PATH"},
                                      dir.Path() + "/elsewhere", kRunLimit, windows);
  EXPECT_EQ(prefixed.Status, 0) << prefixed.Stderr;
  EXPECT_EQ(ReadFile(dir.Path() + "/elsewhere/VACANT.RPT"), runs.first.Output);

  windows.back() = "WINEPATH=\\\\srv\\bbs";
  const Outcome unc =
      RunProgram({kWine, WindowsProgram("vacant")}, dir.Path() + "/elsewhere", kRunLimit, windows);
  EXPECT_EQ(unc.Status, 2);
  // Wine's own entries (C:\windows...) are on no drive either, C: being
  // the board's.
  EXPECT_NE(unc.Stderr.find("; the PATH entries \\\\srv\\bbs, C:\\windows"), std::string::npos)
      << unc.Stderr;
  const std::string end =
      " are on no drive (no VACANT_DRIVE_<letter> names a folder that holds them)\r\n";
  EXPECT_EQ(unc.Stderr.substr(unc.Stderr.size() - std::min(end.size(), unc.Stderr.size())), end)
      << unc.Stderr;
}

// A PATH entry .../wc is read from that folder, not from a sibling .../WC,
// though Wine (as Windows) matches names without regard to case.
TEST(WindowsEndToEnd, PathEntryIsReadFromItsOwnFolderNotACaseSibling) {
  REQUIRE_WINDOWS_BUILD();
  TempDir dir("vacant-win");
  ASSERT_FALSE(dir.Path().empty());
  const std::string drive = MakeBoard(dir.Path(), "dosc", {"--name", "The Right Board"});
  ASSERT_FALSE(drive.empty());
  ASSERT_FALSE(MakeBoard(dir.Path(), "decoy", {"--name", "A Decoy Board"}).empty());
  std::filesystem::rename(drive + "/wc30", drive + "/wc");
  std::filesystem::rename(dir.Path() + "/decoy/wc30", drive + "/WC");
  std::filesystem::create_directories(dir.Path() + "/elsewhere");
  Environment environment;
  environment.Drive('C', drive);
  environment.Path(drive + "/wc");
  const auto runs = RunBoth(dir.Path() + "/elsewhere", {}, "VACANT.RPT", environment);
  // MAKEWILD.DAT names C:\WC30\, which is now missing: row 7's name says
  // which MAKEWILD.DAT was read.
  EXPECT_EQ(runs.second.Result.Status, 2);
  EXPECT_NE(runs.second.Result.Stdout.find("The Right Board"), std::string::npos)
      << runs.second.Result.Stdout;
  ExpectSame(runs, "case sibling", std::string("vacant: cannot locate").size());
}

// vacant.exe under Wine, for a pane's command line.
std::string WineCommand() {
  return "PATH=/usr/bin:/bin WINEDEBUG=-all WINEARCH=" + WineArch() + " WINEPREFIX='" +
         std::string(std::getenv("WINEPREFIX")) + "' " + kWine + " --console '" +
         WindowsProgram("vacant") + "'";
}

TEST(WindowsEndToEnd, LiveScreenIsCellForCellTheSame) {
  REQUIRE_WINDOWS_BUILD();
  REQUIRE_TOOL("tmux");
  TempDir dir("vacant-win");
  ASSERT_FALSE(dir.Path().empty());
  const std::string drive = MakeBoard(dir.Path()), board = drive + "/wc30";
  ASSERT_FALSE(drive.empty());
  for (const std::string colour : {"", "NO_COLOR=1 "}) {
    SCOPED_TRACE(colour.empty() ? "colours" : colour);
    Pane posix(board, "PATH='" + board + "' '" + VACANT_BINARY + "'",
               colour + "VACANT_DRIVE_C='" + drive + "'");
    ASSERT_TRUE(posix.Started());
    ASSERT_TRUE(posix.WaitFor("EXIT:0 MODES:SAME")) << posix.Capture();
    // One after the other: both write VACANT.RPT in the same folder, and
    // vacant.exe, which cannot see the POSIX build's process, would take its
    // temporary file for one left behind and remove it.
    Pane windows(board, WineCommand(), colour + "VACANT_DRIVE_C='" + WinePath(drive) + "'");
    ASSERT_TRUE(windows.Started());
    ASSERT_TRUE(windows.WaitFor("EXIT:0 MODES:SAME")) << windows.Capture();
    // The prompt's line below the frame: the frame has scrolled up by one.
    const auto want = ParseScreen(posix.Capture("-e"), !colour.empty());
    const auto got = ParseScreen(windows.Capture("-e"), !colour.empty());
    int differences = 0;
    for (int row = 0; row < 25; ++row)
      for (int column = 0; column < 80; ++column)
        if (!(got[row][column] == want[row][column]) && ++differences <= 5)
          ADD_FAILURE() << "row " << row + 1 << " column " << column + 1 << ": got "
                        << Show(got[row][column]) << ", want " << Show(want[row][column]);
    EXPECT_EQ(differences, 0) << windows.Capture() << posix.Capture("-e") << windows.Capture("-e");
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
  // Below the frame, in the terminal's own colours again: the line on
  // standard error, then the shell's.
  const std::string coloured = windows.Capture("-e -J");
  EXPECT_NE(coloured.find("\x1b[39m\x1b[49mvacant: interrupted by Ctrl-C; no VACANT.RPT was "
                          "written\nEXIT:130"),
            std::string::npos)
      << coloured;
}

TEST(WindowsEndToEnd, KeyDuringTheWaitEndsItAtOnce) {
  REQUIRE_WINDOWS_BUILD();
  REQUIRE_TOOL("tmux");
  TempDir dir("vacant-win");
  ASSERT_FALSE(dir.Path().empty());
  Pane windows(dir.Path(), WineCommand(), "");
  ASSERT_TRUE(windows.Started());
  ASSERT_TRUE(windows.WaitFor("strike any key")) << windows.Capture();
  ASSERT_TRUE(windows.WaitForRawTerminal()) << "the terminal still echoes:\n" << windows.Capture();
  windows.SendKeys("x");
  // Well before the 15 seconds are up, which began before the key was sent;
  // the room is for a loaded machine, where Wine's console is slow to pass
  // the key on.
  EXPECT_TRUE(windows.WaitFor("EXIT:2 MODES:SAME", seconds(10))) << windows.Capture();
}

}  // namespace
