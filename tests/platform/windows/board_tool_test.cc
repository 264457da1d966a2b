// vacant-mkboard.exe as a Windows user runs it: a folder with any name, help
// asked the Windows way, and a printed command that runs as printed.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/windows/host_text.h"
#include "test_support.h"

namespace vacant {
namespace {

namespace fs = std::filesystem;
using namespace vacant::testing;

// A program the build made, as Windows names it.
std::wstring BuiltProgram(const char* unix_path) {
  std::wstring path = Utf8ToWide(unix_path);
  if (!path.empty() && path[0] == L'/') path = L"Z:" + path;
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

struct Ran {
  int Status = -1;
  std::wstring Output;  // standard output, read in the console tools' code page
};

// Runs a command line (the program named by application, or as cmd would
// find it when that is empty) in folder, standard output to a pipe.
Ran RunCaptured(const std::wstring& application, const std::wstring& command_line,
                const fs::path& folder) {
  Ran ran;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, 1 << 16)) return ran;
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write;
  startup.hStdError = write;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  std::wstring line = command_line;
  const bool started = CreateProcessW(application.empty() ? nullptr : application.c_str(),
                                      line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                      nullptr, folder.wstring().c_str(), &startup, &process);
  CloseHandle(write);
  std::string bytes;
  if (started) {
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0)
      bytes.append(buffer, got);
    DWORD status = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
      GetExitCodeProcess(process.hProcess, &status);
    ran.Status = static_cast<int>(status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(read);
  const UINT code_page = GetConsoleOutputCP() != 0 ? GetConsoleOutputCP() : GetOEMCP();
  const int length =
      MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  ran.Output.assign(static_cast<size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0)
    MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()),
                        ran.Output.data(), length);
  return ran;
}

class WindowsBoardTool : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    root_ = fs::temp_directory_path() /
            ("vacant-tool-" + std::to_string(random()) + std::to_string(random()));
    ASSERT_TRUE(fs::create_directories(root_));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  fs::path root_;
};

TEST_F(WindowsBoardTool, WritesIntoAnyFolderAndItsCommandRunsAsPrinted) {
  // A name the narrow run-time's paths did not write whole.
  const fs::path drive = root_ / L"Mk \u00c4 Test";
  const Ran made = RunCaptured(BuiltProgram(VACANT_MKBOARD),
                               L"VACANT-MKBOARD.EXE \"" + drive.wstring() + L"\"", root_);
  ASSERT_EQ(made.Status, 0) << WideToUtf8(made.Output);
  for (const wchar_t* file : {L"MAKEWILD.DAT", L"filearea.dat", L"allfiles.dat"})
    EXPECT_TRUE(fs::is_regular_file(drive / L"wc30" / file)) << WideToUtf8(file);
  // The command names VACANT.EXE by its full path: the build's folder is
  // not on PATH.
  const size_t at = made.Output.find(L"  cd /d ");
  ASSERT_NE(at, std::wstring::npos) << WideToUtf8(made.Output);
  std::wstring command = made.Output.substr(at + 2);
  command = command.substr(0, command.find(L'\r'));
  EXPECT_NE(command.find(L"\"" + BuiltProgram(VACANT_BINARY) + L"\" /PATH"), std::wstring::npos)
      << WideToUtf8(command);
  EXPECT_NE(command.find(drive.wstring()), std::wstring::npos) << WideToUtf8(command);
  // Pasted into cmd as printed.
  const Ran ran = RunCaptured(L"", L"cmd.exe /c " + command, root_);
  EXPECT_EQ(ran.Status, 0) << WideToUtf8(command) << "\n" << WideToUtf8(ran.Output);
  EXPECT_NE(ReadFile(drive / L"wc30" / L"VACANT.RPT").find("The Sample Board BBS"),
            std::string::npos);
}

TEST_F(WindowsBoardTool, SlashQuestionMarkAndDashHAskForHelp) {
  for (const wchar_t* option : {L"/?", L"-h"}) {
    const Ran ran = RunCaptured(BuiltProgram(VACANT_MKBOARD),
                                std::wstring(L"VACANT-MKBOARD.EXE ") + option, root_);
    EXPECT_EQ(ran.Status, 0) << WideToUtf8(ran.Output);
    EXPECT_EQ(ran.Output.rfind(L"usage: vacant-mkboard", 0), 0u) << WideToUtf8(ran.Output);
    EXPECT_NE(ran.Output.find(L"(DIR\\wc30)"), std::wstring::npos) << WideToUtf8(ran.Output);
    EXPECT_NE(ran.Output.find(L"\r\n"), std::wstring::npos);
  }
  EXPECT_TRUE(fs::is_empty(root_));  // no folder "?" or "-h"
}

}  // namespace
}  // namespace vacant
