// The screen and the keys: an 80x25 screen of code page 437 cells with PC
// colour numbers, kept in a Screen that an implementation mirrors, and the
// lines that go to standard output and standard error instead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/screen.h"

namespace vacant {

// What ProbeDisplay finds. DisplayFlags 0 selects the monochrome scheme.
struct DisplayProbe {
  int16_t Mode = 0;
  int16_t Columns = 0;
  int16_t Rows = 0;
  int16_t VideoMemory = 0;
  uint16_t DisplayFlags = 0;
};

// The console calls keep the Screen (the one source of truth for what is
// shown) and let an implementation mirror it.
class Console {
 public:
  virtual ~Console() = default;

  const Screen& Display() const { return screen_; }

  // Row 1 to 25, column 1 to 80; 0 keeps that coordinate.
  virtual void MoveCursor(int row, int column) { screen_.MoveCursor(row, column); }
  virtual void SetColours(int foreground, int background) {
    screen_.SetColours(foreground, background);
  }
  virtual void ClearScreen() { screen_.Clear(); }
  virtual void WriteText(std::string_view text) { screen_.Write(text); }
  virtual void WriteLine(std::string_view text) {
    screen_.Write(text);
    screen_.NewLine();
  }
  virtual DisplayProbe ProbeDisplay() = 0;
  // True while someone can see the screen (it is drawn live); the waits and
  // tones are only for such a reader.
  virtual bool ScreenHasReader() { return true; }
  // True when a key was waiting; the key is taken and discarded.
  virtual bool PollKey() = 0;
  virtual void PlayTone(int hertz, int ticks) = 0;

  // A failure before the trap is armed: one line on standard error.
  virtual void ReportUntrappedFailure(const RuntimeFailure& failure) = 0;
  // One line on standard error, after the screen has been restored.
  virtual void WriteErrorLine(std::string_view line) = 0;
  // What interrupted the run, in the host's words ("signal 15", "Ctrl-C").
  std::string InterruptName(int signal_number) const {
    if (signal_number == named_signal_ && !interrupt_words_.empty()) return interrupt_words_;
    return "signal " + std::to_string(signal_number);
  }
  // Text for standard output in place of the screen (the usage, the
  // version): a run that writes it shows no screen.
  virtual void WriteInformation(std::string_view text) = 0;

 protected:
  Screen screen_;
  // The screen may have changed since the host last showed it.
  bool screen_changed_ = false;
  // The host's own words for the interrupt of that number, when it has any.
  int named_signal_ = 0;
  std::string interrupt_words_;
};

}  // namespace vacant
