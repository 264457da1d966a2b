// The line on standard error of a run that a second signal (a second Ctrl-C)
// ends at once, for every host's handler: made with no call that could wait
// on a lock the interrupted code holds, and no allocation.
#pragma once

#include <cstddef>

namespace vacant {

constexpr size_t kSecondSignalLineBytes = 160;

// "vacant: ended at once by a second signal N", then "; the unfinished
// output file was removed" when removed, and a line end, into line; its length.
inline size_t SecondSignalLine(int signal_number, bool removed,
                               char (&line)[kSecondSignalLineBytes]) noexcept {
  size_t length = 0;
  auto add = [&](const char* text) {
    while (*text != '\0' && length < kSecondSignalLineBytes) line[length++] = *text++;
  };
  char digits[4] = {};
  digits[0] = static_cast<char>('0' + signal_number / 10 % 10);
  digits[1] = static_cast<char>('0' + signal_number % 10);
  add("vacant: ended at once by a second signal ");
  add(signal_number >= 10 ? digits : digits + 1);
  add(removed ? "; the unfinished output file was removed\n" : "\n");
  return length;
}

}  // namespace vacant
