#include "farstore/sort.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "farstore/layout.h"

// The quicksort runs its steps exactly: middle pivot, scan up, scan down,
// meet, push the left part, and the two-element step. Only the scans are
// accelerated. A scan passes every element that compares "not strictly past
// the pivot", and for a fixed pivot that test depends on one number per
// element: the rank of its key window among all the windows. So the scans
// test ranks held by position, and skip whole runs of 64 positions whose
// smallest and largest rank cannot stop them. Without this, N equal keys
// cost N²/2 comparisons (85 million for a full store); the exchanges, and so
// the order produced, are the same either way.

namespace vacant {

using namespace store_layout;

class StoreSorter {
 public:
  explicit StoreSorter(FarStore& store) : store_(store) {}

  int16_t Sort(int16_t Last, int16_t StoreNumber, int16_t Action, int16_t KeyStart,
               int16_t KeyLength);

 private:
  struct Text {
    const uint8_t* Bytes = nullptr;
    uint32_t Length = 0;
  };
  // What stops a scan: a rank of at least after_min is strictly after the
  // pivot, one of at most before_max strictly before it.
  struct PivotBounds {
    int32_t AfterMin;
    int32_t BeforeMax;
  };

  // A byte beyond a text's end counts as a blank, as StoreGet would return it.
  uint8_t ByteAt(const Text& text, uint32_t index) const {
    return index < text.Length ? text.Bytes[index] : ' ';
  }
  int CompareWindows(const Text& a, uint32_t width_a, const Text& b, uint32_t width_b) const;
  int Compare(uint32_t a, uint32_t b) const;
  void Exchange(uint32_t a, uint32_t b);
  void RankTexts();
  void RankShortKeys(const std::vector<uint32_t>& order);
  PivotBounds BoundsFor(uint32_t pivot) const;
  uint32_t ScanUp(uint32_t i, uint32_t j, uint32_t m, const PivotBounds& bounds);
  uint32_t ScanDown(uint32_t i, uint32_t j, uint32_t m, const PivotBounds& bounds);
  void Run();

  // Leftmost (or rightmost) position in lo..hi other than except whose rank
  // is at least bound (at_least) or at most bound; -1 when there is none.
  int32_t Find(uint32_t lo, uint32_t hi, uint32_t except, int32_t bound, bool at_least,
               bool leftmost);
  // Recomputes the smallest and largest rank of a run of positions.
  void Refresh(uint32_t run);

  FarStore& store_;
  uint8_t* base_ = nullptr;
  uint8_t* first_block_ = nullptr;
  uint32_t last_ = 0;
  uint32_t key_offset_ = 0;
  uint32_t key_length_ = 0;
  bool descending_ = false;

