// The platform on a POSIX host: a terminal for the console (host_console.cc),
// the host's files seen through DOS paths (host_files.h), the host's clock
// (host_clock.cc) and signals (host_signals.h), and its environment.
#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/far_pool.h"
#include "platform/platform.h"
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
class HostPlatform : public Platform {
 public:
  HostPlatform(int argc, char** argv, HostOptions options = {});
  ~HostPlatform() override;
  HostPlatform(const HostPlatform&) = delete;
  HostPlatform& operator=(const HostPlatform&) = delete;

  // Writes out what is pending, leaves the cursor at column 1 below the
  // drawn rows in the terminal's own colours, restores the terminal modes and
  // signal handlers, and dumps the screen when it is not drawn live. Only the
  // first call does anything; it never throws.
  void Finish();
  bool DrawsLive() const { return live_; }
  // The live screen is a reader's.
  bool ScreenHasReader() override { return live_; }

  void MoveCursor(int row, int column) override;
  void SetColours(int foreground, int background) override;
  void ClearScreen() override;
  void WriteText(std::string_view text) override;
  void WriteLine(std::string_view text) override;
  // Mode 3, 80x25, 256 KiB; DisplayFlags 0 when NO_COLOR is set or TERM is
  // unset or "dumb", else 0x81.
  DisplayProbe ProbeDisplay() override;
  bool PollKey() override;
  // The bell on a terminal, then a pause of the tone's length.
  void PlayTone(int hertz, int ticks) override;
  // Waits for the next hundredth of a second first, so a loop that polls the
  // clock sleeps instead of spinning.
  double ClockSeconds() override;
  std::string DateText() override;
  std::string CommandLineText() override;
  std::optional<std::string> EnvironmentValue(std::string_view name) override;

  // Giving back more than the pool holds changes nothing (the caller sees
  // the size it did not expect); growing takes at most the free DOS memory.
  int32_t ResizeFarPool(int32_t delta_bytes) override;
  // Blocks come out of the free DOS memory that the pool gave back; they are
  // zeroed.
  uint8_t* AllocateParagraphs(uint32_t paragraphs, uint32_t& largest) override;
  bool FreeParagraphs(uint8_t* block) override;
  int64_t FreeDosMemory() const { return pool_.FreeDosMemory(); }

  DosFileSystem& Files() override;
  void ReportUntrappedFailure(const RuntimeFailure& failure) override;
  void WriteErrorLine(std::string_view line) override;
  // Finish then neither draws nor dumps the screen.
  void WriteInformation(std::string_view text) override;

 private:
  // Acts on the job-control and resize signals that came, then throws
  // RunInterrupted when an interrupting signal has arrived.
  void CheckSignal();
  // Gives the terminal back, stops, and takes it again when continued.
  void Suspend();
  // Takes the keyboard (no echo, keys without Enter) when standard input is
  // the foreground's terminal and it is not yet taken.
  void TakeKeyboard();
  void ReleaseKeyboard();
  // Decides from the terminal's size and foreground whether to draw live;
  // draws the whole screen when so, clears what was drawn when no longer.
  void UpdateLive(bool repaint);
  // Appends the terminal's own colours and the cursor's move below the
  // drawn rows.
  void MoveBelowFrame();
  // Tells the signal handlers what a second signal must restore.
  void UpdateSignalRestore();
  // Appends the escapes that bring the terminal up to the screen.
  void Redraw();
  // Writes out what the terminal does not yet show.
  void Flush();
  // Writes bytes to the screen's output; a failure ends the screen output.
  void WriteScreen(std::string_view bytes);
  static bool WriteAll(int fd, std::string_view bytes);

  HostOptions options_;
  std::string command_line_;
  // Standard output is a terminal that takes cursor control (TERM).
  bool can_draw_ = false;
  bool live_ = false;
  // A write to standard output failed: nothing more is written there.
  bool screen_gone_ = false;
  int terminal_rows_ = 0;
  // The cursor stands below the drawn rows and nothing was drawn since.
  bool below_frame_ = false;
  bool keyboard_ = false;
  bool finished_ = false;
  bool information_only_ = false;
  termios saved_modes_{};
  std::string out_;          // escapes not yet written
  TerminalPainter painter_;  // what the terminal shows
  TerminalStyle style_;      // the glyphs and pens of this terminal
  bool dirty_ = false;

  FarMemoryPool pool_;
  HostDosFileSystem files_;
};

}  // namespace vacant
