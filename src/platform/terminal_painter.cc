#include "platform/terminal_painter.h"

#include "platform/cp437.h"

namespace vacant {

namespace {

// PC colours 0 to 7 (black, blue, green, cyan, red, magenta, brown, light
// grey) as ANSI colour numbers.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool LooksBlank(uint8_t byte) { return byte == ' ' || byte == 0; }

// Cells that look the same on the terminal need not be drawn again.
bool SameLook(const ScreenCell& a, const ScreenCell& b) {
  if (LooksBlank(a.Char) && LooksBlank(b.Char)) return a.Background == b.Background;
  return a == b;
}

}  // namespace

std::string ColourEscape(int foreground, int background) {
  const int fg = (foreground >= 8 ? 90 : 30) + kAnsiColour[foreground & 7];
  const int bg = 40 + kAnsiColour[background & 7];
  return "\x1b[" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
}

const std::string& Glyph(uint8_t byte) {
  static const std::array<std::string, 256> glyphs = [] {
    std::array<std::string, 256> out;
    for (int i = 0; i < 256; ++i) out[i] = Cp437ToUtf8(static_cast<uint8_t>(i));
    return out;
  }();
  return glyphs[byte];
}

void TerminalPainter::MoveCursor(int row, int column, std::string& out) {
  out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  row_ = row;
  column_ = column;
}

void TerminalPainter::ForgetCursor() {
  row_ = column_ = 0;
  foreground_ = background_ = -1;
}

void TerminalPainter::Erase(int foreground, int background, std::string& out) {
  if (foreground != foreground_ || background != background_)
    out += ColourEscape(foreground, background);
  foreground_ = foreground;
  background_ = background;
  out += "\x1b[2J";
  for (auto& row : shown_)
    row.fill(ScreenCell{' ', static_cast<uint8_t>(foreground), static_cast<uint8_t>(background)});
}

void TerminalPainter::Paint(const Screen& screen, std::string& out) {
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      const ScreenCell& want = screen.Cell(row, column);
      ScreenCell& have = shown_[row - 1][column - 1];
      if (SameLook(want, have)) continue;
      if (row != row_ || column != column_) {
        if (!PaintGap(screen, row, column, out)) MoveCursor(row, column, out);
      }
      if (want.Foreground != foreground_ || want.Background != background_) {
        out += ColourEscape(want.Foreground, want.Background);
        foreground_ = want.Foreground;
        background_ = want.Background;
      }
      out += Glyph(want.Char);
      have = want;
      // After the last column the terminal waits to wrap: its position is
      // then not one to count on.
      if (column < Screen::kColumns) {
        ++column_;
      } else {
        row_ = column_ = 0;
      }
    }
  }
  if (screen.CursorRow() != row_ || screen.CursorColumn() != column_)
    MoveCursor(screen.CursorRow(), screen.CursorColumn(), out);
}

bool TerminalPainter::PaintGap(const Screen& screen, int row, int column, std::string& out) {
  // A few unchanged cells cost less drawn again than a cursor escape.
  constexpr int kLongestGap = 6;
  if (row != row_ || column_ == 0 || column_ > column || column - column_ > kLongestGap)
    return false;
  for (int c = column_; c < column; ++c) {
    const ScreenCell& cell = screen.Cell(row, c);
    const bool colours_fit =
        cell.Background == background_ && (cell.Foreground == foreground_ || LooksBlank(cell.Char));
    if (!colours_fit) return false;
  }
  for (int c = column_; c < column; ++c) {
    out += Glyph(screen.Cell(row, c).Char);
    shown_[row - 1][c - 1] = screen.Cell(row, c);
  }
  column_ = column;
  return true;
}

}  // namespace vacant