  std::vector<Text> texts_;        // by the element number each text had at the start
  std::vector<uint32_t> text_at_;  // position -> index into texts_
  std::vector<int32_t> rank_;      // index into texts_ -> rank of its key window
  std::vector<uint32_t> by_rank_;  // rank -> a text with that window
  std::vector<int32_t> rank_at_;   // position -> rank of the text there
  static constexpr uint32_t kRun = 64;
  std::vector<int32_t> run_min_;  // smallest and largest rank of each run of
  std::vector<int32_t> run_max_;  // positions, redone when the run is stale
  std::vector<uint8_t> run_stale_;
};

int StoreSorter::CompareWindows(const Text& a, uint32_t width_a, const Text& b,
                                uint32_t width_b) const {
  const uint32_t n = std::min(width_a, width_b);
  const uint32_t s = key_offset_;
  if (n > 0 && s + n <= a.Length && s + n <= b.Length) {
    const int order = std::memcmp(a.Bytes + s, b.Bytes + s, n);
    if (order != 0) return order < 0 ? -1 : 1;
  } else {
    for (uint32_t q = 0; q < n; ++q) {
      const uint8_t x = ByteAt(a, s + q);
      const uint8_t y = ByteAt(b, s + q);
      if (x != y) return x < y ? -1 : 1;
    }
  }
  if (width_a == width_b) return 0;
  return width_a < width_b ? -1 : 1;
}

// Negative: element a goes before b; positive: after; 0: equal. The key
// length stands in for a's length only.
int StoreSorter::Compare(uint32_t a, uint32_t b) const {
  if (a == b) return 0;
  const Text& text_a = texts_[text_at_[a]];
  const Text& text_b = texts_[text_at_[b]];
  const uint32_t width_a = key_length_ != 0 ? key_length_ : text_a.Length;
  return CompareWindows(text_a, width_a, text_b, text_b.Length);
}

void StoreSorter::Exchange(uint32_t a, uint32_t b) {
  if (a == b) return;
  const uint32_t position_a = a * kEntryBytes;
  const uint32_t position_b = b * kEntryBytes;
  const DirectoryEntry entry_a = ReadEntry(base_, position_a);
  const DirectoryEntry entry_b = ReadEntry(base_, position_b);
  auto refer = [this](const DirectoryEntry& entry, uint32_t position) {
    if (entry.Offset == 0) return;
    uint8_t* record = first_block_ + entry.Block * kBlockBytes + entry.Offset - kRecordHeaderBytes;
    Write16(record + kReferenceField, static_cast<uint16_t>(position));
  };
  refer(entry_a, position_b);
  refer(entry_b, position_a);
  WriteEntry(base_, position_a, entry_b);
  WriteEntry(base_, position_b, entry_a);

  std::swap(text_at_[a], text_at_[b]);
  if (rank_at_[a] != rank_at_[b]) {
    std::swap(rank_at_[a], rank_at_[b]);
    run_stale_[a / kRun] = 1;
    run_stale_[b / kRun] = 1;
  }
}

// Ranks the key windows: the first K bytes from the key offset, or with K 0
// the whole text's length from there. Comparing against a pivot only ever
// reads a prefix of such a window, and texts sharing a prefix have
// neighbouring ranks, so every scan test becomes a rank bound.
void StoreSorter::RankTexts() {
  std::vector<uint32_t> order(last_);
  for (uint32_t k = 0; k < last_; ++k) order[k] = k + 1;
  rank_.assign(last_ + 1, 0);
  by_rank_.clear();
  if (key_length_ != 0 && key_length_ <= 16) {
    RankShortKeys(order);
    return;
  }
  auto width = [this](const Text& text) { return key_length_ != 0 ? key_length_ : text.Length; };
  auto compare = [&](uint32_t x, uint32_t y) {
    return CompareWindows(texts_[x], width(texts_[x]), texts_[y], width(texts_[y]));
  };
  std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) { return compare(x, y) < 0; });
  for (uint32_t k = 0; k < last_; ++k) {
    if (k == 0 || compare(by_rank_.back(), order[k]) != 0) by_rank_.push_back(order[k]);
    rank_[order[k]] = static_cast<int32_t>(by_rank_.size() - 1);
  }
}

// Windows of up to 16 bytes, all of the same width, order as two big-endian
// numbers; sorting those is several times faster than comparing in place.
void StoreSorter::RankShortKeys(const std::vector<uint32_t>& order) {
  struct Key {
    uint64_t High, Low;
    uint32_t Text;
  };
  std::vector<Key> keys(order.size());
  for (size_t k = 0; k < order.size(); ++k) {
    const Text& text = texts_[order[k]];
    uint64_t half[2] = {0, 0};
    for (uint32_t q = 0; q < key_length_; ++q) {
      half[q / 8] |= static_cast<uint64_t>(ByteAt(text, key_offset_ + q)) << (56 - 8 * (q % 8));
    }
    keys[k] = Key{half[0], half[1], order[k]};
  }
  std::sort(keys.begin(), keys.end(), [](const Key& x, const Key& y) {
    return x.High != y.High ? x.High < y.High : x.Low < y.Low;
  });
  for (size_t k = 0; k < keys.size(); ++k) {
    if (k == 0 || keys[k].High != keys[k - 1].High || keys[k].Low != keys[k - 1].Low) {
      by_rank_.push_back(keys[k].Text);
    }
    rank_[keys[k].Text] = static_cast<int32_t>(by_rank_.size() - 1);
  }
}

