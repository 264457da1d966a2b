// The platform on a POSIX host: a terminal for the console (host_console.cc),
// the host's files seen through DOS paths (host_files.h), the host's clock
// (host_clock.cc) and signals (host_signals.h), and its environment.
#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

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

// The console is drawn live on a terminal of at least 80x25; otherwise
// nothing is shown while the program runs and Finish writes the final screen
// as 25 lines of UTF-8. SIGINT, SIGTERM and SIGHUP make the next service call
// throw RunInterrupted; a second one while the first is pending restores the
// terminal and ends the process at once with 128 + the signal. Only one
// HostPlatform may exist at a time, since the signal handlers are the
// process's.
class HostPlatform : public Platform {
 public:
  HostPlatform(int argc, char** argv, HostOptions options = {});
  ~HostPlatform() override;
  HostPlatform(const HostPlatform&) = delete;
  HostPlatform& operator=(const HostPlatform&) = delete;

  // Writes out what is pending, restores colours, terminal modes and signal
  // handlers, and dumps the screen when it was not drawn live. Only the
  // first call does anything; it never throws.
  void Finish();
  bool DrawsLive() const { return live_; }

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
  int64_t FreeDosMemory() const { return free_dos_bytes_; }

  DosFileSystem& Files() override;
  void ReportUntrappedFailure(const RuntimeFailure& failure) override;
  void WriteErrorLine(std::string_view line) override;
  // Finish then neither draws nor dumps the screen.
  void WriteInformation(std::string_view text) override;

 private:
  // Throws RunInterrupted when a signal has arrived.
  void CheckSignal() const;
  // Appends the escapes that bring the terminal up to the screen.
  void Redraw();
  void Flush();
  void WriteAll(int fd, std::string_view bytes) const;

  HostOptions options_;
  std::string command_line_;
  bool live_ = false;
  bool keyboard_ = false;
  bool finished_ = false;
  bool information_only_ = false;
  termios saved_modes_{};
  std::string out_;          // escapes not yet written
  TerminalPainter painter_;  // what the terminal shows
  bool dirty_ = false;

  int32_t pool_bytes_;
  int64_t free_dos_bytes_ = 0;
  std::map<uint8_t*, int64_t> blocks_;
  HostDosFileSystem files_;
};

}  // namespace vacant
