#include "platform/windows/host_signals.h"

#include <windows.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "platform/host_base.h"
#include "platform/second_signal.h"
#include "platform/signal_flag.h"

namespace vacant {

namespace {

std::atomic<int> g_pending_signal{0};
std::atomic<HANDLE> g_restore_input{nullptr};
std::atomic<HANDLE> g_restore_output{nullptr};
DWORD g_input_mode = 0;
WORD g_attributes = 0;
// Set by the handler so that a wait ends at once; made with the first install.
HANDLE g_wake = nullptr;
int g_handler_users = 0;
// The temporary output file; copied in, so the handler reads no string
// that the program's thread may be changing.
wchar_t g_delete_path[32768];
std::atomic<bool> g_delete{false};
char g_end_name[4096];
std::atomic<bool> g_has_end{false};
std::atomic<int> g_end{0};
std::atomic<int> g_end_if_gone{0};
std::atomic<bool> g_break{false};

BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  int expected = 0;
  if (g_pending_signal.compare_exchange_strong(expected, kInterruptSignal)) {
    g_break = event == CTRL_BREAK_EVENT;
    signal_flag::Raise();
    SetEvent(g_wake);
    return TRUE;
  }
  // The run did not stop for the first one: end now.
  if (HANDLE input = g_restore_input.load()) SetConsoleMode(input, g_input_mode);
  if (HANDLE output = g_restore_output.load()) SetConsoleTextAttribute(output, g_attributes);
  // Only a temporary file still there is the unfinished output: after the
  // move the name is gone and the new file in place.
  OutputEnd end = static_cast<OutputEnd>(g_end.load());
  if (g_delete.load() && !DeleteFileW(g_delete_path) &&
      (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND))
    end = static_cast<OutputEnd>(g_end_if_gone.load());
  char line[kSecondSignalLineBytes];
  const size_t length =
      SecondSignalLine(kInterruptSignal, end, g_has_end.load() ? g_end_name : nullptr, line);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
  ExitProcess(128 + kInterruptSignal);
}

}  // namespace

int PendingSignal() { return g_pending_signal.load(); }

bool InterruptWasBreak() { return g_break.load(); }

void SetSignalRestore(void* input, uint32_t input_mode, void* output, uint16_t attributes) {
  g_restore_input = nullptr;
  g_restore_output = nullptr;
  g_input_mode = input_mode;
  g_attributes = attributes;
  g_restore_input = static_cast<HANDLE>(input);
  g_restore_output = static_cast<HANDLE>(output);
}

void SetSignalEnd(const wchar_t* path, OutputEnd end, OutputEnd if_gone, const char* name) {
  // Each text is whole before its flag says it may be read.
  g_delete = false;
  g_has_end = false;
  g_end = static_cast<int>(end);
  g_end_if_gone = static_cast<int>(if_gone);
  if (name != nullptr && std::strlen(name) < sizeof g_end_name) {
    std::strcpy(g_end_name, name);
    g_has_end = true;
  }
  if (path == nullptr || std::wcslen(path) >= sizeof g_delete_path / sizeof g_delete_path[0])
    return;
  std::wcscpy(g_delete_path, path);
  g_delete = true;
}

void ClearSignalRestore() {
  g_restore_input = nullptr;
  g_restore_output = nullptr;
}

void InstallSignalHandlers() {
  g_pending_signal = 0;
  if (g_wake == nullptr) g_wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ResetEvent(g_wake);
  if (g_handler_users++ > 0) return;
  SetConsoleCtrlHandler(OnControl, TRUE);
}

void RemoveSignalHandlers() {
  if (--g_handler_users > 0) return;
  SetConsoleCtrlHandler(OnControl, FALSE);
}

void InterruptibleSleep(double seconds) {
  if (seconds <= 0) return;
  const DWORD ms = static_cast<DWORD>(std::ceil(seconds * 1000));
  if (g_wake == nullptr) {
    Sleep(ms);
    return;
  }
  WaitForSingleObject(g_wake, ms);
}

// The key that interrupted the run: "Ctrl-C" or "Ctrl-Break".
std::string host_signal::InterruptWords(int signal_number) {
  if (signal_number != kInterruptSignal) return "";
  return InterruptWasBreak() ? "Ctrl-Break" : "Ctrl-C";
}

}  // namespace vacant
