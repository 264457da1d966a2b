#include "farstore/sort.h"

#include <algorithm>
#include <cstring>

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
//
// When every window differs (and no text is shorter than the key), the
// comparison is a strict order of the windows, so the quicksort can only
// end in the one sorted order: the directory is then written in rank order
// at once, without the quicksort's steps.
//
// All working memory is the store's workspace, taken when the store was
// reserved: the sort allocates nothing.

namespace vacant {

using namespace store_layout;

namespace {

// One element's key, as the ranking sorts them.
struct SortKey {
  uint64_t Prefix;   // the window's first 8 bytes, big-endian: decides most pairs alone
  uint32_t Locator;  // block × 65,536 + offset, as the element's directory entry had it
  uint16_t Length;
  uint16_t Tag;  // the element number, then, once ranked, the rank
};

constexpr uint32_t kRun = 64;

size_t Align8(size_t bytes) { return (bytes + 7) & ~size_t{7}; }

// Where each table lies in the workspace of a store of entries elements.
struct WorkspaceLayout {
  size_t Keys, RankAt, RunMin, RunMax, RunStale, Stack, Total;
};

WorkspaceLayout LayoutFor(uint32_t entries) {
  const size_t runs = entries / kRun + 1;
  WorkspaceLayout at{};
  at.Keys = 0;
  at.RankAt = Align8(at.Keys + entries * sizeof(SortKey));
  at.RunMin = Align8(at.RankAt + runs * kRun * sizeof(uint16_t));
  at.RunMax = Align8(at.RunMin + runs * sizeof(uint16_t));
  at.RunStale = Align8(at.RunMax + runs * sizeof(uint16_t));
  at.Stack = Align8(at.RunStale + runs);
  at.Total = Align8(at.Stack + (entries + 2) * sizeof(uint16_t));
  return at;
}

}  // namespace

size_t SortWorkspaceBytes(uint32_t entries) { return LayoutFor(entries).Total; }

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
  Text TextAt(uint32_t position) const {
    const DirectoryEntry entry = ReadEntry(base_, position * kEntryBytes);
    if (entry.Offset == 0) return Text{};
    return Text{first_block_ + entry.Block * kBlockBytes + entry.Offset, entry.Length};
  }
  Text TextOf(const SortKey& key) const { return Text{first_block_ + key.Locator, key.Length}; }
  uint32_t Width(const Text& text) const { return key_length_ != 0 ? key_length_ : text.Length; }
  uint64_t PrefixOf(const Text& text) const;
  int CompareWindows(const Text& a, uint32_t width_a, const Text& b, uint32_t width_b) const;
  int CompareKeys(const SortKey& a, const SortKey& b) const;
  int Compare(uint32_t a, uint32_t b) const;
  void Exchange(uint32_t a, uint32_t b);
  // Sorts the keys and numbers their windows; returns how many differ.
  uint32_t RankTexts();
  void WriteInRankOrder();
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

  // In the store's workspace.
  SortKey* keys_ = nullptr;      // elements 1 to N, sorted by window once ranked
  uint16_t* rank_at_ = nullptr;  // position -> rank of the text there
  uint16_t* run_min_ = nullptr;  // smallest and largest rank of each run of
  uint16_t* run_max_ = nullptr;  // positions, redone when the run is stale
  uint8_t* run_stale_ = nullptr;
  uint16_t* stack_ = nullptr;  // stack_[level] is the exclusive end of a range
};

uint64_t StoreSorter::PrefixOf(const Text& text) const {
  // Past the window's width the prefix holds 0, below every byte, since a
  // shorter window that agrees goes first.
  const uint32_t width = Width(text);
  uint64_t prefix = 0;
  for (uint32_t q = 0; q < 8; ++q)
    prefix = (prefix << 8) | (q < width ? ByteAt(text, key_offset_ + q) : 0u);
  return prefix;
}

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

int StoreSorter::CompareKeys(const SortKey& a, const SortKey& b) const {
  if (a.Prefix != b.Prefix) return a.Prefix < b.Prefix ? -1 : 1;
  const Text text_a = TextOf(a), text_b = TextOf(b);
  return CompareWindows(text_a, Width(text_a), text_b, Width(text_b));
}

