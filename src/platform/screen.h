// The 80x25 text screen as a grid of cells: what the program has shown.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vacant {

struct ScreenCell {
  uint8_t Char = ' ';      // code page 437
  uint8_t Foreground = 7;  // PC colour 0 to 15
  uint8_t Background = 0;  // PC colour 0 to 7
  bool operator==(const ScreenCell&) const = default;
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  // Row 1 to 25, column 1 to 80; 0 keeps the coordinate, others are clamped.
  void MoveCursor(int row, int column);
  void SetColours(int foreground, int background);
  // Every cell blank in the current colours; the cursor goes home.
  void Clear();
  // Puts bytes at the cursor and moves it on, to the next row after column
  // 80. Nothing ever scrolls: past the last cell the text is dropped.
  void Write(std::string_view bytes);
  // Column 1 of the next row (stays on row 25).
  void NewLine();

  const ScreenCell& Cell(int row, int column) const { return cells_[row - 1][column - 1]; }
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  int Foreground() const { return foreground_; }
  int Background() const { return background_; }

  // The 80 code page 437 bytes of a row.
  std::string RowBytes(int row) const;
  // Columns first..last of a row as bytes.
  std::string Text(int row, int first, int last) const;
  // The screen as 25 lines of UTF-8, trailing blanks removed, each ending "\n".
  std::string RenderUtf8() const;
  // The same with every glyph as plain ASCII (Cp437ToAscii).
  std::string RenderAscii() const;
  // The same lines in the screen's own code page 437 bytes, each ending CR LF,
  // as DOS writes text.
  std::string RenderCp437() const;

 private:
  std::array<std::array<ScreenCell, kColumns>, kRows> cells_{};
  int row_ = 1;
  int column_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  bool past_end_ = false;
};

}  // namespace vacant