StoreSorter::PivotBounds StoreSorter::BoundsFor(uint32_t pivot) const {
  const Text& text = texts_[text_at_[pivot]];
  const int32_t rank = rank_[text_at_[pivot]];
  if (key_length_ == 0) return PivotBounds{rank + 1, rank - 1};

  // Only the first n window bytes are compared; then K against the pivot's
  // length decides a tie. Ranks lo to hi share the pivot's n-byte prefix.
  const uint32_t n = std::min(key_length_, text.Length);
  int32_t lo = rank;
  int32_t hi = rank;
  if (n < key_length_) {
    auto prefix_order = [&](uint32_t r) { return CompareWindows(texts_[by_rank_[r]], n, text, n); };
    const auto ranks = static_cast<int32_t>(by_rank_.size());
    int32_t first = 0, count = rank;  // lower bound within [0, rank)
    while (count > 0) {
      const int32_t half = count / 2;
      if (prefix_order(first + half) < 0) {
        first += half + 1;
        count -= half + 1;
      } else {
        count = half;
      }
    }
    lo = first;
    first = rank + 1;
    count = ranks - first;  // upper bound within (rank, ranks)
    while (count > 0) {
      const int32_t half = count / 2;
      if (prefix_order(first + half) <= 0) {
        first += half + 1;
        count -= half + 1;
      } else {
        count = half;
      }
    }
    hi = first - 1;
  }
  const bool tie_after = key_length_ > text.Length;
  const bool tie_before = key_length_ < text.Length;
  return PivotBounds{tie_after ? lo : hi + 1, tie_before ? hi : lo - 1};
}

// The position where scan up stops after i, or j when it meets j.
uint32_t StoreSorter::ScanUp(uint32_t i, uint32_t j, uint32_t m, const PivotBounds& bounds) {
  if (i + 1 >= j) return j;
  const int32_t found = descending_ ? Find(i + 1, j - 1, m, bounds.BeforeMax, false, true)
                                    : Find(i + 1, j - 1, m, bounds.AfterMin, true, true);
  return found < 0 ? j : static_cast<uint32_t>(found);
}

// The position where scan down stops below j, or i when it meets i.
uint32_t StoreSorter::ScanDown(uint32_t i, uint32_t j, uint32_t m, const PivotBounds& bounds) {
  if (i + 1 >= j) return i;
  const int32_t found = descending_ ? Find(i + 1, j - 1, m, bounds.AfterMin, true, false)
                                    : Find(i + 1, j - 1, m, bounds.BeforeMax, false, false);
  return found < 0 ? i : static_cast<uint32_t>(found);
}

void StoreSorter::Run() {
  // stack[level] is the exclusive end of a range; level 0 is unused.
  std::vector<uint32_t> stack = {0, last_ + 1};
  stack.reserve(512);
  uint32_t level = 1;
  uint32_t left = 1;
  while (level > 0) {
    uint32_t j = stack[level];
    uint32_t i = left - 1;
    if (j - left >= 3) {
      const uint32_t m = (i + j) / 2;
      const PivotBounds bounds = BoundsFor(m);
      for (;;) {
        i = ScanUp(i, j, m, bounds);
        if (i == j) break;
        j = ScanDown(i, j, m, bounds);
        if (j == i) break;
        Exchange(i, j);
      }
      if (i > m) --i;
      Exchange(m, i);
      ++level;
      if (level == stack.size()) {
        stack.push_back(i);
      } else {
        stack[level] = i;
      }
      continue;
    }
    if (j - left == 2) {
      const int order = Compare(left, left + 1);
      if (descending_ ? order < 0 : order > 0) Exchange(left, left + 1);
    }
    left = stack[level] + 1;
    --level;
  }
}

void StoreSorter::Refresh(uint32_t run) {
  const auto first = rank_at_.begin() + run * kRun;
  const auto [low, high] = std::minmax_element(first, first + kRun);
  run_min_[run] = *low;
  run_max_[run] = *high;
  run_stale_[run] = 0;
}

