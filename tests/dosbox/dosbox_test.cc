// VACANT.BAT run by a real DOS shell: DOSBox, headless, with a stand-in
// INSCRIBE (inscribe.asm) that logs each command tail it is given. Names and
// directories that could add a command must never reach the shell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "batch_bytes.h"
#include "posix_support.h"
#include "wildcat/board_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace vacant::testing;

// Lines of a file with CR LF line ends; a missing CR shows as a "<no CR>" line.
std::vector<std::string> DosLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back("<no CR> " + text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Bytes shown readably in failure messages.
std::string Visible(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// Area k is kAreas[k - 1]: two safe directories, then one unsafe byte each.
const std::vector<vacant::AreaContent> kAreas = {
    {"C:\\F1\\"},  {"C:\\100%\\"}, {"C:\\A&B\\"},  {"C:\\P|Q\\"},
    {"C:\\G>T\\"}, {"C:\\L<T\\"},  {"C:\\C\aT\\"}, {"C:\\N\nINSCRIBE\\"},
};

// In the order of the database, not of the listing; names without a
// description are listed, so only DONE.ZIP is not. Left in a batch line,
// DOSBox's shell would pipe at '|', redirect at '<' and '>', start a new
// command after LF, drop BEL, CR and Ctrl-Z, and expand %PATH%; '&' it passes
// on as it stands, but other DOS shells (4DOS, NT's) chain commands with it.
const std::vector<vacant::FileRecordContent> kRecords = {
    {"README.TXT", "", 1},
    {"A&B.ZIP", "", 1},
    {"SAFE3.ZIP", "", 3},
    {"%PATH%.ZIP", "", 1},  // would be the DOS PATH if '%' went in alone
    {"X|SORT.ZIP", "", 1},
    {"PLAIN.ZIP", "", 0},  // no area: no directory
    {"LOG>NUL.ZIP", "", 1},
    {"SAFE4.ZIP", "", 4},
    {"A<VACANT.BAT", "", 1},
    {"50%OFF.ZIP", "", 2},
    {"DONE.ZIP", "Described", 1},
    {"BELL\a.ZIP", "", 1},
    {"SAFE5.ZIP", "", 5},
    {"TAB\tX.ZIP", "", 1},
    {"CR\rINSCRIBE", "", 1},
    {"LF\nINSCRIBE", "", 1},
    {"SAFE6.ZIP", "", 6},
    {"EOF\x1AX.ZIP", "", 1},
    {"ESC\x1B[2J", "", 1},
    {"A%B%C.ZIP", "", 1},
    {"SAFE7.ZIP", "", 7},
    {"DEL\x7F.ZIP", "", 1},
    {"mixed.Zip", "", 1},
    {"A=B,C;D.ZIP", "", 1},
    {"SAFE8.ZIP", "", 8},
    {"\200CP437.ZIP", "", 1},               // a code page 437 letter sorts after ASCII
    {"100%FUN.ZIP", "dropped carrier", 2},  // a lost upload counts as undescribed
};
constexpr int kUnsafeEntries = 17;

// The safe entries by name, each as INSCRIBE.COM logs its tail: a blank,
// the directory, the name, '%' once.
const std::vector<std::string> kExpectedLog = {
    " C:\\F1\\%PATH%.ZIP", " C:\\100%\\100%FUN.ZIP", " C:\\100%\\50%OFF.ZIP",
    " C:\\F1\\A%B%C.ZIP",  " C:\\F1\\A=B,C;D.ZIP",   " PLAIN.ZIP",
    " C:\\F1\\README.TXT", " C:\\F1\\mixed.Zip",     " C:\\F1\\\200CP437.ZIP",
};

// The board's directory as DOS sees it on the host: Z: is the host root.
std::string DosForm(const std::string& host_dir) {
  std::string dos = "Z:" + host_dir + "\\";
  std::replace(dos.begin(), dos.end(), '/', '\\');
  return dos;
}

// Writes a board into a new folder of root, which is also DOSBox's C:, so
// that the programs' own outputs stay outside it; "" when it cannot.
std::string WriteBoard(const std::string& root, const std::string& name,
                       const std::vector<vacant::AreaContent>& areas,
                       const std::vector<vacant::FileRecordContent>& records) {
  const std::string board = root + "/board";
  const bool written =
      fs::create_directory(board) &&
      WriteFile(board + "/MAKEWILD.DAT", vacant::MakewildBytes({name, DosForm(board)})) &&
      WriteFile(board + "/FILEAREA.DAT", vacant::FileareaBytes(areas)) &&
      WriteFile(board + "/ALLFILES.DAT", vacant::AllfilesBytes(200, records));
  return written ? board : "";
}

std::string DosboxConfig() {
  return "[sdl]\noutput=surface\n"
         "[dosbox]\nmachine=svga_s3\n"
         "[cpu]\ncycles=max\n"
         "[mixer]\nnosound=true\n"
         "[speaker]\npcspeaker=false\n"
         "[autoexec]\n";
}

// The stand-in INSCRIBE.COM, which logs the tail it is given, in the board.
bool AssembleInscribe(const std::string& board) {
  return RunCommand("nasm -f bin -o '" + board +
                    "/INSCRIBE.COM' '" VACANT_SOURCE_DIR "/tests/dosbox/inscribe.asm' 2>&1")
             .Status == 0;
}

// Runs the board's VACANT.BAT in DOSBox with the board as C:, as a sysop
// would (CALL, then EXIT), for at most limit_seconds; its settings and home
// stay in root.
CommandResult RunBatchInDosbox(const std::string& root, const std::string& board,
                               int limit_seconds) {
  if (!WriteFile(root + "/dosbox.conf", DosboxConfig())) return {-1, "cannot write dosbox.conf"};
  return RunCommand(
      "env HOME='" + root + "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 " +
      std::to_string(limit_seconds) + " dosbox -conf '" + root + "/dosbox.conf' -c 'mount c " +
      board + "' -c 'c:' -c 'call VACANT.BAT' -c 'exit' </dev/null 2>&1");
}

TEST(DosboxBatch, OnlySafeEntriesReachInscribeAndEachPercentOnce) {
  REQUIRE_TOOL("dosbox");
  REQUIRE_TOOL("nasm");
  TempDir root("vacant-dosbox");
  ASSERT_FALSE(root.Path().empty());
  const std::string board = WriteBoard(root.Path(), "DOSBox Test Board", kAreas, kRecords);
  ASSERT_FALSE(board.empty());

  const CommandResult run = RunCommand("cd '" + board + "' && timeout 30 env -i PATH='" + board +
                                       "' '" VACANT_BINARY "' /AUTO </dev/null");
  EXPECT_EQ(run.Status, 1) << run.Output;
  const std::vector<std::string> rows = SplitLines(run.Output);
  ASSERT_EQ(rows.size(), 25u) << run.Output;
  const std::string left_out =
      " " + std::to_string(kUnsafeEntries) + " ENTRIES WITH UNSAFE NAMES LEFT OUT";
  EXPECT_NE(rows[14].find(left_out), std::string::npos) << rows[14];
  EXPECT_NE(rows[17].find("Output file is complete"), std::string::npos) << rows[17];

  // The batch file itself: "ECHO OFF", then one line per safe entry, no
  // byte below 32 left in any line.
  const std::vector<std::string> batch = DosLines(ReadFile(board + "/VACANT.BAT"));
  ASSERT_EQ(batch.size(), kExpectedLog.size() + 1);
  EXPECT_EQ(batch[0], "ECHO OFF");
  for (const std::string& line : batch)
    EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char c) {
      return static_cast<unsigned char>(c) < 32;
    })) << Visible(line);

  ASSERT_TRUE(AssembleInscribe(board));
  std::set<std::string> files_before;
  for (const auto& entry : fs::directory_iterator(board))
    files_before.insert(entry.path().filename().string());

  const CommandResult dosbox = RunBatchInDosbox(root.Path(), board, 60);
  ASSERT_EQ(dosbox.Status, 0) << dosbox.Output;

  const std::vector<std::string> log = DosLines(ReadFile(board + "/INSCRIBE.LOG"));
  EXPECT_EQ(log, kExpectedLog) << [&] {
    std::string shown;
    for (const std::string& line : log) shown += Visible(line) + "\n";
    return shown;
  }();
  // No redirection made a file and no call went elsewhere.
  std::set<std::string> files_after;
  for (const auto& entry : fs::directory_iterator(board))
    files_after.insert(entry.path().filename().string());
  files_before.insert("INSCRIBE.LOG");
  EXPECT_EQ(files_after, files_before);
}

