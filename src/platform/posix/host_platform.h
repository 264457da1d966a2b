// The platform on a POSIX host: a terminal for the console (host_console.cc),
// the host's files seen through DOS paths (host_files.h), the host's clock
// (host_clock.cc) and signals (host_signals.h), and its environment.
#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/host_base.h"
#include "platform/posix/host_files.h"
#include "platform/terminal_painter.h"

namespace vacant {

struct HostOptions {
  int InputFd = 0;
  int OutputFd = 1;
  int ErrorFd = 2;
  int32_t FarPoolBytes = kFarPoolBytes;
};

// The console is drawn live on a terminal of at least 80x24 (on 24 rows
// without row 25) when TERM allows cursor control and the process is in the
// terminal's foreground; otherwise nothing is shown while the program runs
// and Finish writes the final screen as 25 lines of text. Every change
// reaches the terminal at the next text written, file operation or wait. The
// glyphs are ASCII unless the locale names UTF-8; NO_COLOR draws without
// colour. A resize draws the whole screen again (or stops the live drawing
// while the terminal is too small); SIGTSTP gives the terminal back before
// the process stops and SIGCONT takes it again. SIGINT, SIGTERM, SIGHUP and
// SIGQUIT make the next service call throw RunInterrupted; a second one while
// the first is pending restores the terminal and ends the process at once
// with 128 + the signal. A failed write ends the screen output, nothing else.
// Only one HostPlatform may exist at a time, since the signal handlers are
// the process's.
class HostPlatform : public HostBase<HostPlatform> {
 public:
  HostPlatform(int argc, char** argv, HostOptions options = {});
  ~HostPlatform();

 private:
  // The console's hooks (HostConsole, host_base.h) are defined in
  // host_console.cc and host_platform.cc over this state.
  friend struct HostConsole;

  // The terminal's own calls, in host_console.cc.
  // Gives the terminal back, stops, and takes it again when continued.
  void Suspend();
  // Takes the keyboard (no echo, keys without Enter) when standard input is
  // the foreground's terminal and it is not yet taken.
  void TakeKeyboard();
  void ReleaseKeyboard();
  // Decides from the terminal's size and foreground whether to draw live;
  // draws the whole screen when so, clears what was drawn when no longer.
  void UpdateLive(bool repaint);
  // Tells the signal handlers what a second signal must restore.
  void UpdateSignalRestore();
  // Writes bytes to the screen's output; a failure ends the screen output.
  void WriteScreen(std::string_view bytes);
  static bool WriteAll(int fd, std::string_view bytes);

  HostOptions options_;
  // Standard output is a terminal that takes cursor control (TERM).
  bool can_draw_ = false;
  // A write to standard output failed: nothing more is written there.
  bool screen_gone_ = false;
  int terminal_rows_ = 0;
  termios saved_modes_{};
  std::string out_;          // escapes not yet written
  TerminalPainter painter_;  // what the terminal shows
  TerminalStyle style_;      // the glyphs and pens of this terminal

  HostDosFileSystem files_;
};

}  // namespace vacant
