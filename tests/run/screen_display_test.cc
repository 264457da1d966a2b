/*
 * Drives the screen functions against a FakePlatform and checks what they leave behind. A function
 * here takes its input from fields of RunState's Screen rather than from arguments, so each case
 * sets those fields, makes the call, then reads the result from the same fields and from the
 * fake's display, clock, keys or tones. Time is the fake's own Clock, so waits are measured on it
 * and not in real time.
 */
#include "run/screen_display.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace vacant {
namespace {

struct Screenful {
  FakePlatform host;
  // Built on host, so host must stay declared above it: members are initialised in that order.
  RunState s{host};
};

struct ColourCase {
  uint16_t flags;
  int16_t fg, bg, want_fg, want_bg;
};

TEST(SelectColour, MapsThroughTheSchemeTheDisplaySelects) {
  // With flags 0x81 or 0x02, 7 on 0 becomes 11 on 1, but 3 on 4 passes unchanged. With flags 0 the
  // same call gives 15 on 0 for 11 on 0, 7 on 0 for 2 on 3, and 0 on 7 for 9 on 7.
  const ColourCase cases[] = {
      {0x81, 7, 0, 11, 1}, {0x81, 15, 0, 14, 1}, {0x81, 11, 0, 11, 1}, {0x02, 7, 0, 11, 1},
      {0x81, 3, 4, 3, 4},  {0, 7, 0, 7, 0},      {0, 15, 0, 15, 0},    {0, 11, 0, 15, 0},
      {0, 2, 3, 7, 0},     {0, 9, 7, 0, 7},
  };
  for (const ColourCase& c : cases) {
    Screenful x;
    x.host.Flags = c.flags;
    x.s.Screen.Foreground = c.fg;
    x.s.Screen.Background = c.bg;
    SelectColour(x.s.Screen);
    EXPECT_EQ(x.s.Screen.Foreground, c.want_fg) << c.flags << " " << c.fg << "/" << c.bg;
    EXPECT_EQ(x.s.Screen.Background, c.want_bg) << c.flags << " " << c.fg << "/" << c.bg;
    EXPECT_EQ(x.host.Display().Foreground(), c.want_fg);
    EXPECT_EQ(x.host.Display().Background(), c.want_bg);
  }
}

TEST(ShowCentred, CentresAndCutsInPlace) {
  // The start column is 40 less half the length, rounded down, after the cut to 76: 17 gives 40 -
  // 8 = 32, and 80 is cut to 76 and gives 40 - 38 = 2.
  const std::pair<size_t, int> cases[] = {{17, 32}, {76, 2}, {0, 40}, {80, 2}, {1, 40}};
  for (auto [length, column] : cases) {
    Screenful x;
    // Column 70 must not matter: the row is kept, the column is worked out afresh.
    x.host.MoveCursor(5, 70);
    x.s.Screen.MessageLine = std::string(length, 'x');
    ShowCentred(x.s.Screen);
    EXPECT_EQ(x.s.Screen.MessageLine.size(), std::min<size_t>(length, 76)) << length;
    EXPECT_EQ(x.host.Display().CursorRow(), 5);
    EXPECT_EQ(x.host.Display().CursorColumn(),
              column + static_cast<int>(x.s.Screen.MessageLine.size()));
    if (length > 0) {
      EXPECT_EQ(x.host.Display().Cell(5, column).Char, 'x') << length;
    }
  }
}

TEST(DrawTitleFrame, OnlyTheFirstTitleGivesTheSeparatorOnRowThree) {
  Screenful x;
  x.s.Screen.TitleLine1 = "ONE";
  DrawTitleFrame(x.s.Screen);
  const Screen& screen = x.host.Display();
  EXPECT_EQ(screen.Text(2, 39, 41), "ONE");
  EXPECT_EQ(screen.Cell(3, 1).Char, 0xCC);
  EXPECT_EQ(screen.Cell(3, 79).Char, 0xB9);
  EXPECT_EQ(screen.Text(4, 2, 78), std::string(77, ' '));
  EXPECT_EQ(screen.Cell(4, 1).Char, 0xBA);
  EXPECT_EQ(screen.Cell(25, 1).Char, 0xC8);
  EXPECT_EQ(screen.Cell(25, 79).Char, 0xBC);
  EXPECT_EQ(screen.Cell(1, 80).Char, ' ');       // column 80 is never written
  EXPECT_EQ(screen.Cell(13, 40).Background, 1);  // the clear took the scheme's background
}

TEST(DrawTitleFrame, NoTitlesNoSeparator) {
  Screenful x;
  DrawTitleFrame(x.s.Screen);
  // Row 3 is included, where a first title would have put 0xCC.
  for (int row = 2; row <= 24; ++row) EXPECT_EQ(x.host.Display().Cell(row, 1).Char, 0xBA);
}

TEST(BlankRows, ClearsColumnsTwoToSeventyEightOnly) {
  Screenful x;
  DrawTitleFrame(x.s.Screen);
  x.host.MoveCursor(22, 2);
  // Fills all 77 columns from 2 to 78, so a clear that stops short shows.
  x.host.WriteText(std::string(77, 'z'));
  x.host.MoveCursor(21, 2);
  x.host.WriteText("keep");
  x.s.Screen.FirstRow = 22;
  x.s.Screen.LastRow = 23;
  BlankRows(x.s.Screen);
  EXPECT_EQ(x.host.Display().Text(22, 2, 78), std::string(77, ' '));
  EXPECT_EQ(x.host.Display().Cell(22, 1).Char, 0xBA);
  EXPECT_EQ(x.host.Display().Cell(22, 79).Char, 0xBA);
  EXPECT_EQ(x.host.Display().Text(21, 2, 5), "keep");
  x.s.Screen.FirstRow = 23;
  x.s.Screen.LastRow = 22;
  BlankRows(x.s.Screen);  // nothing when first > last
  EXPECT_EQ(x.host.Display().Text(21, 2, 5), "keep");
}

TEST(TimedWait, CountsTenthsOnTheClockAndEndsAtAKey) {
  {
    Screenful x;
    x.s.Screen.WaitCount = 0;
    TimedWait(x.s.Screen);
    EXPECT_EQ(x.host.ClockReadings, 0);
  }
  {
    Screenful x;
    const double start = x.host.Clock;
    x.s.Screen.WaitCount = 15;
    TimedWait(x.s.Screen);
    // The margin of 0.15 leaves room for overshooting by one tenth.
    EXPECT_NEAR(x.host.Clock - start, 15.0, 0.15);
    EXPECT_EQ(x.s.Screen.WaitCount, 0);
  }
  {
    Screenful x;
    const double start = x.host.Clock;
    // The time on the clock at which the key arrives.
    x.host.KeyPresses = {start + 3.0};
    x.s.Screen.WaitCount = 15;
    TimedWait(x.s.Screen);
    EXPECT_NEAR(x.host.Clock - start, 3.0, 0.15);
    EXPECT_EQ(x.host.KeysTaken, 1);
    EXPECT_TRUE(x.host.KeyPresses.empty());
  }
  {
    Screenful x;  // a key already waiting ends the wait after the first tenth
    x.host.KeyPresses = {0.0};
    const double start = x.host.Clock;
    x.s.Screen.WaitCount = 15;
    TimedWait(x.s.Screen);
    EXPECT_LT(x.host.Clock - start, 0.15);
  }
}

TEST(TimedWait, WaitsAndTonesOnlyForAReader) {
  for (const bool reader : {true, false}) {
    Screenful x;
    x.host.HasReader = reader;
    const double start = x.host.Clock;
    x.s.Screen.WaitCount = 15;
    TimedWait(x.s.Screen);
    // The count drops to zero even without a reader, though the clock is never read.
    EXPECT_EQ(x.s.Screen.WaitCount, 0);
    x.s.Screen.ToneFrequency = 660;
    SoundTone(x.s.Screen);
    EXPECT_EQ(x.host.Clock - start > 14.0, reader) << reader;
    EXPECT_EQ(x.host.Tones.size(), reader ? 1u : 0u) << reader;
    if (!reader) {
      EXPECT_EQ(x.host.ClockReadings, 0);
    }
  }
}

TEST(TimedWait, CrossingMidnightStillEnds) {
  Screenful x;
  // The clock restarts at 86400, so two seconds on from here it reads 1.5; an end time of 86401.5
  // would never be reached.
  x.host.Clock = 86399.5;
  x.s.Screen.WaitCount = 2;
  TimedWait(x.s.Screen);
  EXPECT_NEAR(x.host.Clock, 1.5, 0.15);
}

}  // namespace
}  // namespace vacant
