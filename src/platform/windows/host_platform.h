// The platform on a Windows host: the console API for the screen and keys
// (host_console.cc), the host's files seen through DOS paths (host_files.h),
// the system's clock (host_clock.cc), Ctrl-C and Ctrl-Break (host_signals.h),
// and its environment.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host_base.h"
#include "platform/windows/host_files.h"
#include "platform/windows/host_signals.h"
#include "platform/windows/host_text.h"

namespace vacant {

// Win32 handles; nullptr takes the process's standard handle.
struct HostOptions {
  void* Input = nullptr;
  void* Output = nullptr;
  void* Error = nullptr;
  int32_t FarPoolBytes = kFarPoolBytes;
  // The command line as the system gave it; nullptr takes the process's own
  // (GetCommandLineW).
  const wchar_t* CommandLine = nullptr;
};

// The console is drawn live when standard output is a console whose window
// holds at least 80x24 cells (on 24 rows without row 25), at the window's top
// left; otherwise nothing is shown while the program runs and Finish writes
// the final screen as 25 lines (on a file or pipe in the console's code page).
// The options are found in the command tail (host_text.h's CommandTail), not
// in the C run-time's argv, whose first word swallows "/AUTO" in
// "VACANT/AUTO". Every change reaches the console at the next text written, file operation
// or wait. Ctrl-C and Ctrl-Break make the next service call throw
// RunInterrupted; a second one while the first is pending restores the
// console and ends the process at once with 130. Only one HostPlatform may
// exist at a time, since the control handler is the process's.
class HostPlatform : public HostBase<HostPlatform> {
 public:
  HostPlatform(int argc, char** argv, HostOptions options = {});
  // Started from Explorer, the console is the program's own and closes
  // with it: then, below what was written, it says so and waits for a key.
  ~HostPlatform();

 private:
  // The hooks (host_base.h), for the base to call.
  friend class HostBase<HostPlatform>;

  // Ctrl-C and Ctrl-Break are the only signals.
  int TakeSignal() { return PendingSignal(); }
  // Writes the rows that differ from what the console shows, and the cursor.
  void Redraw();
  // Nothing waits to be written: Redraw writes at once.
  void Flush() { Redraw(); }
  // A window without a row below the drawn ones scrolls up by one.
  void MoveBelowFrame();
  // The whole window, as a terminal's erase does, also beyond column 80.
  void EraseLive();
  // Written as WriteConsoleText writes.
  void DumpScreen();
  // Only a console has keys: on a file or NUL the input handle is always
  // signalled, so nothing counts there.
  bool TakeKey();
  void RingBell();
  // The console's own tone (Beep), the pitch and length asked for.
  bool SoundTone(int hertz, double seconds);
  void ReleaseConsole();
  // Windows has no TERM: the colours unless NO_COLOR asks for none.
  bool Monochrome() { return EnvironmentValue("NO_COLOR").has_value(); }
  void Pause(double seconds) { InterruptibleSleep(seconds); }
  LocalTime ReadLocalTime();
  // The value as code page 437 bytes.
  std::optional<std::string> LookUpEnvironment(std::string_view name);
  DosFileSystem& HostFiles() { return files_; }
  // UTF-8 text as Windows console tools write it (host_text.h).
  void WriteToOutput(std::string_view bytes) { WriteConsoleText(options_.Output, bytes); }
  void WriteToError(std::string_view bytes) { WriteConsoleText(options_.Error, bytes); }

  HostOptions options_;
  // Rows of the screen drawn live: 25, or 24 in a window of 24 rows.
  int live_rows_ = Screen::kRows;
  uint32_t saved_input_mode_ = 0;
  uint16_t saved_attributes_ = 7;
  // The console is this program's alone (Explorer made it for the run).
  bool own_console_ = false;
  // The console cell of row 1, column 1.
  int16_t origin_left_ = 0;
  int16_t origin_top_ = 0;
  std::array<std::array<ScreenCell, Screen::kColumns>, Screen::kRows> shown_{};

  HostDosFileSystem files_;
};

}  // namespace vacant
