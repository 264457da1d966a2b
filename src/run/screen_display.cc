#include "run/screen_display.h"

#include <cstdint>
#include <string>

namespace vacant {

namespace {

constexpr char kTopLeft = '\xC9', kTopRight = '\xBB', kBottomLeft = '\xC8', kBottomRight = '\xBC',
               kHorizontal = '\xCD', kVertical = '\xBA', kLeftTee = '\xCC', kRightTee = '\xB9';

std::string FrameRow(char left, char right) { return left + std::string(77, kHorizontal) + right; }

// The clock in tenths of a second, 0 to 999.
int Tenths(Platform& host) {
  // Rounded by hand (halves away from 0, as llround): no floating-point library.
  const double tenths = host.ClockSeconds() * 10.0;
  const int64_t whole =
      tenths < 0 ? -static_cast<int64_t>(-tenths + 0.5) : static_cast<int64_t>(tenths + 0.5);
  return static_cast<int>(whole % 1000);
}

}  // namespace

void ProbeDisplay(RunState& s, int16_t& Mode, int16_t& Columns, int16_t& Rows, int16_t& VideoMemory,
                  uint16_t& DisplayFlags) {
  DisplayProbe probe = s.Host.ProbeDisplay();
  Mode = probe.Mode;
  Columns = probe.Columns;
  Rows = probe.Rows;
  if (probe.VideoMemory != 0) VideoMemory = probe.VideoMemory;
  DisplayFlags = probe.DisplayFlags;
}

void SelectColour(RunState& s) {
  int16_t mode = 0, columns = 0, rows = 0, memory = 0;
  ProbeDisplay(s, mode, columns, rows, memory, s.Screen.DisplayFlags);
  int fg = s.Screen.Foreground, bg = s.Screen.Background;
  if (s.Screen.DisplayFlags == 0) {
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
  s.Screen.Foreground = static_cast<int16_t>(fg);
  s.Screen.Background = static_cast<int16_t>(bg);
  s.Host.SetColours(fg, bg);
}

void ShowCentred(RunState& s) {
  if (s.Screen.MessageLine.size() > 76) s.Screen.MessageLine.resize(76);
  int column = 40 - static_cast<int>(s.Screen.MessageLine.size()) / 2;
  s.Host.MoveCursor(0, column);
  s.Host.WriteText(s.Screen.MessageLine);
}

void BlankRows(RunState& s) {
  const std::string blanks(77, ' ');
  for (int row = s.Screen.FirstRow; row <= s.Screen.LastRow; ++row) {
    s.Host.MoveCursor(row, 2);
    s.Host.WriteText(blanks);
  }
}

void DrawTitleFrame(RunState& s) {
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
  const std::string* titles[3] = {&s.Screen.TitleLine1, &s.Screen.TitleLine2, &s.Screen.TitleLine3};
  int separator = 0;
  for (int k = 1; k <= 3; ++k) {
    if (titles[k - 1]->empty()) continue;
    ShowOnRow(s, k + 1, *titles[k - 1]);
    separator = k + 2;
  }
  if (separator != 0) {
    s.Host.MoveCursor(separator, 1);
    s.Host.WriteText(FrameRow(kLeftTee, kRightTee));
  }
}

void TimedWait(RunState& s) {
  // Nobody to read the screen or press a key: the run goes on at once.
  if (!s.Host.ScreenHasReader()) s.Screen.WaitCount = 0;
  s.Screen.WaitCount = static_cast<int16_t>(s.Screen.WaitCount * 10);
  while (s.Screen.WaitCount >= 1) {
    const int t1 = Tenths(s.Host);
    while (Tenths(s.Host) == t1) {
    }
    --s.Screen.WaitCount;
    if (s.Host.PollKey()) s.Screen.WaitCount = 0;
  }
  s.Screen.WaitCount = 0;
}

void SoundTone(RunState& s) {
  if (s.Host.ScreenHasReader()) s.Host.PlayTone(s.Screen.ToneFrequency, 2);
}

void ShowOnRow(RunState& s, int row, std::string_view text) {
  s.Host.MoveCursor(row, 0);
  s.Screen.MessageLine.assign(text);
  ShowCentred(s);
}

void RequestColour(RunState& s, int16_t colour) {
  s.Screen.Foreground = colour;
  s.Screen.Background = screen_colour::kBackground;
  SelectColour(s);
}

}  // namespace vacant
