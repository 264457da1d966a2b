// The platform on DOS: the screen drawn straight into the display's memory
// (host_console.cc), DOS's own files (host_files.h), DOS's time of day,
// which moves with the BIOS tick, and DOS's environment (host_clock.cc).
#pragma once

#include <array>
#include <cstdint>

#include "platform/dos/host_files.h"
#include "platform/host_base.h"

namespace vacant {

// The screen is always drawn live, in the text mode the program found (mode
// 3 set first when that was no 80-column text mode), each change copied to
// the display's memory at the next text written, file operation or wait.
// When standard output is a file, not a device, the final screen is also
// written there as 25 lines of code page 437 text with CR LF, after the run.
// Keys come from the BIOS, one at a time. Ctrl-C and Ctrl-Break make the
// next service call throw RunInterrupted (signal 2, "Ctrl-C"); tones sound on
// the PC speaker.
class HostPlatform : public HostBase<HostPlatform> {
 public:
  HostPlatform(int argc, char** argv);
  ~HostPlatform();

  // The display found as the BIOS and the display's memory tell it, once.
  DisplayProbe ProbeDisplay() override;

 private:
  friend struct HostConsole;

  // A Ctrl-C or Ctrl-Break came (the loader's INT 23h and 1Bh, or Ctrl-C
  // taken as a key): the next service call ends the run.
  static void OnBreak();

  // The cell's word for the display's memory.
  static uint16_t CellWord(const ScreenCell& cell);

  // The display's memory, flat: B800h's or, in mode 7, B000h's.
  uintptr_t video_ = 0xB8000;
  // Standard output is a file: the final screen is written there too.
  bool dump_ = false;
  // The probe found no colour display.
  bool monochrome_ = false;
  DisplayProbe probe_;
  bool probed_ = false;
  // What the display's memory holds, once the first redraw wrote it all.
  std::array<uint16_t, Screen::kRows * Screen::kColumns> shown_{};
  bool shown_valid_ = false;
  // Where the BIOS cursor stands, as last set (row and column from 1).
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  HostDosFileSystem files_;
};

}  // namespace vacant
