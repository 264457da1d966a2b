// The console and keyboard of the Windows host: the screen model written
// with WriteConsoleOutputW (colour attributes are PC colour numbers, glyphs
// code page 437 as UTF-16), keys read as console input events. No
// virtual-terminal sequences: not every console shows them faithfully.
#include <windows.h>

#include <algorithm>

#include "platform/cp437.h"
#include "platform/windows/host_platform.h"
#include "platform/windows/host_signals.h"
#include "platform/windows/host_text.h"

namespace vacant {

namespace {

bool IsModifier(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The whole window, as a terminal's erase does, also beyond column 80.
void HostConsole::EraseLive(HostPlatform& host) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(host.options_.Output, &info)) return;
  const WORD attributes =
      static_cast<WORD>(host.screen_.Foreground() | (host.screen_.Background() << 4));
  const DWORD width = static_cast<DWORD>(info.srWindow.Right - info.srWindow.Left + 1);
  for (SHORT y = info.srWindow.Top; y <= info.srWindow.Bottom; ++y) {
    DWORD done = 0;
    const COORD start{info.srWindow.Left, y};
    FillConsoleOutputCharacterW(host.options_.Output, L' ', width, start, &done);
    FillConsoleOutputAttribute(host.options_.Output, attributes, width, start, &done);
  }
  for (auto& row : host.shown_)
    row.fill(ScreenCell{' ', static_cast<uint8_t>(host.screen_.Foreground()),
                        static_cast<uint8_t>(host.screen_.Background())});
}

// Writes the rows that differ from what the console shows, and the cursor.
void HostConsole::Redraw(HostPlatform& host) {
  if (!host.live_ || host.finished_ || !host.dirty_) return;
  host.dirty_ = false;
  int first = 0, last = -1;
  for (int r = 0; r < host.live_rows_; ++r) {
    for (int c = 0; c < Screen::kColumns; ++c) {
      if (host.screen_.Cell(r + 1, c + 1) == host.shown_[r][c]) continue;
      if (last < 0) first = r;
      last = r;
      break;
    }
  }
  host.below_frame_ = false;
  if (last >= 0) {
    // One rectangle from the first changed row to the last.
    CHAR_INFO cells[Screen::kRows * Screen::kColumns];
    for (int r = first; r <= last; ++r) {
      for (int c = 0; c < Screen::kColumns; ++c) {
        const ScreenCell& cell = host.screen_.Cell(r + 1, c + 1);
        CHAR_INFO& out = cells[(r - first) * Screen::kColumns + c];
        out.Char.UnicodeChar = static_cast<WCHAR>(Cp437ToUnicode(cell.Char));
        out.Attributes = static_cast<WORD>(cell.Foreground | (cell.Background << 4));
        host.shown_[r][c] = cell;
      }
    }
    SMALL_RECT region{host.origin_left_, static_cast<SHORT>(host.origin_top_ + first),
                      static_cast<SHORT>(host.origin_left_ + Screen::kColumns - 1),
                      static_cast<SHORT>(host.origin_top_ + last)};
    WriteConsoleOutputW(host.options_.Output, cells,
                        COORD{Screen::kColumns, static_cast<SHORT>(last - first + 1)}, COORD{0, 0},
                        &region);
  }
  // A cursor on row 25 of a 24-row window waits on the last drawn row.
  const int cursor_row = std::min(host.screen_.CursorRow(), host.live_rows_);
  SetConsoleCursorPosition(
      host.options_.Output,
      COORD{static_cast<SHORT>(host.origin_left_ + host.screen_.CursorColumn() - 1),
            static_cast<SHORT>(host.origin_top_ + cursor_row - 1)});
}

// Only a console has keys: on a file or NUL the input handle is always
// signalled, so nothing counts there.
bool HostConsole::TakeKey(HostPlatform& host) {
  bool key = false;
  // Take every waiting event: focus, mouse and key releases are no keys.
  while (WaitForSingleObject(host.options_.Input, 0) == WAIT_OBJECT_0) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(host.options_.Input, &waiting) || waiting == 0) break;
    INPUT_RECORD records[32];
    DWORD got = 0;
    if (!ReadConsoleInputW(host.options_.Input, records, 32, &got) || got == 0) break;
    for (DWORD k = 0; k < got; ++k) {
      const INPUT_RECORD& record = records[k];
      if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
          !IsModifier(record.Event.KeyEvent.wVirtualKeyCode))
        key = true;
    }
  }
  return key;
}

void HostConsole::RingBell(HostPlatform& host) {
  HostConsole::Flush(host);  // the bell belongs after what was drawn before it
  DWORD written = 0;
  WriteConsoleW(host.options_.Output, L"\a", 1, &written, nullptr);
}

// The console's own tone (Beep), the pitch and length asked for.
bool HostConsole::SoundTone(HostPlatform& host, int hertz, double seconds) {
  HostConsole::Flush(host);
  // Beep waits for the tone to end; 660 Hz for 2 ticks is about 110 ms.
  return Beep(static_cast<DWORD>(hertz), static_cast<DWORD>(seconds * 1000 + 0.5)) != 0;
}

// Nothing waits to be written: Redraw writes at once.
void HostConsole::Flush(HostPlatform& host) { Redraw(host); }

// Windows has no TERM: the colours unless NO_COLOR asks for none.
bool HostConsole::Monochrome(HostPlatform& host) {
  return host.EnvironmentValue("NO_COLOR").has_value();
}

// UTF-8 text as Windows console tools write it (host_text.h).
void HostConsole::WriteToOutput(HostPlatform& host, std::string_view bytes) {
  WriteConsoleText(host.options_.Output, bytes);
}

void HostConsole::WriteToError(HostPlatform& host, std::string_view bytes) {
  WriteConsoleText(host.options_.Error, bytes);
}

// The lines are written as they stand.
std::string HostConsole::ForTerminal(HostPlatform&, std::string_view line) {
  return std::string(line);
}

DosFileSystem& HostConsole::HostFiles(HostPlatform& host) { return host.files_; }

// Ctrl-C and Ctrl-Break are the only signals.
int HostConsole::TakeSignal(HostPlatform&) { return PendingSignal(); }

}  // namespace vacant
