// Helpers that build on every host: files, lines, and the final screen as text.
#pragma once

#include <ctime>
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

// "" when the texts agree, else the first line where they part (line ends
// kept, so a missing CR shows), with each text's count of lines.
inline std::string Difference(const std::string& got, const std::string& want,
                              const std::string& got_name = "got",
                              const std::string& want_name = "want") {
  if (got == want) return "";
  const std::vector<std::string> g = SplitLines(got), w = SplitLines(want);
  size_t k = 0;
  while (k < g.size() && k < w.size() && g[k] == w[k]) ++k;
  auto show = [](const std::vector<std::string>& lines, size_t at) {
    return at < lines.size() ? "\"" + lines[at] + "\"" : std::string("(end)");
  };
  return "line " + std::to_string(k + 1) + ": " + got_name + " " + show(g, k) + " (of " +
         std::to_string(g.size()) + "), " + want_name + " " + show(w, k) + " (of " +
         std::to_string(w.size()) + ")";
}

// The local date as the report's heading writes it (mm-dd-yy).
inline std::string ShortDate() {
  const std::time_t now = std::time(nullptr);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%y", std::localtime(&now));
  return text;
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
