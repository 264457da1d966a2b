// The options as DOS users type them: the command tail split off the
// command line as cmd.exe does, and vacant.exe started through CreateProcessW
// with the very command line cmd passes for "VACANT/AUTO" (Wine's cmd cannot
// start a program typed so itself).
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/windows/host_text.h"
#include "test_support.h"
#include "wildcat/board_writer.h"

namespace vacant {
namespace {

namespace fs = std::filesystem;
using namespace vacant::testing;

TEST(WindowsCommandLine, TailFollowsTheProgramsNameAsCmdSplitsItOff) {
  struct Case {
    const wchar_t* line;
    const wchar_t* tail;
  };
  const Case cases[] = {
      {L"VACANT/AUTO", L"/AUTO"},
      {L"vacant/path/auto", L"/path/auto"},
      {L"VACANT.EXE/PATH", L"/PATH"},
      {L"D:\\BIN\\VACANT.EXE/PATH", L"/PATH"},
      {L"D:\\BIN\\VACANT/AUTO /PATH", L"/AUTO /PATH"},
      {L"D:/BIN/VACANT.EXE", L""},
      {L"D:/BIN/VACANT.EXE/AUTO", L"/AUTO"},
      {L"\"D:\\My BBS\\VACANT.EXE\"/AUTO", L"/AUTO"},
      {L"\"D:\\My BBS\\VACANT.EXE\" /PATH ", L"/PATH"},
      {L"  VACANT   /PATH\t", L"/PATH"},
      {L"VACANT", L""},
      {L"VACANT x/path \"a b\"", L"x/path \"a b\""},
      {L"VACANT --help", L"--help"},
      // A folder named like the program is no program.
      {L"D:\\VACANTS/X\\VACANT.EXE", L""},
      {L"\"unclosed", L""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CommandTail(c.line, L"vacant.exe"), c.tail) << WideToUtf8(c.line);
}

// The built vacant.exe, as Windows names it.
std::wstring ProgramPath() {
  std::wstring path = Utf8ToWide(VACANT_BINARY);
  if (!path.empty() && path[0] == L'/') path = L"Z:" + path;
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

// Runs the program with exactly that command line in folder; its status, or
// -1 when it could not be started or did not end within a minute.
int RunWithCommandLine(const std::wstring& command_line, const fs::path& folder) {
  std::wstring line = command_line;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(ProgramPath().c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, folder.wstring().c_str(), &startup, &process))
    return -1;
  DWORD status = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
    GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}

TEST(WindowsCommandLine, OptionsTypedWithoutABlankTakeEffect) {
  std::random_device random;
  const fs::path board = fs::temp_directory_path() /
                         ("vacant-tail-" + std::to_string(random()) + std::to_string(random()));
  ASSERT_TRUE(fs::create_directories(board));
  // The board is drive D: of its own, so that MAKEWILD.DAT can name it.
  ASSERT_TRUE(SetEnvironmentVariableW(L"VACANT_DRIVE_D", board.wstring().c_str()));
  ASSERT_TRUE(WriteFile(board / "MAKEWILD.DAT", MakewildBytes({"Tail Board", "D:\\"})));
  ASSERT_TRUE(WriteFile(board / "FILEAREA.DAT", FileareaBytes({{"D:\\FILES\\"}})));
  ASSERT_TRUE(WriteFile(board / "ALLFILES.DAT", AllfilesBytes(400, {{"EMPTY.ZIP", "", 1}})));
  struct Case {
    const wchar_t* line;
    const char* output;  // the file written
    bool paths;          // its entry carries the area's directory
  };
  const Case cases[] = {
      {L"VACANT/AUTO", "VACANT.BAT", true},
      {L"D:\\BIN\\VACANT.EXE/PATH", "VACANT.RPT", true},
      {L"\"D:\\My BBS\\VACANT.EXE\"/path", "VACANT.RPT", true},
      {L"VACANT", "VACANT.RPT", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.line));
    fs::remove(board / "VACANT.RPT");
    fs::remove(board / "VACANT.BAT");
    EXPECT_EQ(RunWithCommandLine(c.line, board), 0);
    const std::string written = ReadFile(board / c.output);
    EXPECT_NE(written.find("EMPTY.ZIP"), std::string::npos) << written;
    EXPECT_EQ(written.find("D:\\FILES\\EMPTY.ZIP") != std::string::npos, c.paths) << written;
    EXPECT_EQ(
        fs::exists(board / (std::string(c.output) == "VACANT.BAT" ? "VACANT.RPT" : "VACANT.BAT")),
        false);
  }
  SetEnvironmentVariableW(L"VACANT_DRIVE_D", nullptr);
  std::error_code ignored;
  fs::remove_all(board, ignored);
}

}  // namespace
}  // namespace vacant
