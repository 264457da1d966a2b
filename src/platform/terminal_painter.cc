/*
 * Turns the difference between the screen model and what the terminal last showed into ANSI
 * escapes and glyphs, appended to the caller's buffer. Paint compares each cell with shown_, moves
 * the cursor or redraws a short gap, sets the pen and records the cell as shown. Cursor and pen
 * are remembered too, so that an escape is left out when it would change nothing; ForgetCursor
 * makes them unknown. After SetStyle or a loss of the terminal's contents shown_ no longer holds,
 * and Erase or Repaint must come before the next Paint. The free functions choose row count,
 * character set, colours and glyphs.
 */
#include "platform/terminal_painter.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/cp437.h"

namespace vacant {

namespace {

// PC colours 0 to 7 (black, blue, green, cyan, red, magenta, brown, light
// grey) as ANSI colour numbers.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool LooksBlank(uint8_t byte) { return byte == ' ' || byte == 0; }

// Cells that look the same on the terminal need not be drawn again.
bool SameLook(const ScreenCell& a, const ScreenCell& b) {
  // A blank shows no foreground, so a space in 7 on 1 and a NUL in 14 on 1 count as the same,
  // while a different background still has to be drawn.
  if (LooksBlank(a.Char) && LooksBlank(b.Char)) return a.Background == b.Background;
  return a == b;
}

const std::string& AsciiGlyph(uint8_t byte) {
  // Built once at the first call; the references handed out stay valid until the program ends.
  static const std::array<std::string, 256> glyphs = [] {
    std::array<std::string, 256> out;
    for (int i = 0; i < 256; ++i) out[i] = std::string(1, Cp437ToAscii(static_cast<uint8_t>(i)));
    return out;
  }();
  return glyphs[byte];
}

}  // namespace

int LiveRows(int terminal_rows, int terminal_columns) {
  // A terminal of 24 by 80 gives 24 and one of 50 by 132 gives 25, but 50 by 79 gives 0, since a
  // row would not fit its line.
  if (terminal_columns < Screen::kColumns || terminal_rows < Screen::kRows - 1) return 0;
  return std::min(terminal_rows, Screen::kRows);
}

bool LocaleIsUtf8(const char* lc_all, const char* lc_ctype, const char* lang) {
  const char* locale = nullptr;
  // The first value that is set decides alone: LC_ALL "C" with LANG "en_US.UTF-8" is not UTF-8,
  // because LANG is then not looked at.
  for (const char* value : {lc_all, lc_ctype, lang}) {
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  if (locale == nullptr) return false;
  // "en_US.UTF-8", "C.utf8", "de_DE.UTF-8@euro": the character set follows
  // the dot.
  std::string_view name(locale);
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string charset;
  for (char c : name.substr(dot + 1)) {
    if (c == '@') break;
    if (c != '-' && c != '_')
      charset += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return charset == "utf8";
}

std::string ScreenDump(const Screen& screen, bool ascii) {
  return ascii ? screen.RenderAscii() : screen.RenderUtf8();
}

std::string ColourEscape(int foreground, int background) {
  // For 14 on 1 the foreground is bright, so 90 plus entry 6, which is 3, makes 93; the background
  // is 40 plus entry 1, which is 4, so 44.
  const int fg = (foreground >= 8 ? 90 : 30) + kAnsiColour[foreground & 7];
  const int bg = 40 + kAnsiColour[background & 7];
  return "\x1b[" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
}

std::string MonochromeEscape(int foreground, int background) {
  std::string out = "\x1b[0";
  if (foreground >= 8) out += ";1";
  if ((background & 7) == 7) out += ";7";
  return out + "m";
}

const std::string& Glyph(uint8_t byte) {
  static const std::array<std::string, 256> glyphs = [] {
    std::array<std::string, 256> out;
    for (int i = 0; i < 256; ++i) out[i] = Cp437ToUtf8(static_cast<uint8_t>(i));
    return out;
  }();
  return glyphs[byte];
}

void TerminalPainter::SetStyle(const TerminalStyle& style) {
  style_ = style;
  // Paint and PaintGap index shown_ and the screen by rows up to this number, so it must stay
  // within 1 to 25.
  style_.Rows = std::clamp(style_.Rows, 1, Screen::kRows);
  ForgetCursor();
}

const std::string& TerminalPainter::Show(uint8_t byte) const {
  return style_.Ascii ? AsciiGlyph(byte) : Glyph(byte);
}

std::string TerminalPainter::Pen(int foreground, int background) const {
  return style_.Monochrome ? MonochromeEscape(foreground, background)
                           : ColourEscape(foreground, background);
}

void TerminalPainter::SetPen(int foreground, int background, std::string& out) {
  foreground_ = foreground;
  background_ = background;
  std::string pen = Pen(foreground, background);
  // The escapes are compared, not the colours: in monochrome 7 on 0 and 2 on 0 both give
  // "\x1b[0m", and the second adds nothing. The colour numbers are stored before this return, or
  // Paint would call again for each further cell of that colour.
  if (pen == pen_) return;
  out += pen;
  pen_ = std::move(pen);
}

void TerminalPainter::MoveCursor(int row, int column, std::string& out) {
  out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  row_ = row;
  column_ = column;
}

void TerminalPainter::ForgetCursor() {
  // No cell has row 0 or colour -1, so the next cell drawn gets a cursor move and a pen; the empty
  // pen_ equals no escape, so that pen is really sent.
  row_ = column_ = 0;
  foreground_ = background_ = -1;
  pen_.clear();
}

void TerminalPainter::Erase(int foreground, int background, std::string& out) {
  // The pen comes before the erase so that the terminal can fill with this background.
  SetPen(foreground, background, out);
  out += "\x1b[2J";
  for (auto& row : shown_)
    row.fill(ScreenCell{' ', static_cast<uint8_t>(foreground), static_cast<uint8_t>(background)});
}

void TerminalPainter::Repaint(const Screen& screen, std::string& out) {
  ForgetCursor();
  // The cell at row 2, column 2 lies inside the frame; blanks on its background already match
  // after the erase, and Paint skips them.
  const ScreenCell& inside = screen.Cell(2, 2);
  Erase(inside.Foreground, inside.Background, out);
  Paint(screen, out);
}

void TerminalPainter::LeaveBelow(int terminal_rows, std::string& out) {
  out += "\x1b[0m";
  pen_.clear();
  foreground_ = background_ = -1;
  if (terminal_rows > style_.Rows) {
    MoveCursor(style_.Rows + 1, 1, out);
  } else {
    // A line end on the last row scrolls the screen up by one.
    MoveCursor(style_.Rows, 1, out);
    out += "\n";
  }
  // What follows on the terminal is not tracked, so the position just reached is not kept.
  row_ = column_ = 0;
}

void TerminalPainter::Paint(const Screen& screen, std::string& out) {
  for (int row = 1; row <= style_.Rows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      const ScreenCell& want = screen.Cell(row, column);
      ScreenCell& have = shown_[row - 1][column - 1];
      if (SameLook(want, have)) continue;
      if (row != row_ || column != column_) {
        if (!PaintGap(screen, row, column, out)) MoveCursor(row, column, out);
      }
      if (want.Foreground != foreground_ || want.Background != background_)
        SetPen(want.Foreground, want.Background, out);
      out += Show(want.Char);
      // Recorded as soon as the bytes are appended, not when they are written out: if the buffer
      // is lost, this cell is not drawn again until an erase or a change.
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
  const int cursor_row = std::min(screen.CursorRow(), style_.Rows);
  if (cursor_row != row_ || screen.CursorColumn() != column_)
    MoveCursor(cursor_row, screen.CursorColumn(), out);
}

bool TerminalPainter::PaintGap(const Screen& screen, int row, int column, std::string& out) {
  // A few unchanged cells cost less drawn again than a cursor escape.
  constexpr int kLongestGap = 6;
  // The gap must lie ahead on the same row from a known column. A move to row 10, column 40 takes
  // 8 bytes, more than six ASCII glyphs.
  if (row != row_ || column_ == 0 || column_ > column || column - column_ > kLongestGap)
    return false;
  // The whole gap is checked before anything is appended, so that a false return leaves the buffer
  // and the cursor as they were for MoveCursor.
  for (int c = column_; c < column; ++c) {
    const ScreenCell& cell = screen.Cell(row, c);
    const bool colours_fit =
        cell.Background == background_ && (cell.Foreground == foreground_ || LooksBlank(cell.Char));
    if (!colours_fit) return false;
  }
  for (int c = column_; c < column; ++c) {
    out += Show(screen.Cell(row, c).Char);
    shown_[row - 1][c - 1] = screen.Cell(row, c);
  }
  column_ = column;
  return true;
}

}  // namespace vacant
