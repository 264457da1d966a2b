// The drawing of changed cells on a terminal that speaks ANSI escapes: it
// remembers what the terminal shows and appends to a byte buffer only what
// brings the terminal up to the screen model. Writing the bytes out is the
// host's business; so is finding out what the terminal is, which the rules
// below turn into a TerminalStyle.
#pragma once

#include <array>
#include <string>

#include "platform/screen.h"

namespace vacant {

// How a terminal shows the screen.
struct TerminalStyle {
  // Rows of the screen drawn: 24 leaves out row 25, the frame's bottom edge,
  // which holds no text.
  int Rows = Screen::kRows;
  // Glyphs as plain ASCII (Cp437ToAscii) instead of UTF-8.
  bool Ascii = false;
  // No colour escapes: plain text for normal, bold for bright, reverse video
  // for a light background.
  bool Monochrome = false;
};

// Rows of the screen a terminal of that size shows live: 25, or 24 on a
// terminal of 24 rows; 0 when it is too small (narrower than 80 columns or
// shorter than 24 rows).
int LiveRows(int terminal_rows, int terminal_columns);
// True when a locale names UTF-8 as its character set. The first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty is the locale (nullptr: not
// set); none means the C locale, which is ASCII.
bool LocaleIsUtf8(const char* lc_all, const char* lc_ctype, const char* lang);
// The final screen as text for a stream: 25 lines, UTF-8 or ASCII glyphs.
std::string ScreenDump(const Screen& screen, bool ascii);

// PC colours as an ANSI SGR escape ("\x1b[93;44m" for 14 on 1).
std::string ColourEscape(int foreground, int background);
// The look of PC colours without colour: "\x1b[0m" for normal, with 1 (bold)
// for a bright foreground and 7 (reverse video) for background 7.
std::string MonochromeEscape(int foreground, int background);
// The UTF-8 bytes a terminal shows for a code page 437 byte.
const std::string& Glyph(uint8_t byte);

class TerminalPainter {
 public:
  // Draws from now on in that style; what the terminal shows is then not
  // known, so the caller erases (Erase, Repaint) before the next Paint.
  void SetStyle(const TerminalStyle& style);
  const TerminalStyle& Style() const { return style_; }

  // Appends the escapes and glyphs for every cell of the drawn rows that
  // differs from what the terminal shows, then puts the terminal's cursor
  // where the screen's is (on the last drawn row when it stands below).
  void Paint(const Screen& screen, std::string& out);
  // Appends one erase of the whole terminal in the colours given; afterwards
  // every cell counts as a blank of those colours.
  void Erase(int foreground, int background, std::string& out);
  // Appends an erase in the colours of the screen's inside and the drawing
  // of the whole screen: for a terminal whose contents are lost.
  void Repaint(const Screen& screen, std::string& out);
  // Appends the terminal's own colours and a cursor move to column 1 of the
  // row below the last drawn one; a terminal without such a row (the
  // terminal's rows given) scrolls up by one line to make it.
  void LeaveBelow(int terminal_rows, std::string& out);
  // Appends a cursor move to row and column.
  void MoveCursor(int row, int column, std::string& out);
  // The terminal's cursor and colours are no longer known (something else
  // wrote to it).
  void ForgetCursor();

 private:
  // Brings the terminal's cursor from where it stands to column of row by
  // drawing the cells between again, when that is short; false otherwise.
  bool PaintGap(const Screen& screen, int row, int column, std::string& out);
  std::string Pen(int foreground, int background) const;
  void SetPen(int foreground, int background, std::string& out);
  const std::string& Show(uint8_t byte) const;

  TerminalStyle style_;
  std::array<std::array<ScreenCell, Screen::kColumns>, Screen::kRows> shown_{};
  // Where the terminal's cursor stands (0: not known) and the pen it draws
  // with ("" not known).
  int row_ = 0;
  int column_ = 0;
  int foreground_ = -1;
  int background_ = -1;
  std::string pen_;
};

}  // namespace vacant
