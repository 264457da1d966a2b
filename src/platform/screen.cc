/*
 * Keeps a fixed grid of character cells, filled at a cursor, and turns it back into text. Each
 * write stamps the current colours into its cells, so a later colour change leaves what is already
 * drawn alone. The three renderings share one template, which trims each row and hands the
 * remaining bytes to a converter.
 */
#include "platform/screen.h"

#include <algorithm>

#include "platform/cp437.h"

namespace vacant {

void Screen::MoveCursor(int row, int column) {
  if (row != 0) row_ = std::clamp(row, 1, kRows);
  if (column != 0) column_ = std::clamp(column, 1, kColumns);
  // Any move, even 0 and 0, lets Write store again after the last cell was filled.
  past_end_ = false;
}

void Screen::SetColours(int foreground, int background) {
  // Values out of range wrap rather than clamp: background 9 becomes 1.
  foreground_ = foreground & 15;
  background_ = background & 7;
}

void Screen::Clear() {
  for (auto& row : cells_)
    row.fill(ScreenCell{' ', static_cast<uint8_t>(foreground_), static_cast<uint8_t>(background_)});
  row_ = 1;
  column_ = 1;
  past_end_ = false;
}

void Screen::Write(std::string_view bytes) {
  for (char c : bytes) {
    if (past_end_) return;
    cells_[row_ - 1][column_ - 1] =
        ScreenCell{static_cast<uint8_t>(c), static_cast<uint8_t>(foreground_),
                   static_cast<uint8_t>(background_)};
    if (column_ < kColumns) {
      ++column_;
    } else if (row_ < kRows) {
      column_ = 1;
      ++row_;
    } else {
      // The cursor stays on row 25, column 80; without the flag the next byte would overwrite that
      // cell.
      past_end_ = true;
    }
  }
}

void Screen::NewLine() {
  column_ = 1;
  if (row_ < kRows) ++row_;
  past_end_ = false;
}

std::string Screen::RowBytes(int row) const { return Text(row, 1, kColumns); }

std::string Screen::Text(int row, int first, int last) const {
  std::string out;
  for (int c = first; c <= last; ++c) out.push_back(static_cast<char>(Cell(row, c).Char));
  return out;
}

namespace {

template <typename Show>
std::string Render(const Screen& screen, Show show, std::string_view line_end = "\n") {
  std::string out;
  for (int r = 1; r <= Screen::kRows; ++r) {
    std::string bytes = screen.RowBytes(r);
    // A NUL cell shows as a blank, so it is trimmed like one.
    size_t end = bytes.find_last_not_of(std::string_view(" \0", 2));
    // A blank row becomes an empty line; colours are not looked at, so trailing blanks on a
    // coloured background go too.
    bytes.resize(end == std::string::npos ? 0 : end + 1);
    for (char c : bytes) show(static_cast<uint8_t>(c), out);
    out += line_end;
  }
  return out;
}

}  // namespace

std::string Screen::RenderUtf8() const {
  return Render(*this, [](uint8_t c, std::string& out) { out += Cp437ToUtf8(c); });
}

std::string Screen::RenderCp437() const {
  return Render(
      *this, [](uint8_t c, std::string& out) { out += static_cast<char>(c); }, "\r\n");
}

std::string Screen::RenderAscii() const {
  return Render(*this, [](uint8_t c, std::string& out) { out += Cp437ToAscii(c); });
}

}  // namespace vacant
