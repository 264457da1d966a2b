// VACANT.EXE, the DOS build from scripts/build-dos.sh, run in DOSBox beside
// this build on the same boards: the same VACANT.RPT and VACANT.BAT, the
// same ERRORLEVEL as this build's exit status, and the same final screen
// (written to a redirected standard output in code page 437 with CR LF).
// Each test is one DOSBox session running every case from a CALLed batch
// file; an error screen's 15-second wait is ended by a key put into the
// BIOS buffer before the run, and each run must leave the buffer empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "batch_bytes.h"
#include "platform/cp437.h"
#include "posix_support.h"
#include "sample_boards.h"
#include "tmux_pane.h"
#include "wildcat/board_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace vacant::testing;

const std::string kPrograms = VACANT_DOS_BUILD_DIR "/programs";
const std::string kVacantExe = kPrograms + "/VACANT.EXE";
constexpr auto kRunLimit = std::chrono::seconds(60);

#define REQUIRE_DOS_VACANT()                                                                \
  REQUIRE_TOOL("dosbox");                                                                   \
  REQUIRE_TOOL("nasm");                                                                     \
  if (!fs::exists(kVacantExe)) {                                                            \
    if (std::getenv("CI") != nullptr) FAIL() << kVacantExe << " is missing: run build-dos"; \
    GTEST_SKIP() << kVacantExe << " is missing: scripts/build-dos.sh builds it";            \
  }

// One case: VACANT.EXE run with Options in the DOS folder Folder (C:\Folder),
// DOS's PATH being Path (Z:\, DOSBox's own, when empty), ending with Status
// (this build's, which says the board is what the case means). Key, when
// not empty, is put into the BIOS buffer first (STUFFKEY.COM's scan code and
// character in hex): kEnter for a run that ends on an error screen, which
// waits for a key. Prefix, when not empty, is DOS's command that runs
// VACANT.EXE ("LOADFIX -560 "). Display: the display's memory is written to
// C:\T\V<k>.BIN after the run.
struct Case {
  std::string Folder;
  std::string Options;
  std::string Path;
  int Status = 0;
  std::string Key;
  std::string Prefix = "";
  bool Display = false;
};
const std::string kEnter = "1C0D", kCtrlC = "2E03";

// What a run gave: the outputs' bytes ("<missing ...>" when not written),
// the final screen as UTF-8 text ended by LF, the exit status or ERRORLEVEL
// as a number's text, and (DOS only) whether a key was left in the buffer.
struct Result {
  std::string Report, Batch, Screen, Level, KeyLeft;
};

// A host folder's entry named name in any case; "" when there is none.
std::string Caseless(const std::string& dir, const std::string& name) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string a = entry.path().filename().string(), b = name;
    for (char& c : a) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : b) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (a == b) return entry.path().string();
  }
  return "";
}

// An output's bytes; "<none>" when it was not written.
std::string ReadOutput(const std::string& dir, const std::string& name) {
  const std::string path = Caseless(dir, name);
  return path.empty() ? "<none>" : ReadFile(path);
}

// The host folder of a folder of drive C: given without "C:\\" (A\\B is
// drive/a/b when the host names them so), each name matched in any case
// as DOSBox matches it.
std::string HostFolder(const std::string& drive, const std::string& dos) {
  std::string host = drive;
  size_t at = 0;
  while (at < dos.size()) {
    size_t end = dos.find('\\', at);
    if (end == std::string::npos) end = dos.size();
    const std::string name = dos.substr(at, end - at);
    const std::string found = Caseless(host, name);
    host = found.empty() ? host + "/" + name : found;
    at = end + 1;
  }
  return host;
}

// The DOS build's dump, code page 437 with CR LF, as this build writes its
// own: UTF-8 with LF. A line without its CR is marked.
std::string DosScreenAsUtf8(const std::string& bytes) {
  std::string out;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find("\r\n", at);
    const bool ended = end != std::string::npos;
    if (!ended) end = bytes.size();
    for (size_t k = at; k < end; ++k) out += vacant::Cp437ToUtf8(static_cast<uint8_t>(bytes[k]));
    out += ended ? "\n" : "<no CR LF>\n";
    at = end + 2;
  }
  return out;
}

// The ERRORLEVELs told apart: each alone, the others as ranges.
struct Level {
  int From, To;
};
const std::vector<Level> kLevels = {{0, 0},     {1, 1},     {2, 2},     {3, 3},     {4, 4},
                                    {5, 5},     {6, 129},   {130, 130}, {131, 251}, {252, 252},
                                    {253, 253}, {254, 254}, {255, 255}};