// Negative: element a goes before b; positive: after; 0: equal. The key
// length stands in for a's length only.
int StoreSorter::Compare(uint32_t a, uint32_t b) const {
  if (a == b) return 0;
  const Text text_a = TextAt(a);
  const Text text_b = TextAt(b);
  return CompareWindows(text_a, Width(text_a), text_b, text_b.Length);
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
uint32_t StoreSorter::RankTexts() {
  std::sort(keys_, keys_ + last_,
            [this](const SortKey& x, const SortKey& y) { return CompareKeys(x, y) < 0; });
  uint32_t ranks = 0;
  for (uint32_t k = 0; k < last_; ++k) {
    if (k == 0 || CompareKeys(keys_[k - 1], keys_[k]) != 0) ++ranks;
    rank_at_[keys_[k].Tag] = static_cast<uint16_t>(ranks - 1);
    keys_[k].Tag = static_cast<uint16_t>(ranks - 1);
  }
  return ranks;
}

void StoreSorter::WriteInRankOrder() {
  for (uint32_t k = 0; k < last_; ++k) {
    const SortKey& key = keys_[k];
    const uint32_t position = (descending_ ? last_ - k : k + 1) * kEntryBytes;
    const DirectoryEntry entry{static_cast<uint8_t>(key.Locator >> 16),
                               static_cast<uint16_t>(key.Locator), key.Length};
    WriteEntry(base_, position, entry);
    if (entry.Offset != 0) {
      uint8_t* record = first_block_ + key.Locator - kRecordHeaderBytes;
      Write16(record + kReferenceField, static_cast<uint16_t>(position));
    }
  }
}

StoreSorter::PivotBounds StoreSorter::BoundsFor(uint32_t pivot) const {
  const Text text = TextAt(pivot);
  const int32_t rank = rank_at_[pivot];
  if (key_length_ == 0) return PivotBounds{rank + 1, rank - 1};

  // Only the first n window bytes are compared; then K against the pivot's
  // length decides a tie. Ranks lo to hi share the pivot's n-byte prefix.
  const uint32_t n = std::min(key_length_, text.Length);
  int32_t lo = rank;
  int32_t hi = rank;
  if (n < key_length_) {
    // The keys lie in window order, so their n-byte prefixes do too.
    auto prefix_order = [&](uint32_t k) { return CompareWindows(TextOf(keys_[k]), n, text, n); };
    uint32_t first = 0, count = last_;  // the first key not before the pivot's prefix
    while (count > 0) {
      const uint32_t half = count / 2;
      if (prefix_order(first + half) < 0) {
        first += half + 1;
        count -= half + 1;
      } else {
        count = half;
      }
    }
    lo = keys_[first].Tag;
    count = last_ - first;  // the first key after it
    while (count > 0) {
      const uint32_t half = count / 2;
      if (prefix_order(first + half) <= 0) {
        first += half + 1;
        count -= half + 1;
      } else {
        count = half;
      }
    }
    hi = keys_[first - 1].Tag;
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
  // Each level's range lies inside the one below it, less that one's pivot,
  // so N levels (level 0 unused) always suffice.
  stack_[1] = static_cast<uint16_t>(last_ + 1);
  uint32_t level = 1;
  uint32_t left = 1;
  while (level > 0) {
    uint32_t j = stack_[level];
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
      stack_[++level] = static_cast<uint16_t>(i);
      continue;
    }
    if (j - left == 2) {
      const int order = Compare(left, left + 1);
      if (descending_ ? order < 0 : order > 0) Exchange(left, left + 1);
    }
    left = stack_[level] + 1u;
    --level;
  }
}

void StoreSorter::Refresh(uint32_t run) {
  const uint16_t* first = rank_at_ + run * kRun;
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
  if (StoreNumber < 0 || StoreNumber >= FarStore::kStores) return store_ecode::kBadStore;
  const FarStore::StoreDescriptor& store = store_.stores_[StoreNumber];
  if (store.EntryCount == 0 || store.Workspace == nullptr) return store_ecode::kBadStore;
  last_ = static_cast<uint16_t>(Last);
  // Beyond the count the directory ends; refuse rather than read past it.
  if (last_ >= store.EntryCount) return store_ecode::kBadElement;
  if (last_ < 2) return store_ecode::kSuccess;

  base_ = store.Base;
  first_block_ = store.FirstBlock;
  key_offset_ = KeyStart == 0 ? 0 : static_cast<uint16_t>(KeyStart) - 1u;
  key_length_ = static_cast<uint16_t>(KeyLength);
  descending_ = Action == sort_action::kDescending;

  const WorkspaceLayout at = LayoutFor(store.WorkspaceEntries);
  keys_ = reinterpret_cast<SortKey*>(store.Workspace + at.Keys);
  rank_at_ = reinterpret_cast<uint16_t*>(store.Workspace + at.RankAt);
  run_min_ = reinterpret_cast<uint16_t*>(store.Workspace + at.RunMin);
  run_max_ = reinterpret_cast<uint16_t*>(store.Workspace + at.RunMax);
  run_stale_ = store.Workspace + at.RunStale;
  stack_ = reinterpret_cast<uint16_t*>(store.Workspace + at.Stack);

  bool short_text = false;  // one shorter than the key compares by more than its window
  for (uint32_t k = 1; k <= last_; ++k) {
    const DirectoryEntry entry = ReadEntry(base_, k * kEntryBytes);
    const uint32_t locator = entry.Offset == 0 ? 0 : entry.Block * kBlockBytes + entry.Offset;
    const uint16_t length = entry.Offset == 0 ? 0 : entry.Length;
    const Text text{first_block_ + locator, length};
    keys_[k - 1] = SortKey{PrefixOf(text), locator, length, static_cast<uint16_t>(k)};
    if (length < key_length_) short_text = true;
  }
  // Whole runs only: positions outside 1 to N are never inside a scan, so
  // their filler rank never decides one.
  const uint32_t runs = last_ / kRun + 1;
  std::fill(rank_at_, rank_at_ + runs * kRun, 0);
  const uint32_t ranks = RankTexts();
  if (ranks == last_ && !short_text) {
    WriteInRankOrder();
    return store_ecode::kSuccess;
  }
  std::fill(run_stale_, run_stale_ + runs, 1);
  Run();
  return store_ecode::kSuccess;
}

void StoreSort(FarStore& Store, int16_t Last, int16_t StoreNumber, int16_t Action, int16_t KeyStart,
               int16_t KeyLength, int16_t& ECode) {
  StoreSorter sorter(Store);
  ECode = sorter.Sort(Last, StoreNumber, Action, KeyStart, KeyLength);
}

}  // namespace vacant
