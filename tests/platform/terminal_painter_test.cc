/*
 * Checks the rules that fit a 25-row screen to a terminal, and the exact bytes the painter sends.
 * The rule tests are tables over free functions. Most painter tests draw one sample Screen, pass
 * it through Erase and then Paint into a string and search that string, so no terminal is needed.
 * A painter remembers what it has sent, so a full picture needs a new painter or Repaint.
 */
#include "platform/terminal_painter.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

namespace vacant {
namespace {

TEST(TerminalRules, LiveRowsByTerminalSize) {
  // Both sizes must suffice: fewer than 24 rows or 80 columns give 0, and rows past 25 add
  // nothing, so 40 by 100 gives 25.
  const struct {
    int rows, columns, live;
  } cases[] = {{25, 80, 25}, {24, 80, 24}, {40, 100, 25}, {23, 80, 0}, {25, 79, 0}, {0, 0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(LiveRows(c.rows, c.columns), c.live) << c.columns << "x" << c.rows;
}

TEST(TerminalRules, LocaleNamesUtf8) {
  // The first value that is neither null nor empty decides alone: an empty lc_all is passed over
  // and de_DE.utf8 wins over C, while "C" in lc_all hides a UTF-8 lang.
  const struct {
    const char *lc_all, *lc_ctype, *lang;
    bool utf8;
  } cases[] = {
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "en_US.UTF-8", true},
      {"C", nullptr, "en_US.UTF-8", false},
      {"", "de_DE.utf8", "C", true},
      {nullptr, "", "fr_FR.UTF-8@euro", true},
      {nullptr, nullptr, "en_US.ISO-8859-1", false},
      {nullptr, nullptr, "en_US", false},
      {"POSIX", nullptr, nullptr, false},
      {"C.UTF-8", "de_DE.ISO-8859-1", nullptr, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LocaleIsUtf8(c.lc_all, c.lc_ctype, c.lang), c.utf8)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " "
        << (c.lang ? c.lang : "-");
}

TEST(TerminalRules, AsciiGlyphs) {
  // Each byte gives exactly one character, so columns keep their places; byte 0 is a blank, and a
  // byte without a likeness becomes a question mark.
  const std::pair<uint8_t, char> cases[] = {
      {0xC9, '+'}, {0xBB, '+'}, {0xCC, '+'}, {0xB9, '+'}, {0xCD, '='}, {0xBA, '|'},
      {0xC4, '-'}, {0xB3, '|'}, {0xDA, '+'}, {'A', 'A'},  {' ', ' '},  {0, ' '},
      {0x01, '?'}, {0x7F, '?'}, {0x82, '?'}, {0xDB, '?'}, {0xFF, '?'},
  };
  for (const auto& [byte, ascii] : cases) EXPECT_EQ(Cp437ToAscii(byte), ascii) << int(byte);
}

// A framed screen as the program draws it: row 1 and 25 edges, text on row 9
// in bright white, row 22 in reverse video.
Screen FramedScreen() {
  Screen screen;
  screen.SetColours(7, 0);
  screen.Clear();
  screen.MoveCursor(1, 1);
  // The edge is 1 + 77 + 1 = 79 cells, so column 80 stays blank.
  screen.Write("\xC9" + std::string(77, '\xCD') + "\xBB");
  screen.MoveCursor(25, 1);
  screen.Write("\xC8" + std::string(77, '\xCD') + "\xBC");
  screen.SetColours(15, 0);
  screen.MoveCursor(9, 32);
  screen.Write("Reading \x82");
  screen.MoveCursor(3, 9);
  screen.Write("\x01   \xFE");
  screen.SetColours(0, 7);
  screen.MoveCursor(22, 30);
  screen.Write("NOTE");
  screen.SetColours(7, 0);
  screen.MoveCursor(24, 1);
  return screen;
}

std::string PaintFresh(const Screen& screen, const TerminalStyle& style) {
  TerminalPainter painter;
  painter.SetStyle(style);
  std::string out;
  // Erase appends to the same string, which lets the tests look for its clear-screen bytes too.
  painter.Erase(7, 0, out);
  painter.Paint(screen, out);
  return out;
}

TEST(TerminalPainter, TwentyFourRowsLeaveOutTheBottomEdge) {
  const Screen screen = FramedScreen();
  const std::string all = PaintFresh(screen, TerminalStyle{});
  EXPECT_NE(all.find("\x1b[25;1H"), std::string::npos);
  // This corner is drawn in row 25 alone, so it shows whether that row was sent.
  EXPECT_NE(all.find("\u255A"), std::string::npos);
  const std::string short_terminal = PaintFresh(screen, TerminalStyle{.Rows = 24});
  EXPECT_EQ(short_terminal.find("\x1b[25;"), std::string::npos) << short_terminal;
  EXPECT_EQ(short_terminal.find("\u255A"), std::string::npos);
  EXPECT_NE(short_terminal.find("\u2554"), std::string::npos);
}

TEST(TerminalPainter, MonochromeUsesNoColourEscapes) {
  const std::string out = PaintFresh(FramedScreen(), TerminalStyle{.Monochrome = true});
  for (const char* colour : {"[37", "[97", "[30", ";40m", ";47m", "[96", "[93", ";44m"})
    EXPECT_EQ(out.find(colour), std::string::npos) << colour << " in " << out;
  EXPECT_NE(out.find("\x1b[0;1m\u263A"), std::string::npos) << out;  // row 3, bright
  EXPECT_NE(out.find("\x1b[0;7mNOTE"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[0m\x1b[2J"), std::string::npos) << out;
}

TEST(TerminalPainter, AsciiStyleSendsOnlyAscii) {
  const std::string out = PaintFresh(FramedScreen(), TerminalStyle{.Ascii = true});
  for (char c : out) EXPECT_LT(static_cast<unsigned char>(c), 128u);
  EXPECT_NE(out.find("+" + std::string(77, '=') + "+"), std::string::npos);
  EXPECT_NE(out.find("Reading ?"), std::string::npos);
  const std::string dump = ScreenDump(FramedScreen(), true);
  // The 79 cells of the edge and a newline make 80 characters: the blank column 80 is not written.
  EXPECT_EQ(dump.substr(0, 80), "+" + std::string(77, '=') + "+\n");
  // Row 2 is empty and leaves just its newline; eight blanks then lead to column 9 of row 3, where
  // both symbols become question marks.
  EXPECT_NE(dump.find("\n\n        ?   ?"), std::string::npos) << dump;
}

TEST(TerminalPainter, LeavesTheCursorBelowTheDrawnRows) {
  // With no row to spare, the newline on the last row scrolls the screen up by one; a terminal of
  // 40 rows has row 26 free, so moving there is enough.
  const struct {
    int drawn, terminal_rows;
    const char* out;
  } cases[] = {
      {25, 25, "\x1b[0m\x1b[25;1H\n"},
      {24, 24, "\x1b[0m\x1b[24;1H\n"},
      {25, 40, "\x1b[0m\x1b[26;1H"},
  };
  for (const auto& c : cases) {
    TerminalPainter painter;
    painter.SetStyle(TerminalStyle{.Rows = c.drawn});
    std::string out;
    painter.LeaveBelow(c.terminal_rows, out);
    EXPECT_EQ(out, c.out) << c.drawn << " of " << c.terminal_rows;
  }
}

TEST(TerminalPainter, RepaintDrawsEverythingAgain) {
  const Screen screen = FramedScreen();
  TerminalPainter painter;
  std::string first;
  painter.Erase(7, 0, first);
  painter.Paint(screen, first);
  std::string unchanged;
  painter.Paint(screen, unchanged);
  EXPECT_EQ(unchanged, "");
  std::string again;
  painter.Repaint(screen, again);
  // The colour escape has 8 bytes and the clear-screen escape 4, so these 12 show that Repaint
  // erases before it draws.
  EXPECT_EQ(again.substr(0, 12), "\x1b[37;40m\x1b[2J");
  EXPECT_NE(again.find("Reading"), std::string::npos);
  EXPECT_NE(again.find("\u255D"), std::string::npos);
}

}  // namespace
}  // namespace vacant
