// The console and keyboard of the Windows host: the screen model written
// with WriteConsoleOutputW (colour attributes are PC colour numbers, glyphs
// code page 437 as UTF-16), keys read as console input events. No
// virtual-terminal sequences: not every console shows them faithfully.
#include <windows.h>

#include <algorithm>

#include "platform/cp437.h"
#include "platform/windows/host_platform.h"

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

void HostPlatform::EraseLive() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(options_.Output, &info)) return;
  const WORD attributes = static_cast<WORD>(screen_.Foreground() | (screen_.Background() << 4));
  const DWORD width = static_cast<DWORD>(info.srWindow.Right - info.srWindow.Left + 1);
  for (SHORT y = info.srWindow.Top; y <= info.srWindow.Bottom; ++y) {
    DWORD done = 0;
    const COORD start{info.srWindow.Left, y};
    FillConsoleOutputCharacterW(options_.Output, L' ', width, start, &done);
    FillConsoleOutputAttribute(options_.Output, attributes, width, start, &done);
  }
  for (auto& row : shown_)
    row.fill(ScreenCell{' ', static_cast<uint8_t>(screen_.Foreground()),
                        static_cast<uint8_t>(screen_.Background())});
}

void HostPlatform::Redraw() {
  if (!live_ || finished_ || !dirty_) return;
  dirty_ = false;
  int first = 0, last = -1;
  for (int r = 0; r < live_rows_; ++r) {
    for (int c = 0; c < Screen::kColumns; ++c) {
      if (screen_.Cell(r + 1, c + 1) == shown_[r][c]) continue;
      if (last < 0) first = r;
      last = r;
      break;
    }
  }
  below_frame_ = false;
  if (last >= 0) {
    // One rectangle from the first changed row to the last.
    CHAR_INFO cells[Screen::kRows * Screen::kColumns];
    for (int r = first; r <= last; ++r) {
      for (int c = 0; c < Screen::kColumns; ++c) {
        const ScreenCell& cell = screen_.Cell(r + 1, c + 1);
        CHAR_INFO& out = cells[(r - first) * Screen::kColumns + c];
        out.Char.UnicodeChar = static_cast<WCHAR>(Cp437ToUnicode(cell.Char));
        out.Attributes = static_cast<WORD>(cell.Foreground | (cell.Background << 4));
        shown_[r][c] = cell;
      }
    }
    SMALL_RECT region{origin_left_, static_cast<SHORT>(origin_top_ + first),
                      static_cast<SHORT>(origin_left_ + Screen::kColumns - 1),
                      static_cast<SHORT>(origin_top_ + last)};
    WriteConsoleOutputW(options_.Output, cells,
                        COORD{Screen::kColumns, static_cast<SHORT>(last - first + 1)}, COORD{0, 0},
                        &region);
  }
  // A cursor on row 25 of a 24-row window waits on the last drawn row.
  const int cursor_row = std::min(screen_.CursorRow(), live_rows_);
  SetConsoleCursorPosition(options_.Output,
                           COORD{static_cast<SHORT>(origin_left_ + screen_.CursorColumn() - 1),
                                 static_cast<SHORT>(origin_top_ + cursor_row - 1)});
}

bool HostPlatform::TakeKey() {
  bool key = false;
  // Take every waiting event: focus, mouse and key releases are no keys.
  while (WaitForSingleObject(options_.Input, 0) == WAIT_OBJECT_0) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(options_.Input, &waiting) || waiting == 0) break;
    INPUT_RECORD records[32];
    DWORD got = 0;
    if (!ReadConsoleInputW(options_.Input, records, 32, &got) || got == 0) break;
    for (DWORD k = 0; k < got; ++k) {
      const INPUT_RECORD& record = records[k];
      if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
          !IsModifier(record.Event.KeyEvent.wVirtualKeyCode))
        key = true;
    }
  }
  return key;
}

void HostPlatform::RingBell() {
  Flush();  // the bell belongs after what was drawn before it
  DWORD written = 0;
  WriteConsoleW(options_.Output, L"\a", 1, &written, nullptr);
}

bool HostPlatform::SoundTone(int hertz, double seconds) {
  Flush();
  // Beep waits for the tone to end; 660 Hz for 2 ticks is about 110 ms.
  return Beep(static_cast<DWORD>(hertz), static_cast<DWORD>(seconds * 1000 + 0.5)) != 0;
}

}  // namespace vacant