int32_t StoreSorter::Find(uint32_t lo, uint32_t hi, uint32_t except, int32_t bound, bool at_least,
                          bool leftmost) {
  // An element compares equal to itself, whatever its rank.
  auto stops = [&](uint32_t p) {
    return p != except && (at_least ? rank_at_[p] >= bound : rank_at_[p] <= bound);
  };
  // One by one over from..to (inclusive, either direction); -1 if none stops.
  auto scan = [&](uint32_t from, uint32_t to) -> int32_t {
    if (from <= to) {
      for (uint32_t p = from; p <= to; ++p) {
        if (stops(p)) return static_cast<int32_t>(p);
      }
    } else {
      for (uint32_t p = from + 1; p-- > to;) {
        if (stops(p)) return static_cast<int32_t>(p);
      }
    }
    return -1;
  };
  auto may_stop = [&](uint32_t run) {
    if (run_stale_[run] != 0) Refresh(run);
    return at_least ? run_max_[run] >= bound : run_min_[run] <= bound;
  };
  // Runs first_run .. end_run - 1 lie wholly inside lo..hi.
  const uint32_t first_run = (lo + kRun - 1) / kRun;
  const uint32_t end_run = (hi + 1) / kRun;
  if (first_run >= end_run) return leftmost ? scan(lo, hi) : scan(hi, lo);
  const uint32_t inner_lo = first_run * kRun;
  const uint32_t inner_hi = end_run * kRun - 1;
  int32_t found = -1;
  if (leftmost) {
    if (lo < inner_lo && (found = scan(lo, inner_lo - 1)) >= 0) return found;
    for (uint32_t run = first_run; run < end_run; ++run) {
      if (may_stop(run) && (found = scan(run * kRun, run * kRun + kRun - 1)) >= 0) return found;
    }
    return hi > inner_hi ? scan(inner_hi + 1, hi) : -1;
  }
  if (hi > inner_hi && (found = scan(hi, inner_hi + 1)) >= 0) return found;
  for (uint32_t run = end_run; run-- > first_run;) {
    if (may_stop(run) && (found = scan(run * kRun + kRun - 1, run * kRun)) >= 0) return found;
  }
  return lo < inner_lo ? scan(inner_lo - 1, lo) : -1;
}

int16_t StoreSorter::Sort(int16_t Last, int16_t StoreNumber, int16_t Action, int16_t KeyStart,
                          int16_t KeyLength) {
  if (StoreNumber < 0 || StoreNumber >= FarStore::kStores) return 3;
  const FarStore::StoreDescriptor& store = store_.stores_[StoreNumber];
  if (store.EntryCount == 0) return 3;
  last_ = static_cast<uint16_t>(Last);
  // Beyond the count the directory ends; refuse rather than read past it.
  if (last_ >= store.EntryCount) return 8;
  if (last_ < 2) return 0;

  base_ = store.Base;
  first_block_ = store.FirstBlock;
  key_offset_ = KeyStart == 0 ? 0 : static_cast<uint16_t>(KeyStart) - 1u;
  key_length_ = static_cast<uint16_t>(KeyLength);
  descending_ = Action == 2;

  texts_.assign(last_ + 1, Text{});
  text_at_.resize(last_ + 1);
  for (uint32_t k = 0; k <= last_; ++k) {
    text_at_[k] = k;
    const DirectoryEntry entry = ReadEntry(base_, k * kEntryBytes);
    if (k > 0 && entry.Offset != 0) {
      texts_[k] = Text{first_block_ + entry.Block * kBlockBytes + entry.Offset, entry.Length};
    }
  }
  RankTexts();

  // Whole runs only: positions beyond N are never inside a scan, so their
  // filler rank never decides one.
  const uint32_t runs = last_ / kRun + 1;
  rank_at_.assign(runs * kRun, 0);
  for (uint32_t k = 1; k <= last_; ++k) rank_at_[k] = rank_[k];
  run_min_.assign(runs, 0);
  run_max_.assign(runs, 0);
  run_stale_.assign(runs, 1);
  Run();
  return 0;
}

void StoreSort(FarStore& Store, int16_t Last, int16_t StoreNumber, int16_t Action, int16_t KeyStart,
               int16_t KeyLength, int16_t& ECode) {
  StoreSorter sorter(Store);
  ECode = sorter.Sort(Last, StoreNumber, Action, KeyStart, KeyLength);
}

}  // namespace vacant