// Every byte in a name and in a directory: what VACANT.BAT keeps reaches
// INSCRIBE exactly as it stands ('%' once), and nothing else runs.
TEST(DosboxBatch, EveryByteInANameOrDirectoryReachesInscribeIntactOrIsLeftOut) {
  REQUIRE_TOOL("dosbox");
  REQUIRE_TOOL("nasm");
  TempDir root("vacant-dosbox");
  ASSERT_FALSE(root.Path().empty());
  const ByteBoard bytes = MakeByteBoard();
  const std::string board = WriteBoard(root.Path(), "Byte Board", bytes.Areas, bytes.Records);
  ASSERT_FALSE(board.empty());
  const CommandResult run = RunCommand("cd '" + board + "' && timeout 30 env -i PATH='" + board +
                                       "' '" VACANT_BINARY "' /AUTO </dev/null");
  EXPECT_EQ(run.Status, 1) << run.Output;
  EXPECT_NE(
      run.Output.find(" " + std::to_string(bytes.LeftOut) + " ENTRIES WITH UNSAFE NAMES LEFT OUT"),
      std::string::npos)
      << run.Output;

  ASSERT_TRUE(AssembleInscribe(board));
  const CommandResult dosbox = RunBatchInDosbox(root.Path(), board, 120);
  ASSERT_EQ(dosbox.Status, 0) << dosbox.Output;
  std::vector<std::string> log = DosLines(ReadFile(board + "/INSCRIBE.LOG"));
  EXPECT_EQ(TailsNotAsExpected(bytes.ExpectedTails, log), "");
}

}  // namespace
