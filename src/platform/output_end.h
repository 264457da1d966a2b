// What is on the disk when a run ends: the one set of words every way out of
// a run uses (the stderr line of a failure, an interrupt, a second signal),
// so that a sysop reads the same sentence for the same state of the disk.
#pragma once

#include <string>
#include <string_view>

namespace vacant {

// The state of the output file (VACANT.RPT or VACANT.BAT, as named on the
// disk) when the run ends.
enum class OutputEnd {
  kAsBefore,     // the old file kept, untouched
  kInPlace,      // the new file complete and in place
  kCutShort,     // a FIFO or device that was written through, not to its end
  kNoneWritten,  // no old file, and nothing written
};

// The words of an end around the output's name: Before + name + After. Plain
// constants, so that a signal handler can put them together without
// allocating.
struct OutputEndWords {
  const char* Before;
  const char* After;
};

constexpr OutputEndWords WordsOf(OutputEnd end) noexcept {
  switch (end) {
    case OutputEnd::kAsBefore:
      return {"", " is as it was before the run"};
    case OutputEnd::kInPlace:
      return {"the new ", " is complete and in place"};
    case OutputEnd::kCutShort:
      return {"the output to ", " was cut short"};
    case OutputEnd::kNoneWritten:
      break;
  }
  return {"no ", " was written"};
}

// "VACANT.RPT is as it was before the run", "the new VACANT.BAT is complete
// and in place", "the output to /dev/lp0 was cut short", "no VACANT.RPT was
// written".
inline std::string OutputEndLine(OutputEnd end, std::string_view output) {
  const OutputEndWords words = WordsOf(end);
  return words.Before + std::string(output) + words.After;
}

}  // namespace vacant
