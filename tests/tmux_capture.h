// Reading what tmux's capture-pane -e gives back: cells with their glyph and
// SGR attributes, as the terminal tests compare them.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace vacant::testing {

// A cell of capture-pane -e: the glyph and its SGR colours (39 and 49 for
// the terminal's defaults).
struct CaptureCell {
  std::string Glyph;
  int Foreground = 39;
  int Background = 49;
  bool Bold = false;
  bool Reverse = false;
};

inline void ApplySgr(const std::string& params, CaptureCell& pen) {
  std::vector<int> codes;
  std::istringstream in(params);
  for (std::string part; std::getline(in, part, ';');)
    codes.push_back(part.empty() ? 0 : std::stoi(part));
  if (codes.empty()) codes.push_back(0);
  for (size_t k = 0; k < codes.size(); ++k) {
    const int c = codes[k];
    if (c == 0) {
      pen = CaptureCell{};
    } else if (c == 1 || c == 22) {
      pen.Bold = c == 1;
    } else if (c == 7 || c == 27) {
      pen.Reverse = c == 7;
    } else if ((c >= 30 && c <= 37) || (c >= 90 && c <= 97) || c == 39) {
      pen.Foreground = c;
    } else if ((c >= 40 && c <= 47) || (c >= 100 && c <= 107) || c == 49) {
      pen.Background = c;
    } else if ((c == 38 || c == 48) && k + 1 < codes.size()) {
      // 256-colour and direct colours: remember that one was set, skip the rest.
      (c == 38 ? pen.Foreground : pen.Background) = 1000;
      k += codes[k + 1] == 5 ? 2 : 4;
    }
  }
}

// The pen carries over from one line to the next, as capture-pane -e writes it.
inline std::vector<CaptureCell> ParseCells(const std::string& line, CaptureCell& pen) {
  std::vector<CaptureCell> cells;
  for (size_t k = 0; k < line.size();) {
    if (line[k] == '\x1b' && k + 1 < line.size() && line[k + 1] == '[') {
      size_t end = line.find_first_of("ABCDEFGHJKSTfmhl", k + 2);
      if (end == std::string::npos) break;
      if (line[end] == 'm') ApplySgr(line.substr(k + 2, end - k - 2), pen);
      k = end + 1;
      continue;
    }
    size_t end = k + 1;
    while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) ++end;
    CaptureCell cell = pen;
    cell.Glyph = line.substr(k, end - k);
    cells.push_back(cell);
    k = end;
  }
  return cells;
}

}  // namespace vacant::testing
