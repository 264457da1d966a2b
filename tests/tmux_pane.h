// A program in a tmux pane of 80x25 and its screen as PC cells: glyphs and
// colours as a PC shows them, for comparing one build's screen with
// another's (capture-pane -e, or a DOS display's own memory).
#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#include "posix_support.h"
#include "tmux_capture.h"

namespace vacant::testing {

// A cell of capture-pane -e: glyph and SGR colours, the terminal's defaults
// (39, 49) taken as 7 on 0, as a PC shows them.
struct Cell {
  std::string Glyph = " ";
  int Foreground = 37;
  int Background = 40;
  bool Bold = false;
  bool Reverse = false;
  bool operator==(const Cell& other) const {
    // A blank shows its background only.
    return Glyph == other.Glyph && Background == other.Background &&
           (Glyph == " " || Foreground == other.Foreground);
  }
};

inline std::string Show(const Cell& cell) {
  return "'" + cell.Glyph + "' " + std::to_string(cell.Foreground) + "/" +
         std::to_string(cell.Background);
}

// The terminal's defaults (39, 49) as 7 on 0.
inline Cell AsPc(const CaptureCell& captured) {
  return Cell{captured.Glyph, captured.Foreground == 39 ? 37 : captured.Foreground,
              captured.Background == 49 ? 40 : captured.Background, captured.Bold,
              captured.Reverse};
}

// How a cell looks without colour: bright (bold, or a bright colour) and
// light background (reverse video, or background 7) as 15 on 0 and 0 on 7.
inline Cell Monochrome(Cell cell) {
  const bool light = cell.Reverse || cell.Background == 47;
  const bool bright = cell.Bold || cell.Foreground >= 90;
  cell.Foreground = light ? 30 : bright ? 97 : 37;
  cell.Background = light ? 47 : 40;
  cell.Bold = cell.Reverse = false;
  return cell;
}

// The pane as 25 rows of 80 cells; monochrome: as Monochrome sees them.
inline std::vector<std::vector<Cell>> ParseScreen(const std::string& capture,
                                                  bool monochrome = false) {
  std::vector<std::vector<Cell>> rows;
  CaptureCell pen;
  for (const std::string& line : SplitLines(capture)) {
    std::vector<Cell> cells;
    for (const CaptureCell& captured : ParseCells(line, pen))
      cells.push_back(monochrome ? Monochrome(AsPc(captured)) : AsPc(captured));
    // Trailing blanks in the terminal's default colours are not captured.
    cells.resize(80, Cell{" ", AsPc(pen).Foreground, 40});
    rows.push_back(cells);
  }
  rows.resize(25, std::vector<Cell>(80));
  return rows;
}

// One program in a tmux pane of 80x25 with a private socket. The pane's
// shell prints "EXIT:<status> MODES:SAME|CHANGED" after the run.
class Pane {
 public:
  Pane(const std::string& dir, const std::string& command, const std::string& environment)
      : socket_(dir + "/tmux-" + std::to_string(++count_) + ".socket") {
    const std::string script = socket_ + ".sh";
    std::ofstream(script) << "cd '" << dir << "' || exit 1\n"
                          << "before=$(stty -g)\n"
                          << "trap : INT\n"
                          << "env -i HOME='" << dir << "' LC_ALL=C.UTF-8 TERM=xterm-256color "
                          << environment << " " << command << "\n"
                          << "status=$?\n"
                          << "after=$(stty -g)\n"
                          << "if [ \"$before\" = \"$after\" ]; then m=SAME; else m=CHANGED; fi\n"
                          << "echo \"EXIT:$status MODES:$m\"\n"
                          << "sleep 120\n";
    started_ = Tmux("-f /dev/null new-session -d -x 80 -y 25 \"sh '" + script + "'\"").Status == 0;
  }
  ~Pane() {
    if (started_) Tmux("kill-server");
  }
  bool Started() const { return started_; }
  std::string Capture(const std::string& flags = "") {
    return Tmux("capture-pane -p " + flags).Output;
  }
  bool WaitFor(const std::string& text,
               std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (Capture("-J").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void SendKeys(const std::string& keys) { Tmux("send-keys " + keys); }
  // Waits until the pane's terminal neither echoes nor gathers lines: Wine's
  // console has taken it. A key sent before then is echoed by the terminal
  // and dropped as the console takes it.
  bool WaitForRawTerminal(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::string tty = Tmux("display-message -p '#{pane_tty}'").Output;
    while (!tty.empty() && tty.back() == '\n') tty.pop_back();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      std::istringstream modes(RunCommand("stty -a -F '" + tty + "' 2>/dev/null").Output);
      bool echo_off = false, lines_off = false;
      for (std::string mode; modes >> mode;) {
        echo_off = echo_off || mode == "-echo";
        lines_off = lines_off || mode == "-icanon";
      }
      if (echo_off && lines_off) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  CommandResult Tmux(const std::string& args) {
    return RunCommand("tmux -S '" + socket_ + "' " + args + " 2>/dev/null");
  }
  static inline int count_ = 0;
  std::string socket_;
  bool started_ = false;
};

// The text screen of a PC display's memory (80x25 words: character, then
// attribute) as cells, the colours as the terminal painter writes them.
inline std::vector<std::vector<Cell>> ParseDisplayMemory(const std::string& bytes) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::vector<std::vector<Cell>> rows(25, std::vector<Cell>(80));
  for (size_t at = 0; at + 1 < bytes.size() && at / 2 < 25 * 80; at += 2) {
    const auto character = static_cast<uint8_t>(bytes[at]);
    const auto attribute = static_cast<uint8_t>(bytes[at + 1]);
    const int foreground = attribute & 15, background = attribute >> 4 & 7;
    Cell& cell = rows[at / 2 / 80][at / 2 % 80];
    cell.Glyph = character == 0 ? " " : vacant::Cp437ToUtf8(character);
    cell.Foreground = (foreground >= 8 ? 90 : 30) + kAnsi[foreground & 7];
    cell.Background = 40 + kAnsi[background];
  }
  return rows;
}

}  // namespace vacant::testing
