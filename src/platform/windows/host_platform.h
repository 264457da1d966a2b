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
  // The console's hooks (HostConsole, host_base.h) are defined in
  // host_console.cc and host_platform.cc over this state.
  friend struct HostConsole;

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