// The batch lines of case k: into its folder, its key, the
// run with its screen to C:\T\S<k>.TXT, then its ERRORLEVEL to L<k>.TXT,
// whether a key was left to K<k>.TXT, and its outputs renamed R<k>.OUT and
// B<k>.OUT for the next case. (">>": COMMAND.COM opens a line's
// redirection even when its IF is false.)
std::string CaseLines(size_t k, const Case& c) {
  const std::string n = std::to_string(k);
  std::string lines =
      "CD \\" + c.Folder + "\r\nSET PATH=" + (c.Path.empty() ? "Z:\\" : c.Path) + "\r\n";
  if (!c.Key.empty()) lines += "C:\\T\\STUFFKEY.COM " + c.Key + "\r\n";
  lines += c.Prefix + "C:\\VACANT.EXE" + (c.Options.empty() ? "" : " " + c.Options) +
           " > C:\\T\\S" + n + ".TXT\r\n";
  for (const Level& level : kLevels)
    lines += "IF ERRORLEVEL " + std::to_string(level.From) +
             (level.To < 255 ? " IF NOT ERRORLEVEL " + std::to_string(level.To + 1) : "") +
             " ECHO " + std::to_string(level.From) +
             (level.To > level.From ? "-" + std::to_string(level.To) : "") + ">> C:\\T\\L" + n +
             ".TXT\r\n";
  if (c.Display) lines += "C:\\T\\VIDEO.COM\r\nREN C:\\T\\VIDEO.BIN V" + n + ".BIN\r\n";
  lines += "SET PATH=Z:\\\r\nC:\\T\\KEYLEFT.COM\r\nIF ERRORLEVEL 1 ECHO left>> C:\\T\\K" + n +
           ".TXT\r\n";
  lines += "IF EXIST VACANT.RPT REN VACANT.RPT R" + n + ".OUT\r\n";
  lines += "IF EXIST VACANT.BAT REN VACANT.BAT B" + n + ".OUT\r\n";
  return lines;
}

// The first line of a small text file written by the batch file, without
// its line end; "" when it is empty or missing.
std::string FirstLine(const std::string& path) {
  const std::string text = ReadFile(path);
  if (text.rfind("<missing ", 0) == 0) return "";
  return text.substr(0, text.find_first_of("\r\n"));
}

