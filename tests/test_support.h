// Helpers that build on every host: files, lines, and the final screen as text.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace vacant::testing {

// The bytes of a file; "<missing PATH>" when it cannot be read, so a missing
// file never equals an empty one.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing " + path.string() + ">";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces a file with the bytes, making the directories above it; false
// when it could not be written.
inline bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

// The lines of a text ended by LF, without their ends (a CR stays).
inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The double frame of the program's screen as UTF-8 text: 79 columns, the
// 80th blank and cut off in a dump or a terminal capture.
inline std::string FrameLine(const char* left, const char* right) {
  std::string line = left;
  for (int k = 0; k < 77; ++k) line += "\u2550";
  return line + right;
}
// Row 1 of the frame.
inline std::string FrameTop() { return FrameLine("\u2554", "\u2557"); }
// Row 5, under the title.
inline std::string FrameSeparator() { return FrameLine("\u2560", "\u2563"); }
// Row 25.
inline std::string FrameBottom() { return FrameLine("\u255A", "\u255D"); }

// A row inside the frame with the text centred at column 40 - length / 2.
inline std::string FramedRow(const std::string& text = "") {
  std::string inner(77, ' ');
  if (!text.empty()) inner.replace(40 - text.size() / 2 - 2, text.size(), text);
  return "\u2551" + inner + "\u2551";
}

}  // namespace vacant::testing
