// The store's quicksort written out plainly over strings, one comparison at a
// time: the reference the store's tests and fuzz target hold the real sort to.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace vacant::farstore_test {

// Element k at texts[k]; texts[0] is not used.
using ElementTexts = std::vector<std::string>;

// The comparison as defined: the key length stands in for A's length only; a
// byte beyond a text's end counts as a blank.
inline int PlainCompare(const ElementTexts& t, size_t a, size_t b, size_t key_offset,
                        size_t key_length) {
  if (a == b) return 0;
  const size_t width_a = key_length != 0 ? key_length : t[a].size();
  const size_t width_b = t[b].size();
  auto byte = [&](size_t e, size_t q) {
    return key_offset + q < t[e].size() ? static_cast<unsigned char>(t[e][key_offset + q]) : ' ';
  };
  for (size_t q = 0; q < std::min(width_a, width_b); ++q)
    if (byte(a, q) != byte(b, q)) return byte(a, q) < byte(b, q) ? -1 : 1;
  return width_a == width_b ? 0 : (width_a < width_b ? -1 : 1);
}

// Sorts elements 1 to texts.size() - 1 in place; descending swaps "before"
// and "after" throughout.
inline void PlainSort(ElementTexts& t, size_t key_offset, size_t key_length, bool descending) {
  auto order = [&](size_t a, size_t b) {
    const int c = PlainCompare(t, a, b, key_offset, key_length);
    return descending ? -c : c;
  };
  std::vector<size_t> stack = {0, t.size()};
  size_t level = 1, left = 1;
  while (level > 0) {
    size_t j = stack[level], i = left - 1;
    if (j - left >= 3) {
      const size_t m = (i + j) / 2;
      for (;;) {
        while (++i != j && order(i, m) <= 0) {
        }
        if (i == j) break;
        while (--j != i && order(j, m) >= 0) {
        }
        if (j == i) break;
        std::swap(t[i], t[j]);
      }
      if (i > m) --i;
      std::swap(t[m], t[i]);
      if (++level == stack.size()) stack.push_back(0);
      stack[level] = i;
      continue;
    }
    if (j - left == 2 && order(left, left + 1) > 0) std::swap(t[left], t[left + 1]);
    left = stack[level--] + 1;
  }
}

}  // namespace vacant::farstore_test
