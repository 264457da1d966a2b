#include "platform/windows/host_platform.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "platform/terminal_painter.h"
#include "platform/windows/host_signals.h"
#include "platform/windows/host_text.h"

namespace vacant {

namespace {

HANDLE StandardOr(void* given, DWORD which) {
  return given != nullptr ? static_cast<HANDLE>(given) : GetStdHandle(which);
}

// Whether the console closes when this program ends: no other process
// (cmd, a batch file's cmd) shares it. Under Wine a console of one process
// is the Unix terminal the program was started from, which stays open.
bool ConsoleClosesWithUs() {
  DWORD processes[2] = {};
  if (GetConsoleProcessList(processes, 2) != 1) return false;
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr;
}

}  // namespace

HostPlatform::HostPlatform(int argc, char** argv, HostOptions options)
    : HostBase(argc, argv, options.FarPoolBytes), options_(options) {
  files_.SetCommandWords(command_words_);
  // The program's own file name, as cmd.exe found it for the name typed.
  std::wstring module(MAX_PATH, L'\0');
  DWORD length = 0;
  while ((length = GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()))) ==
             module.size() &&
         module.size() < 32768)
    module.resize(module.size() * 2);
  module.resize(length);
  const size_t slash = module.find_last_of(L"\\/");
  const std::wstring name = slash == std::wstring::npos ? module : module.substr(slash + 1);
  SetCommandLine(WideToDos(
      CommandTail(options.CommandLine != nullptr ? options.CommandLine : GetCommandLineW(), name)));
  options_.Input = StandardOr(options.Input, STD_INPUT_HANDLE);
  options_.Output = StandardOr(options.Output, STD_OUTPUT_HANDLE);
  options_.Error = StandardOr(options.Error, STD_ERROR_HANDLE);

  DWORD mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleMode(options_.Output, &mode) &&
      GetConsoleScreenBufferInfo(options_.Output, &info)) {
    // A buffer may be taller than its window: the screen goes where the
    // window stands now.
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    live_rows_ = LiveRows(rows, columns);
    live_ = live_rows_ > 0;
    saved_attributes_ = info.wAttributes;
    origin_left_ = info.srWindow.Left;
    origin_top_ = info.srWindow.Top;
    // Nothing drawn yet: every cell counts as unknown.
    for (auto& row : shown_) row.fill(ScreenCell{0, 0xFF, 0xFF});
  }

  DWORD input_mode = 0;
  if (GetConsoleMode(options_.Input, &input_mode)) {
    saved_input_mode_ = input_mode;
    // Key events only, no line editing or echo; Ctrl-C stays a control event.
    keyboard_ = SetConsoleMode(options_.Input, ENABLE_PROCESSED_INPUT) != 0;
  }
  own_console_ = live_ && keyboard_ && ConsoleClosesWithUs();
  SetSignalRestore(keyboard_ ? options_.Input : nullptr, saved_input_mode_,
                   live_ ? options_.Output : nullptr, saved_attributes_);
  InstallSignalHandlers();
}

HostPlatform::~HostPlatform() {
  Finish();
  if (!own_console_) return;
  WriteConsoleText(options_.Output, "Press any key to close this window.");
  // Keys struck during the run were the run's.
  FlushConsoleInputBuffer(options_.Input);
  SetConsoleMode(options_.Input, ENABLE_PROCESSED_INPUT);
  while (true) {
    INPUT_RECORD record{};
    DWORD got = 0;
    if (!ReadConsoleInputW(options_.Input, &record, 1, &got) || got == 0) break;
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    // Alt-Tab away, or Shift alone, is no answer.
    const WORD key = record.Event.KeyEvent.wVirtualKeyCode;
    if (key != VK_SHIFT && key != VK_CONTROL && key != VK_MENU && key != VK_LWIN && key != VK_RWIN)
      break;
  }
  SetConsoleMode(options_.Input, saved_input_mode_);
}

void HostConsole::ReleaseConsole(HostPlatform& host) {
  if (host.keyboard_) SetConsoleMode(host.options_.Input, host.saved_input_mode_);
  ClearSignalRestore();
  RemoveSignalHandlers();
}

// A window without a row below the drawn ones scrolls up by one.
void HostConsole::MoveBelowFrame(HostPlatform& host) {
  SetConsoleTextAttribute(host.options_.Output, host.saved_attributes_);
  SetConsoleCursorPosition(
      host.options_.Output,
      COORD{host.origin_left_, static_cast<SHORT>(host.origin_top_ + host.live_rows_ - 1)});
  // A new line from the last drawn row: the next row, or a scroll where the
  // window ends there.
  DWORD written = 0;
  WriteConsoleW(host.options_.Output, L"\n", 1, &written, nullptr);
  host.below_frame_ = true;
}

// Written as WriteConsoleText writes.
void HostConsole::DumpScreen(HostPlatform& host) {
  WriteConsoleText(host.options_.Output, host.screen_.RenderUtf8());
}

// Windows sets no limit the program must name.
std::string host_memory::LimitText() { return ""; }

}  // namespace vacant