// Runs every case in one DOSBox session on drive (mounted as C:, holding
// the boards); VACANT.EXE and the helpers go into C:\ and C:\T. How long
// the session took goes to took. first: batch lines run before the cases.
std::vector<Result> RunInDosbox(const std::string& root, const std::string& drive,
                                const std::vector<Case>& cases,
                                std::chrono::steady_clock::duration& took,
                                const std::string& first = "") {
  std::vector<Result> results(cases.size());
  const std::string tools = drive + "/T";
  fs::create_directories(tools);
  fs::copy_file(kVacantExe, drive + "/VACANT.EXE", fs::copy_options::overwrite_existing);
  for (const std::string name : {"stuffkey", "keyleft", "video"}) {
    std::string dos_name = name;
    for (char& c : dos_name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const CommandResult assembled =
        RunCommand("nasm -f bin -o '" + tools + "/" + dos_name +
                   ".COM' '" VACANT_SOURCE_DIR "/tests/dos/" + name + ".asm' 2>&1");
    EXPECT_EQ(assembled.Status, 0) << assembled.Output;
    if (assembled.Status != 0) return results;
  }
  std::string batch = "@ECHO OFF\r\nC:\r\n" + first;
  for (size_t k = 0; k < cases.size(); ++k) batch += CaseLines(k, cases[k]);
  batch += "CD \\\r\n";
  const std::string config =
      "[sdl]\noutput=surface\n[cpu]\ncycles=max\n[mixer]\nnosound=true\n[speaker]\n"
      "pcspeaker=false\n[autoexec]\n";
  if (!WriteFile(tools + "/RUN.BAT", batch) || !WriteFile(root + "/dosbox.conf", config)) {
    ADD_FAILURE() << "cannot write the batch file or the configuration";
    return results;
  }
  const auto start = std::chrono::steady_clock::now();
  const CommandResult dosbox =
      RunCommand("env HOME='" + root + "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                 "timeout -k 5 100 dosbox -conf '" + root + "/dosbox.conf' -c 'mount c " + drive +
                 "' -c 'c:' -c 'call C:\\T\\RUN.BAT' -c 'exit' </dev/null 2>&1");
  took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(dosbox.Status, 0) << dosbox.Output;
  for (size_t k = 0; k < cases.size(); ++k) {
    const std::string n = std::to_string(k), folder = HostFolder(drive, cases[k].Folder);
    Result& r = results[k];
    r.Report = ReadOutput(folder, "R" + n + ".OUT");
    r.Batch = ReadOutput(folder, "B" + n + ".OUT");
    r.Screen = DosScreenAsUtf8(ReadFile(tools + "/S" + n + ".TXT"));
    r.Level = FirstLine(tools + "/L" + n + ".TXT");
    r.KeyLeft = FirstLine(tools + "/K" + n + ".TXT");
  }
  return results;
}

// This build on a copy of the same drive, VACANT_DRIVE_C naming it; a DOS
// PATH entry becomes its host folder.
Result RunPosix(const std::string& drive, const Case& c) {
  const std::string folder = HostFolder(drive, c.Folder);
  std::vector<std::string> args = {VACANT_BINARY};
  if (!c.Options.empty()) args.push_back(c.Options);
  std::vector<std::string> environment = {"VACANT_DRIVE_C=" + drive};
  if (!c.Path.empty()) environment.push_back("PATH=" + HostFolder(drive, c.Path.substr(3)));
  for (const char* name : {"VACANT.RPT", "VACANT.BAT"}) fs::remove(folder + "/" + name);
  const Outcome run = RunProgram(args, folder, kRunLimit, environment);
  Result r;
  r.Report = ReadOutput(folder, "VACANT.RPT");
  r.Batch = ReadOutput(folder, "VACANT.BAT");
  r.Screen = run.Stdout;
  r.Level = run.TimedOut ? "timed out" : std::to_string(run.Status);
  for (const char* name : {"VACANT.RPT", "VACANT.BAT"}) fs::remove(folder + "/" + name);
  return r;
}

std::string WithoutDate(std::string text, const std::string& date) {
  for (size_t at = text.find(date); at != std::string::npos; at = text.find(date, at))
    text.replace(at, date.size(), "MM-DD-YY");
  return text;
}

// Runs the cases on a copy of drive with this build, then in DOSBox on
// drive itself, and compares them case by case. A session that passes
// midnight compares the outputs without their dates.
void ExpectSameAsPosix(const TempDir& root, const std::string& drive,
                       const std::vector<Case>& cases, const std::string& first = "") {
  const std::string twin = root.Path() + "/posix";
  fs::copy(drive, twin, fs::copy_options::recursive);
  const std::string day_before = ShortDate();
  std::vector<Result> posix;
  for (const Case& c : cases) posix.push_back(RunPosix(twin, c));
  std::chrono::steady_clock::duration took{};
  std::vector<Result> dos = RunInDosbox(root.Path(), drive, cases, took, first);
  const std::string day_after = ShortDate();
  std::printf(
      "[ DOSBox   ] %zu runs in one session: %lld ms\n", cases.size(),
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE("C:\\" + c.Folder + "> VACANT " + c.Options +
                 (c.Path.empty() ? "" : " (PATH=" + c.Path + ")"));
    Result& d = dos[k];
    Result& p = posix[k];
    if (day_before != day_after) {
      for (std::string* text : {&d.Report, &d.Batch, &p.Report, &p.Batch})
        *text = WithoutDate(WithoutDate(*text, day_before), day_after);
    }
    if (!c.Prefix.empty()) {
      // LOADFIX's own lines around the run's screen.
      std::string kept;
      for (const std::string& line : SplitLines(d.Screen))
        if (line.find(" kb allocated.") == std::string::npos &&
            line.find(" kb freed.") == std::string::npos)
          kept += line + "\n";
      d.Screen = kept;
    }
    EXPECT_EQ(p.Level, std::to_string(c.Status)) << "this build";
    EXPECT_EQ(d.Level, p.Level);
    EXPECT_EQ(Difference(d.Screen, p.Screen, "DOS", "POSIX"), "") << "the screen";
    EXPECT_EQ(Difference(d.Report, p.Report, "DOS", "POSIX"), "") << "VACANT.RPT";
    EXPECT_EQ(Difference(d.Batch, p.Batch, "DOS", "POSIX"), "") << "VACANT.BAT";
    EXPECT_EQ(d.KeyLeft, "") << (c.Key.empty() ? "a key was left with none put in"
                                               : "the run left its key in the buffer");
  }
}

// The sample board as vacant-mkboard writes it, in C:\WC30: the report
// with and without directories, the batch file, the options as DOS users
// write them, and the board found through PATH from another folder.
TEST(DosEndToEnd, SampleBoardGivesTheSameFilesScreenAndErrorlevel) {
  REQUIRE_DOS_VACANT();
  TempDir root("vacant-dos-e2e");
  ASSERT_FALSE(root.Path().empty());
  const std::string drive = MakeBoard(root.Path(), "c");
  ASSERT_FALSE(drive.empty());
  fs::create_directories(drive + "/ELSEWHER");
  ExpectSameAsPosix(root, drive,
                    {{"WC30", "", "", 0, ""},
                     {"WC30", "/PATH", "", 0, ""},
                     {"WC30", "/AUTO", "", 0, ""},
                     {"WC30", "x/path", "", 0, ""},
                     {"ELSEWHER", "/AUTO", "C:\\WC30", 0, ""}});
}

// Boards that end otherwise, each in a folder of its own on one C: drive:
// an empty database, a store that fills, a header cut short or giving
// another record length, each data file missing, and names that must stay
// out of VACANT.BAT.
TEST(DosEndToEnd, EmptyFullDamagedAndMissingBoardsEndTheSame) {
  REQUIRE_DOS_VACANT();
  TempDir root("vacant-dos-e2e");
  ASSERT_FALSE(root.Path().empty());
  const std::string drive = root.Path() + "/c";
  // Each board is the sample board (vacant-mkboard writes it into c/wc30)
  // moved into a folder of its own, then damaged.
  auto sample = [&](const std::string& folder, const std::vector<std::string>& options = {}) {
    EXPECT_EQ(MakeBoard(root.Path(), "c", options), drive) << folder;
    EXPECT_TRUE(MoveBoard(drive, folder)) << folder;
    return drive + "/" + folder;
  };
  const std::string empty = sample("EMPTY");
  ASSERT_TRUE(WriteFile(empty + "/allfiles.dat", vacant::AllfilesBytes(400, {})));
  sample("FULL", {"--records", "14000"});
  const std::string length = sample("BADLEN");
  ASSERT_TRUE(WriteFile(length + "/allfiles.dat",
                        WithRecordLength(ReadFile(length + "/allfiles.dat"), 144)));
  const std::string cut = sample("SHORT");
  ASSERT_TRUE(WriteFile(cut + "/allfiles.dat", ReadFile(cut + "/allfiles.dat").substr(0, 10)));
  fs::remove(sample("NOALL") + "/allfiles.dat");
  fs::remove(sample("NOAREA") + "/filearea.dat");
  fs::create_directories(drive + "/NONE");
  const vacant::testing::ByteBoard bytes = MakeByteBoard();
  const std::string board = drive + "/BYTES";
  ASSERT_TRUE(
      WriteFile(board + "/MAKEWILD.DAT", vacant::MakewildBytes({"Byte Board", "C:\\BYTES\\"})));
  ASSERT_TRUE(WriteFile(board + "/FILEAREA.DAT", vacant::FileareaBytes(bytes.Areas)));
  ASSERT_TRUE(WriteFile(board + "/ALLFILES.DAT", vacant::AllfilesBytes(200, bytes.Records)));
  ExpectSameAsPosix(root, drive,
                    {{"EMPTY", "/AUTO", "", 0, ""},
                     {"FULL", "/AUTO", "", 1, ""},
                     {"BADLEN", "", "", 3, ""},
                     {"SHORT", "", "", 3, ""},
                     {"NOALL", "", "", 2, ""},
                     {"NOAREA", "/PATH", "", 2, kEnter},
                     {"NONE", "", "", 2, kEnter},
                     {"BYTES", "/AUTO", "", 1, ""},
                     {"BYTES", "/PATH", "", 0, ""}});
}

// The program itself runs above 1 MB: DOS's LOADFIX takes all but some
// 70 KB of conventional memory (DOS's own MEM says how much is left), and
// the run is the same.
TEST(DosEndToEnd, RunsWithFarLessThan450KBOfConventionalMemoryFree) {
  REQUIRE_DOS_VACANT();
  TempDir root("vacant-dos-e2e");
  ASSERT_FALSE(root.Path().empty());
  const std::string drive = MakeBoard(root.Path(), "c");
  ASSERT_FALSE(drive.empty());
  ExpectSameAsPosix(root, drive, {{"WC30", "/AUTO", "", 0, "", "LOADFIX -560 "}},
                    "LOADFIX -560 MEM > C:\\T\\MEM.TXT\r\n");
  const std::string mem = ReadFile(drive + "/T/MEM.TXT");
  const size_t at = mem.find(" Kb free conventional memory");
  ASSERT_NE(at, std::string::npos) << mem;
  const size_t start = mem.find_last_not_of("0123456789", at - 1) + 1;
  EXPECT_LT(std::stoi(mem.substr(start, at - start)), 450) << mem;
}

// What the DOS build leaves in the display's memory is cell for cell, in
// glyphs and colours, what this build leaves on a terminal of 80x25, both
// moved up for what follows the frame: after a complete run and after an
// error screen ended by a key.
TEST(DosEndToEnd, LiveScreenIsCellForCellThePosixBuilds) {
  REQUIRE_DOS_VACANT();
  REQUIRE_TOOL("tmux");
  TempDir root("vacant-dos-e2e");
  ASSERT_FALSE(root.Path().empty());
  const std::string drive = MakeBoard(root.Path(), "c");
  ASSERT_FALSE(drive.empty());
  fs::create_directories(drive + "/NONE");
  const std::string twin = root.Path() + "/posix";
  fs::copy(drive, twin, fs::copy_options::recursive);
  std::vector<Case> cases = {{"WC30", "", "", 0, "", ""}, {"NONE", "", "", 2, kEnter, ""}};
  for (Case& c : cases) c.Display = true;
  std::chrono::steady_clock::duration took{};
  const std::vector<Result> dos = RunInDosbox(root.Path(), drive, cases, took);
  // Each moved up as its shell and its line on standard error need the rows
  // below: the frames are matched at their bottom row, and the rows both
  // still show are compared.
  auto bottom = [](const std::vector<std::vector<Cell>>& rows) {
    for (int row = 24; row >= 0; --row)
      if (rows[static_cast<size_t>(row)][0].Glyph == "\u255A") return row;
    return -1;
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE("C:\\" + c.Folder);
    EXPECT_EQ(dos[k].Level, std::to_string(c.Status));
    Pane posix(HostFolder(twin, c.Folder), "'" VACANT_BINARY "'", "VACANT_DRIVE_C='" + twin + "'");
    ASSERT_TRUE(posix.Started());
    if (!c.Key.empty()) {
      ASSERT_TRUE(posix.WaitFor("strike any key")) << posix.Capture();
      posix.SendKeys("Enter");
    }
    ASSERT_TRUE(posix.WaitFor("EXIT:" + std::to_string(c.Status) + " MODES:SAME"))
        << posix.Capture();
    const auto want = ParseScreen(posix.Capture("-e"));
    const auto got = ParseDisplayMemory(ReadFile(drive + "/T/V" + std::to_string(k) + ".BIN"));
    const int got_bottom = bottom(got), want_bottom = bottom(want);
    ASSERT_GE(got_bottom, 19) << "no frame in the display's memory";
    ASSERT_GE(want_bottom, 19) << posix.Capture("-e");
    int differences = 0;
    for (int back = 0; back <= std::min(got_bottom, want_bottom); ++back) {
      const auto& got_row = got[static_cast<size_t>(got_bottom - back)];
      const auto& want_row = want[static_cast<size_t>(want_bottom - back)];
      // Column 80 is the display's alone: a terminal is never written there,
      // lest its cursor wrap.
      for (size_t column = 0; column < 79; ++column)
        if (!(got_row[column] == want_row[column]) && ++differences <= 5)
          ADD_FAILURE() << "screen row " << 25 - back << " column " << column + 1 << ": DOS "
                        << Show(got_row[column]) << ", POSIX " << Show(want_row[column]);
    }
    EXPECT_EQ(differences, 0) << posix.Capture("-e");
  }
}

// Ctrl-C typed before the run ends it at its first DOS call with
// ERRORLEVEL 130, the old VACANT.RPT kept as it was.
TEST(DosEndToEnd, CtrlCEndsTheRunWith130AndKeepsTheOldReport) {
  REQUIRE_DOS_VACANT();
  TempDir root("vacant-dos-e2e");
  ASSERT_FALSE(root.Path().empty());
  const std::string drive = MakeBoard(root.Path(), "c");
  ASSERT_FALSE(drive.empty());
  ASSERT_TRUE(WriteFile(drive + "/wc30/VACANT.RPT", "old report\r\n"));
  std::chrono::steady_clock::duration took{};
  const std::vector<Result> runs =
      RunInDosbox(root.Path(), drive, {{"WC30", "", "", 130, kCtrlC}}, took);
  EXPECT_EQ(runs[0].Level, "130");
  EXPECT_EQ(runs[0].Report, "old report\r\n");
  EXPECT_EQ(runs[0].KeyLeft, "") << "Ctrl-C was left in the buffer";
}

}  // namespace
