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

#include "platform/far_pool.h"
#include "platform/platform.h"
#include "platform/windows/host_files.h"

namespace vacant {

// Win32 handles; nullptr takes the process's standard handle.
struct HostOptions {
  void* Input = nullptr;
  void* Output = nullptr;
  void* Error = nullptr;
  int32_t FarPoolBytes = kFarPoolBytes;
};

// The console is drawn live when standard output is a console whose window
// holds at least 80x24 cells (on 24 rows without row 25), at the window's top
// left; otherwise nothing is shown while the program runs and Finish writes
// the final screen as 25 lines (UTF-8 bytes when the output is no console).
// Every change reaches the console at the next text written, file operation
// or wait. Ctrl-C and Ctrl-Break make the next service call throw
// RunInterrupted; a second one while the first is pending restores the
// console and ends the process at once with 130. Only one HostPlatform may
// exist at a time, since the control handler is the process's.
class HostPlatform : public Platform {
 public:
  HostPlatform(int argc, char** argv, HostOptions options = {});
  ~HostPlatform() override;
  HostPlatform(const HostPlatform&) = delete;
  HostPlatform& operator=(const HostPlatform&) = delete;

  // Draws what is pending, leaves the cursor at column 1 below the drawn
  // rows in the console's own colours, restores the console's modes, takes
  // the control handler away, and dumps the screen when it was not drawn
  // live. Only the first call does anything; it never throws.
  void Finish();
  bool DrawsLive() const { return live_; }
  // The live screen is a reader's.
  bool ScreenHasReader() override { return live_; }

  void MoveCursor(int row, int column) override;
  void SetColours(int foreground, int background) override;
  void ClearScreen() override;
  void WriteText(std::string_view text) override;
  void WriteLine(std::string_view text) override;
  // Mode 3, 80x25, 256 KiB; DisplayFlags 0 when NO_COLOR is set, else 0x81.
  DisplayProbe ProbeDisplay() override;
  // Only a console has keys: on a file or NUL the input handle is always
  // signalled, so nothing counts there.
  bool PollKey() override;
  // The bell on a live console, then a pause of the tone's length; nothing
  // when the screen is not live.
  void PlayTone(int hertz, int ticks) override;
  // Waits for the next hundredth of a second first, so a loop that polls the
  // clock sleeps instead of spinning.
  double ClockSeconds() override;
  std::string DateText() override;
  std::string CommandLineText() override;
  // The value as code page 437 bytes.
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
  // Throws RunInterrupted when Ctrl-C or Ctrl-Break has arrived.
  void CheckSignal() const;
  // Writes the rows that differ from what the console shows, and the cursor.
  void Flush();
  // Puts the cursor at column 1 of the row below the drawn ones, in the
  // console's own colours; a window without such a row scrolls up by one.
  void MoveBelowFrame();
  void WriteAll(void* handle, std::string_view bytes) const;
  // The final screen as 25 lines: UTF-8 bytes on a file or pipe, characters
  // on a console.
  void WriteDump() const;

  HostOptions options_;
  std::string command_line_;
  bool live_ = false;
  // Rows of the screen drawn live: 25, or 24 in a window of 24 rows.
  int live_rows_ = Screen::kRows;
  bool keyboard_ = false;
  bool finished_ = false;
  bool information_only_ = false;
  // The cursor stands below the drawn rows and nothing was drawn since.
  bool below_frame_ = false;
  uint32_t saved_input_mode_ = 0;
  uint16_t saved_attributes_ = 7;
  // The console cell of row 1, column 1.
  int16_t origin_left_ = 0;
  int16_t origin_top_ = 0;
  std::array<std::array<ScreenCell, Screen::kColumns>, Screen::kRows> shown_{};
  bool dirty_ = false;

  FarMemoryPool pool_;
  HostDosFileSystem files_;
};

}  // namespace vacant
