/*
 * Draws the text screen through the host and paces it with waits and tones. The helpers take their
 * inputs from ScreenState and some change them: ShowCentred may shorten MessageLine, SelectColour
 * stores the mapped colours, and TimedWait counts WaitCount down to 0. Rows and columns count from
 * 1, and a 0 given to MoveCursor keeps that coordinate. ShowOnRow and ShowCentred rely on this
 * together: the first sets the row, the second the column.
 */
#include "run/screen_display.h"

#include <cstdint>
#include <string>

namespace vacant {

namespace {

constexpr char kTopLeft = '\xC9', kTopRight = '\xBB', kBottomLeft = '\xC8', kBottomRight = '\xBC',
               kHorizontal = '\xCD', kVertical = '\xBA', kLeftTee = '\xCC', kRightTee = '\xB9';

// One end, 77 horizontals and the other end make 79 characters, which fill columns 1 to 79.
std::string FrameRow(char left, char right) { return left + std::string(77, kHorizontal) + right; }

// The clock in tenths of a second, 0 to 999.
int Tenths(Platform& host) {
  // Rounded by hand (halves away from 0, as llround): no floating-point library.
  const double tenths = host.ClockSeconds() * 10.0;
  const int64_t whole =
      tenths < 0 ? -static_cast<int64_t>(-tenths + 0.5) : static_cast<int64_t>(tenths + 0.5);
  // The count starts again every 100 seconds, which is enough for TimedWait: it looks only for a
  // change.
  return static_cast<int>(whole % 1000);
}

}  // namespace

void ProbeDisplay(ScreenState& s, int16_t& Mode, int16_t& Columns, int16_t& Rows,
                  int16_t& VideoMemory, uint16_t& DisplayFlags) {
  DisplayProbe probe = s.Host.ProbeDisplay();
  Mode = probe.Mode;
  Columns = probe.Columns;
  Rows = probe.Rows;
  // A probed value of 0 leaves the caller's VideoMemory as it was, unlike the other outputs.
  if (probe.VideoMemory != 0) VideoMemory = probe.VideoMemory;
  DisplayFlags = probe.DisplayFlags;
}

void SelectColour(ScreenState& s) {
  int16_t mode = 0, columns = 0, rows = 0, memory = 0;
  ProbeDisplay(s, mode, columns, rows, memory, s.DisplayFlags);
  int fg = s.Foreground, bg = s.Background;
  // With DisplayFlags 0 the foreground becomes 7 or 15, so kDone (11) turns into 15. Otherwise
  // kActive becomes 14, kNormal becomes 11 like kDone, and background 0 becomes 1.
  if (s.DisplayFlags == 0) {
    fg = fg <= 7 ? 7 : 15;
    if (bg < 7) {
      bg = 0;
    } else if (bg == 7) {
      fg = 0;  // reverse video
    }
  } else {
    if (fg == 15) {
      fg = 14;
    } else if (fg == 7) {
      fg = 11;
    }
    if (bg == 0) bg = 1;
  }
  s.Foreground = static_cast<int16_t>(fg);
  s.Background = static_cast<int16_t>(bg);
  s.Host.SetColours(fg, bg);
}

void ShowCentred(ScreenState& s) {
  if (s.MessageLine.size() > 76) s.MessageLine.resize(76);
  // 76 characters start at column 2 and end at 77, inside the frame; 5 start at 38 and end at 42.
  int column = 40 - static_cast<int>(s.MessageLine.size()) / 2;
  s.Host.MoveCursor(0, column);
  s.Host.WriteText(s.MessageLine);
}

void BlankRows(ScreenState& s) {
  // 77 blanks from column 2 stop short of the frame's right side in column 79.
  const std::string blanks(77, ' ');
  for (int row = s.FirstRow; row <= s.LastRow; ++row) {
    s.Host.MoveCursor(row, 2);
    s.Host.WriteText(blanks);
  }
}

void DrawTitleFrame(ScreenState& s) {
  RequestColour(s, screen_colour::kNormal);
  s.Host.ClearScreen();
  s.Host.MoveCursor(1, 1);
  s.Host.WriteText(FrameRow(kTopLeft, kTopRight));
  s.Host.MoveCursor(25, 1);
  s.Host.WriteText(FrameRow(kBottomLeft, kBottomRight));
  for (int row = 2; row <= 24; ++row) {
    s.Host.MoveCursor(row, 1);
    s.Host.WriteText(std::string_view(&kVertical, 1));
    s.Host.MoveCursor(row, 79);
    s.Host.WriteText(std::string_view(&kVertical, 1));
  }
  const std::string* titles[3] = {&s.TitleLine1, &s.TitleLine2, &s.TitleLine3};
  int separator = 0;
  for (int k = 1; k <= 3; ++k) {
    if (titles[k - 1]->empty()) continue;
    ShowOnRow(s, k + 1, *titles[k - 1]);
    // The separator goes under the last title that is not empty: with titles 1 and 3 set, they
    // stand on rows 2 and 4, row 3 stays blank and the separator is on row 5.
    separator = k + 2;
  }
  if (separator != 0) {
    s.Host.MoveCursor(separator, 1);
    s.Host.WriteText(FrameRow(kLeftTee, kRightTee));
  }
}

void TimedWait(ScreenState& s) {
  // Nobody to read the screen or press a key: the run goes on at once.
  if (!s.Host.ScreenHasReader()) s.WaitCount = 0;
  // From seconds to tenths: 15 becomes 150. The product must fit int16_t, so 3276 seconds is the
  // longest wait.
  s.WaitCount = static_cast<int16_t>(s.WaitCount * 10);
  while (s.WaitCount >= 1) {
    // Spins until the tenth differs from t1. Testing for a difference, not for a larger value,
    // also works when the clock goes from 999 to 0.
    const int t1 = Tenths(s.Host);
    while (Tenths(s.Host) == t1) {
    }
    --s.WaitCount;
    // Keys are polled once for each tenth; setting the count to 0 ends the loop at its next test.
    if (s.Host.PollKey()) s.WaitCount = 0;
  }
  s.WaitCount = 0;
}

void SoundTone(ScreenState& s) {
  if (s.Host.ScreenHasReader()) s.Host.PlayTone(s.ToneFrequency, 2);
}

void ShowOnRow(ScreenState& s, int row, std::string_view text) {
  s.Host.MoveCursor(row, 0);
  s.MessageLine.assign(text);
  ShowCentred(s);
}

void RequestColour(ScreenState& s, int16_t colour) {
  s.Foreground = colour;
  s.Background = screen_colour::kBackground;
  SelectColour(s);
}

}  // namespace vacant
