// The line on standard error of a run that a second signal (a second Ctrl-C)
// ends at once, for every host's handler: made with no call that could wait
// on a lock the interrupted code holds, and no allocation.
#pragma once

#include <cstddef>

#include "platform/output_end.h"

namespace vacant {

// Room for the words and a host path of the longest kind.
constexpr size_t kSecondSignalLineBytes = 4096 + 160;

// "vacant: ended at once by a second signal N", then "; " and the words of
// end on output (output_end.h) when output is not nullptr, and a line end,
// into line; its length.
inline size_t SecondSignalLine(int signal_number, OutputEnd end, const char* output,
                               char (&line)[kSecondSignalLineBytes]) noexcept {
  size_t length = 0;
  // The line end always has its room.
  auto add = [&](const char* text) {
    while (*text != '\0' && length + 1 < kSecondSignalLineBytes) line[length++] = *text++;
  };
  char digits[4] = {};
  digits[0] = static_cast<char>('0' + signal_number / 10 % 10);
  digits[1] = static_cast<char>('0' + signal_number % 10);
  add("vacant: ended at once by a second signal ");
  add(signal_number >= 10 ? digits : digits + 1);
  if (output != nullptr) {
    const OutputEndWords words = WordsOf(end);
    add("; ");
    add(words.Before);
    add(output);
    add(words.After);
  }
  line[length++] = '\n';
  return length;
}

}  // namespace vacant
