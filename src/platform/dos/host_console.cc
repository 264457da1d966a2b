// The console and keyboard of DOS: the screen model copied into the
// display's memory, the cursor and the keys through the BIOS, the tones on
// the PC speaker through the timer's channel 2.
#include "platform/dos/host_calls.h"
#include "platform/dos/host_platform.h"

namespace vacant {

using dos_call::Bios;
using dos_call::Low;

namespace {

volatile bool break_pending = false;

// Bytes to a DOS handle, each bare LF written as CR LF, as DOS's text is.
void WriteDosText(int handle, std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() + 32);
  for (size_t k = 0; k < bytes.size(); ++k) {
    if (bytes[k] == '\n' && (k == 0 || bytes[k - 1] != '\r')) text += '\r';
    text += bytes[k];
  }
  dos::WriteHandle(handle, text.data(), text.size());
}

// Waits for that many BIOS ticks to begin.
void WaitTicks(uint32_t ticks) {
  for (uint32_t k = 0; k < ticks; ++k) {
    const uint32_t start = dos_call::BiosTicks();
    while (dos_call::BiosTicks() == start) {
    }
  }
}

}  // namespace

void HostPlatform::OnBreak() {
  break_pending = true;
  signal_flag::Raise();
}

int HostConsole::TakeSignal(HostPlatform&) { return break_pending ? 2 : 0; }

uint16_t HostPlatform::CellWord(const ScreenCell& cell) {
  return static_cast<uint16_t>(cell.Char | (cell.Foreground & 15) << 8 |
                               (cell.Background & 7) << 12);
}

void HostConsole::Redraw(HostPlatform& host) {
  if (!host.live_ || !host.dirty_) return;
  // Only the cells that changed: a write to the display's memory is dear
  // (DOSBox traps every one), a status line changes a few dozen.
  volatile uint16_t* cells = Low<uint16_t>(host.video_);
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      const size_t at = static_cast<size_t>((row - 1) * Screen::kColumns + column - 1);
      const uint16_t word = HostPlatform::CellWord(host.screen_.Cell(row, column));
      if (host.shown_valid_ && host.shown_[at] == word) continue;
      cells[at] = word;
      host.shown_[at] = word;
    }
  }
  host.shown_valid_ = true;
  const int row = host.screen_.CursorRow(), column = host.screen_.CursorColumn();
  if (row != host.cursor_row_ || column != host.cursor_column_) {
    Bios(0x10, 0x0200, 0, 0, static_cast<uint32_t>((row - 1) << 8 | (column - 1)));
    host.cursor_row_ = row;
    host.cursor_column_ = column;
  }
  host.below_frame_ = false;
  host.dirty_ = false;
}

// The display's memory shows every change at once.
void HostConsole::Flush(HostPlatform& host) {
  if (!host.finished_) Redraw(host);
}

// The screen moves up a row in DOS's own colours, and the cursor stands at
// column 1 of the bottom row, which is blank, for what DOS writes next.
void HostConsole::MoveBelowFrame(HostPlatform& host) {
  Bios(0x10, 0x0601, 0x0700, 0, (Screen::kRows - 1) << 8 | (Screen::kColumns - 1));
  Bios(0x10, 0x0200, 0, 0, (Screen::kRows - 1) << 8);
  host.cursor_row_ = Screen::kRows;
  host.cursor_column_ = 1;
  host.below_frame_ = true;
}

// Redraw copies the whole cleared screen.
void HostConsole::EraseLive(HostPlatform&) {}

void HostConsole::DumpScreen(HostPlatform& host) {
  if (!host.dump_) return;
  const std::string text = host.screen_.RenderCp437();
  dos::WriteHandle(1, text.data(), text.size());
  host.dump_ = false;
}

// The screen is always drawn, so the final one goes to a file as well.
void HostConsole::ReleaseConsole(HostPlatform& host) {
  if (!host.information_only_) DumpScreen(host);
}

bool HostConsole::TakeKey(HostPlatform&) {
  const dos::Registers waiting = Bios(0x16, 0x0100);
  if (waiting.Flags & 0x40) return false;  // ZF: no key
  // Ctrl-C as a key (DOS sees it only in its own calls) stops the run, as
  // it does in DOS's calls, on the hosts and during the waits there.
  if ((Bios(0x16, 0x0000).Eax & 0xFF) == 0x03) HostPlatform::OnBreak();
  return true;
}

void HostConsole::RingBell(HostPlatform& host) {
  Flush(host);
  Bios(0x10, 0x0E07);
}

bool HostConsole::SoundTone(HostPlatform& host, int hertz, double seconds) {
  Flush(host);
  if (hertz < 19) hertz = 19;  // the divisor's 16 bits
  const auto divisor = static_cast<uint16_t>(1193180 / hertz);
  dos_call::OutPort(0x43, 0xB6);
  dos_call::OutPort(0x42, static_cast<uint8_t>(divisor & 0xFF));
  dos_call::OutPort(0x42, static_cast<uint8_t>(divisor >> 8));
  const uint8_t gate = dos_call::InPort(0x61);
  dos_call::OutPort(0x61, gate | 3);
  WaitTicks(static_cast<uint32_t>(seconds * 18.2 + 0.5));
  dos_call::OutPort(0x61, gate & 0xFC);
  return true;
}

void HostConsole::WriteToOutput(HostPlatform&, std::string_view bytes) { WriteDosText(1, bytes); }

void HostConsole::WriteToError(HostPlatform&, std::string_view bytes) { WriteDosText(2, bytes); }

// DOS shows code page 437 as it is.
std::string HostConsole::ForTerminal(HostPlatform&, std::string_view line) {
  return std::string(line);
}

}  // namespace vacant
