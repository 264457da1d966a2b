// The store's quicksort on random entries, many of them with equal names.
//
// Input: 6 header bytes, then 2 bytes per entry [name, suffix]; entries
// beyond the input take name 0 and no suffix, so a long run of equal keys
// costs nothing.
//   bytes 0-1  entry count N (11 bits, modulo kMostEntries + 1)
//   byte 2     key length K (% 24; 0 means the whole text)
//   byte 3     key start (% 4: 0 and 1 both mean the first byte); 1 when K is 0
//   byte 4     order: bit 0 descending (Action 2), else Action 0, 1 or 3;
//              bits 1-2: 0 sorts exactly the entries, 1 leaves spare elements
//              after them, 2 asks for one element past the store's count
//   byte 5     number of different names (1 to 16)
// Every text is at least key start + K bytes long, the domain where the
// comparison is defined. Afterwards: the texts are a permutation of the
// input, the keys are in order, every record and its directory entry point
// at each other, and the order is exactly the one the quicksort's steps
// give, done plainly over strings.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "farstore/plain_sort.h"
#include "farstore/sort.h"
#include "farstore/store.h"
#include "farstore/test_allocator.h"

namespace vacant {
namespace {

// Enough for a run of equal keys deeper than a fixed stack of 503 levels.
constexpr uint32_t kMostEntries = 700;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz_sort: %s\n", what.c_str());
  std::abort();
}

using Texts = std::vector<std::string>;  // element k at [k]; [0] unused

// Names that share prefixes, differ in one byte, or hold bytes above 127.
constexpr std::array<std::string_view, 16> kNames = {
    "A.ZIP",        "A.ZIP",    "B.ZIP", "A",  "AA",   "A.ZIQ",
    "ZZZZZZZZZZZZ", "\xFF\xFF", "a.zip", " A", "\x80", "A.ZIP\x01",
    "MANY.ZIP",     "MANY.ZIP", "",      "~"};

struct Case {
  uint32_t Count = 0;       // N
  uint32_t KeyStart = 1;    // as passed
  uint32_t Offset = 0;      // s
  uint32_t KeyLength = 12;  // K
  int16_t Action = 0;
  uint32_t Spare = 0;  // elements reserved after the N sorted
  bool PastCount = false;
  Texts Elements;
};

Case Decode(const uint8_t* data, size_t size) {
  auto at = [&](size_t i) -> uint8_t { return i < size ? data[i] : 0; };
  Case c;
  c.Count = (at(0) | ((at(1) & 7) << 8)) % (kMostEntries + 1);
  c.KeyLength = at(2) % 24;
  c.KeyStart = c.KeyLength == 0 ? at(3) % 2 : at(3) % 4;
  c.Offset = c.KeyStart == 0 ? 0 : c.KeyStart - 1;
  static constexpr int16_t kAscendingActions[] = {0, 1, 3};
  c.Action = (at(4) & 1) ? 2 : kAscendingActions[(at(4) >> 3) % 3];
  const uint8_t layout = (at(4) >> 1) & 3;
  c.Spare = layout == 1 ? 3 : 0;
  c.PastCount = layout == 2;
  const uint32_t names = 1 + at(5) % 16;
  const size_t width = c.Offset + c.KeyLength;
  c.Elements.assign(1, "");
  for (uint32_t k = 0; k < c.Count; ++k) {
    const uint8_t name = at(6 + 2 * k), suffix = at(7 + 2 * k);
    std::string text(kNames[name % names]);
    if (text.size() < width) text.resize(width, ' ');
    // A path behind the name, as /PATH puts there; some entries without.
    constexpr std::string_view kPath = "C:\\FILES\\%&Z";
    for (uint32_t q = 0; q < (suffix & 15u); ++q)
      text.push_back(kPath[((suffix >> 4) + q) % kPath.size()]);
    if (text.empty()) text = "?";
    c.Elements.push_back(text);
  }
  return c;
}

// The order of two texts' keys: the K bytes from the key start, or the
// whole texts when K is 0.
int KeyOrder(const Case& c, std::string_view a, std::string_view b) {
  if (c.KeyLength != 0) {
    a = a.substr(c.Offset, c.KeyLength);
    b = b.substr(c.Offset, c.KeyLength);
  }
  const int order = a.compare(b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

void CheckSort(const Case& c) {
  farstore_test::TestAllocator memory(8u << 20);
  FarStore store(memory);
  const uint32_t count = c.Count + c.Spare;
  uint32_t bytes = 0;
  for (const std::string& text : c.Elements) bytes += static_cast<uint32_t>(text.size()) + 3;
  // Room for every text even when the last bytes of a block stay unused.
  int32_t size = static_cast<int32_t>((count + 1) * 5 + 256 + 16 + bytes + bytes / 8 + 256);
  int16_t ECode = -99;
  store.StoreControl(store_action::kReserve, 1, size, static_cast<int16_t>(count), ECode);
  if (ECode != 0) Fail("reserve: ECode " + std::to_string(ECode));
  Texts stored = c.Elements;
  for (uint32_t k = c.Count + 1; k <= count; ++k) stored.push_back("SPARE" + std::to_string(k));
  for (uint32_t k = 1; k <= count; ++k) {
    store.StorePut(1, static_cast<int16_t>(k), stored[k], ECode);
    if (ECode != 0) Fail("put: ECode " + std::to_string(ECode));
  }

  const uint32_t last = c.PastCount ? count + 1 : c.Count;
  StoreSort(store, static_cast<int16_t>(last), 1, c.Action, static_cast<int16_t>(c.KeyStart),
            static_cast<int16_t>(c.KeyLength), ECode);
  Texts expected = stored;
  if (c.PastCount) {
    if (ECode <= 0) Fail("a last element beyond the count was sorted");
  } else {
    if (ECode != 0) Fail("sort: ECode " + std::to_string(ECode));
    Texts plain(c.Elements);
    farstore_test::PlainSort(plain, c.Offset, c.KeyLength, c.Action == 2);
    std::copy(plain.begin(), plain.end(), expected.begin());
  }

  const std::string fault = store.CheckConsistency(1);
  if (!fault.empty()) Fail("after the sort: " + fault);
  Texts result(1, "");
  for (uint32_t k = 1; k <= count; ++k) {
    std::string text(100, ' ');
    int16_t length = 0;
    store.StoreGet(length, 1, static_cast<int16_t>(k), text, ECode);
    result.push_back(text.substr(0, static_cast<uint16_t>(length)));
  }

  Texts sorted_in(stored), sorted_out(result);
  std::sort(sorted_in.begin(), sorted_in.end());
  std::sort(sorted_out.begin(), sorted_out.end());
  if (sorted_in != sorted_out) Fail("the texts are not a permutation of the input");
  if (!c.PastCount) {
    for (uint32_t k = 1; k < c.Count; ++k) {
      const int order = KeyOrder(c, result[k], result[k + 1]);
      if (c.Action == 2 ? order < 0 : order > 0)
        Fail("keys out of order at element " + std::to_string(k));
    }
  }
  for (uint32_t k = 1; k <= count; ++k)
    if (result[k] != expected[k])
      Fail("element " + std::to_string(k) + " differs from the quicksort's steps");
}

}  // namespace
}  // namespace vacant

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vacant::CheckSort(vacant::Decode(data, size));
  return 0;
}
