// The drawing of changed cells on a terminal that speaks ANSI escapes: it
// remembers what the terminal shows and appends to a byte buffer only what
// brings the terminal up to the screen model. Writing the bytes out is the
// host's business.
#pragma once

#include <array>
#include <string>

#include "platform/screen.h"

namespace vacant {

// PC colours as an ANSI SGR escape ("\x1b[93;44m" for 14 on 1).
std::string ColourEscape(int foreground, int background);
// The UTF-8 bytes a terminal shows for a code page 437 byte.
const std::string& Glyph(uint8_t byte);

class TerminalPainter {
 public:
  // Appends the escapes and glyphs for every cell that differs from what
  // the terminal shows, then puts the terminal's cursor where the screen's is.
  void Paint(const Screen& screen, std::string& out);
  // Appends one erase of the whole terminal in the colours given; afterwards
  // every cell counts as a blank of those colours.
  void Erase(int foreground, int background, std::string& out);
  // Appends a cursor move to row and column.
  void MoveCursor(int row, int column, std::string& out);
  // The terminal's cursor and colours are no longer known (something else
  // wrote to it).
  void ForgetCursor();

 private:
  // Brings the terminal's cursor from where it stands to column of row by
  // drawing the cells between again, when that is short; false otherwise.
  bool PaintGap(const Screen& screen, int row, int column, std::string& out);

  std::array<std::array<ScreenCell, Screen::kColumns>, Screen::kRows> shown_{};
  // Where the terminal's cursor and colours stand (0 and -1: not known).
  int row_ = 0;
  int column_ = 0;
  int foreground_ = -1;
  int background_ = -1;
};

}  // namespace vacant
