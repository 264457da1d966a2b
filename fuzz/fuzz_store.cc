// The far record store against a plain model.
//
// Input: steps of 6 bytes [kind, store, x low, x high, y low, y high]; a
// short last step is dropped. Kinds (kind % 8): 0 reserve, 1 and 6 put,
// 2 put of an empty text, 3 replace a value, 4 get, 5 release, 7 switch the
// allocator's refusals. The model holds what every element should contain
// and lays the blocks out and places records as the store documents it
// (first fit in block order, compaction of blocks with released records up
// to the first with room), so every ECode, every size reported and every
// text read back is checked, and the store's own consistency check runs
// after each step. Texts are made from the step, so lengths up to a whole
// block cost no input bytes.
//
// With VACANT_FUZZ_STATS set, the numbers of puts and of compactions (and
// of those that made room) the model saw go to standard error at exit:
// scripts/fuzz.sh checks that the seeds reach a compaction that makes room.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "farstore/store.h"
#include "farstore/test_allocator.h"

namespace vacant {
namespace {

constexpr uint32_t kAllocatorLimit = 2u << 20;
constexpr int kStores = FarStore::kStores;

long g_puts = 0;
long g_compactions = 0;
long g_compactions_with_room = 0;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz_store: %s\n", what.c_str());
  std::abort();
}

void Expect(long got, long want, const std::string& what) {
  if (got != want) Fail(what + ": got " + std::to_string(got) + ", want " + std::to_string(want));
}

struct ModelBlock {
  uint32_t End = 0;
  uint32_t Used = 0;  // bytes handed out after the 10-byte header
  uint32_t Live = 0;  // of those, the bytes of live records
  bool Released = false;
};

struct ModelStore {
  uint32_t Paragraphs = 0;  // 0: no reservation
  uint32_t Entries = 0;     // 0: not usable
  std::vector<ModelBlock> Blocks;
  std::map<uint32_t, std::string> Values;  // non-empty elements only
  std::map<uint32_t, uint32_t> BlockOf;
};

std::string MakeText(uint32_t length, uint32_t seed) {
  std::string text(length, '\0');
  uint32_t state = seed * 2654435761u + 1;
  for (uint32_t i = 0; i < length; ++i) {
    state = state * 1103515245u + 12345u;
    text[i] = static_cast<char>(state >> 23);
  }
  return text;
}

// Lays out a reservation as the store documents it; returns the free total.
int64_t LayOut(ModelStore& m) {
  const uint32_t head = m.Entries * 5 + 256;
  const uint32_t cleared = (head / 2 + 1) * 2;
  const uint32_t first = (cleared + 15) / 16;
  uint32_t remaining = m.Paragraphs - first;
  m.Blocks.clear();
  m.Values.clear();
  m.BlockOf.clear();
  int64_t free_total = 0;
  while (remaining > 0) {
    const uint32_t paragraphs = std::min<uint32_t>(remaining, 4096);
    remaining -= paragraphs;
    ModelBlock block;
    block.End = paragraphs == 4096 ? 65535 : paragraphs * 16;
    m.Blocks.push_back(block);
    free_total += block.End - 10;
  }
  return free_total;
}

class StoreFuzzer {
 public:
  StoreFuzzer() : allocator_(kAllocatorLimit), store_(allocator_) {}

  void Step(uint32_t index, const uint8_t* b) {
    const uint8_t kind = b[0] % 8;
    const int16_t number = StoreNumber(b[1]);
    const uint16_t x = static_cast<uint16_t>(b[2] | (b[3] << 8));
    const uint16_t y = static_cast<uint16_t>(b[4] | (b[5] << 8));
    switch (kind) {
      case 0:
        Reserve(number, b[1] >> 5, x, y);
        break;
      case 1:
      case 6:
        Put(number, Element(number, y), MakeText(TextLength(x), index));
        break;
      case 2:
        Put(number, Element(number, y), "");
        break;
      case 3:
        Replace(number, y, MakeText(TextLength(x), index));
        break;
      case 4:
        Get(number, Element(number, y), x % 300);
        break;
      case 5:
        Release(number);
        break;
      case 7:
        allocator_.RefuseAllocation = (b[1] & 1) != 0;
        allocator_.RefuseFree = (b[1] & 2) != 0;
        break;
    }
    if (number >= 0 && number < kStores) {
      const std::string fault = store_.CheckConsistency(number);
      if (!fault.empty()) Fail("after step " + std::to_string(index) + ": " + fault);
    }
  }

  // Reads every element back and gives all memory back.
  void Finish() {
    for (int16_t n = 0; n < kStores; ++n) {
      const ModelStore& m = model_[n];
      if (m.Entries == 0) continue;
      std::vector<uint32_t> elements;
      for (const auto& [e, value] : m.Values) elements.push_back(e);
      for (uint32_t e = 0; e < std::min<uint32_t>(m.Entries, 100); ++e) elements.push_back(e);
      for (uint32_t e : elements) Get(n, static_cast<int16_t>(e), 0);
    }
    allocator_.RefuseFree = false;
    for (int16_t n = 0; n < kStores; ++n) Release(n);
    Expect(allocator_.BlocksHeld(), 0, "blocks held after releasing every store");
  }

 private:
  // Mostly store 1, now and then another or one outside 0 to 19.
  static int16_t StoreNumber(uint8_t b) {
    const uint8_t pick = b & 31;
    if (pick < 20) return pick < 12 ? 1 : static_cast<int16_t>(pick);
    return pick < 26 ? -1 : 20;
  }

  // An element inside the store mostly; sometimes the one past its end.
  int16_t Element(int16_t number, uint16_t y) const {
    if (number < 0 || number >= kStores || model_[number].Entries == 0)
      return static_cast<int16_t>(y);
    const uint32_t entries = model_[number].Entries;
    if ((y & 0x8000) != 0) return static_cast<int16_t>(y);
    return static_cast<int16_t>(y % (entries + 1));
  }

  // Mostly short texts, so that blocks fill and compaction runs.
  static uint32_t TextLength(uint16_t x) {
    switch (x >> 14) {
      case 0:
        return x % 16;
      case 1:
        return x % 300;
      case 2:
        return x % 4000;
      default:
        return std::min<uint32_t>((x & 0x3FFF) * 5, 66000);
    }
  }

  static int32_t ReserveSize(uint8_t size_class, uint16_t x) {
    static constexpr std::array<int32_t, 12> kSpecial = {
        0, 1, 16, 271, 272, 65536, 65537, 1048560, 1048561, -1, 2147483647, 334464};
    switch (size_class & 3) {
      case 0:
        return 300 + (x % 2000);  // one small block
      case 1:
        return x;  // one block or less
      case 2:
        return static_cast<int32_t>(x) * 8;  // up to 8 blocks
      default:
        return kSpecial[x % kSpecial.size()];
    }
  }

  static int16_t ReserveCount(uint8_t size_class, uint16_t y) {
    if (size_class & 4) {
      static constexpr std::array<uint16_t, 6> kSpecial = {0, 13048, 13049, 13050, 65535, 9556};
      return static_cast<int16_t>(kSpecial[y % kSpecial.size()]);
    }
    return static_cast<int16_t>(y % 400);
  }

  uint32_t InUseParagraphs() const {
    uint32_t total = 0;
    for (const ModelStore& m : model_) total += m.Paragraphs;
    return total;
  }

  void Reserve(int16_t number, uint8_t size_class, uint16_t x, uint16_t y) {
    int32_t size = ReserveSize(size_class, x);
    const int16_t count = ReserveCount(size_class, y);
    const int32_t asked = size;
    int16_t ECode = -99;
    store_.StoreControl(store_action::kReserve, number, size, count, ECode);
    const std::string what = "reserve " + std::to_string(asked) + " count " + std::to_string(count);

    if (asked <= 0) return Expect(ECode, 6, what), Expect(size, asked, what + " size");
    const uint32_t paragraphs = static_cast<uint32_t>((static_cast<int64_t>(asked) + 15) / 16);
    if (number < 0 || number >= kStores) return Expect(ECode, 3, what), Expect(size, asked, what);
    ModelStore& m = model_[number];
    if (m.Paragraphs != 0) {
      if (m.Paragraphs < paragraphs) return Expect(ECode, 1, what), Expect(size, asked, what);
    } else if (paragraphs > 65535) {
      return Expect(ECode, 1, what), Expect(size, asked, what + " size");
    } else {
      const uint32_t available = (kAllocatorLimit / 16) - InUseParagraphs();
      if (allocator_.RefuseAllocation || paragraphs > available) {
        Expect(ECode, 1, what);
        return Expect(size, std::min<uint32_t>(available, 65535), what + " largest block");
      }
      m.Paragraphs = paragraphs;
    }
    const uint32_t entries = static_cast<uint16_t>(count) + 1u;
    m.Entries = 0;
    m.Values.clear();
    m.BlockOf.clear();
    if (entries > 13050 || entries * 5 + 256 >= static_cast<uint32_t>(asked))
      return Expect(ECode, 7, what);
    m.Entries = entries;
    Expect(ECode, 0, what);
    Expect(size, LayOut(m), what + " free bytes");
  }

  // The element check that put and get share; -1 when it passes.
  int ExpectedCheck(int16_t number, int16_t element) const {
    if (number < 0 || number >= kStores || model_[number].Entries == 0) return 3;
    if (static_cast<uint16_t>(element) > model_[number].Entries - 1) return 8;
    return -1;
  }

  void Put(int16_t number, int16_t element, const std::string& text) {
    int16_t ECode = -99;
    store_.StorePut(number, element, text, ECode);
    const std::string what =
        "put element " + std::to_string(element) + " length " + std::to_string(text.size());
    if (int check = ExpectedCheck(number, element); check >= 0) return Expect(ECode, check, what);
    ++g_puts;
    ModelStore& m = model_[number];
    const auto e = static_cast<uint16_t>(element);
    if (auto old = m.Values.find(e); old != m.Values.end()) {
      ModelBlock& block = m.Blocks[m.BlockOf[e]];
      block.Live -= static_cast<uint32_t>(old->second.size()) + 3;
      block.Released = true;
      m.Values.erase(old);
      m.BlockOf.erase(e);
    }
    if (text.empty()) return Expect(ECode, 0, what);
    const uint32_t need = static_cast<uint32_t>(std::min<size_t>(text.size(), 65535)) + 3;
    int chosen = -1;
    for (size_t k = 0; k < m.Blocks.size() && chosen < 0; ++k)
      if (m.Blocks[k].End - 10 - m.Blocks[k].Used > need) chosen = static_cast<int>(k);
    if (chosen < 0) {
      ++g_compactions;
      for (size_t k = 0; k < m.Blocks.size() && chosen < 0; ++k) {
        ModelBlock& block = m.Blocks[k];
        if (!block.Released) continue;
        block.Used = block.Live;
        if (block.End - 10 - block.Used > need) chosen = static_cast<int>(k);
      }
      if (chosen >= 0) ++g_compactions_with_room;
    }
    if (chosen < 0) return Expect(ECode, 10, what);
    Expect(ECode, 0, what);
    ModelBlock& block = m.Blocks[chosen];
    block.Used += need;
    block.Live += need;
    m.Values[e] = text;
    m.BlockOf[e] = static_cast<uint32_t>(chosen);
  }

  void Replace(int16_t number, uint16_t y, const std::string& text) {
    if (number < 0 || number >= kStores || model_[number].Values.empty()) return;
    const ModelStore& m = model_[number];
    auto it = m.Values.begin();
    std::advance(it, y % m.Values.size());
    Put(number, static_cast<int16_t>(it->first), text);
  }

  void Get(int16_t number, int16_t element, uint32_t wanted) {
    const std::string what = "get element " + std::to_string(element);
    std::string text(wanted, '#');
    const std::string before = text;
    int16_t length = -99, ECode = -99;
    store_.StoreGet(length, number, element, text, ECode);
    if (int check = ExpectedCheck(number, element); check >= 0) {
      Expect(ECode, check, what);
      if (text != before) Fail(what + ": text changed by a failed get");
      return;
    }
    Expect(ECode, 0, what);
    const ModelStore& m = model_[number];
    auto found = m.Values.find(static_cast<uint16_t>(element));
    const std::string value = found == m.Values.end() ? "" : found->second;
    if (wanted == 0) {
      // Nothing copied; the whole length comes back, as 16 bits.
      Expect(static_cast<uint16_t>(length), static_cast<uint16_t>(value.size()), what);
    } else {
      std::string expected = value.substr(0, wanted);
      Expect(length, static_cast<long>(expected.size()), what + " length");
      expected.resize(wanted, ' ');
      if (text != expected) Fail(what + ": wrong bytes");
    }
    // The whole value too, so that compaction and replacement are checked
    // against every byte.
    if (!value.empty()) {
      std::string whole(value.size(), ' ');
      store_.StoreGet(length, number, element, whole, ECode);
      if (whole != value) Fail(what + ": value differs from the model");
    }
  }

  void Release(int16_t number) {
    int32_t size = 12345;
    int16_t ECode = -99;
    store_.StoreControl(store_action::kRelease, number, size, 0, ECode);
    const std::string what = "release store " + std::to_string(number);
    if (number < 0 || number >= kStores) return Expect(ECode, 3, what);
    ModelStore& m = model_[number];
    if (m.Paragraphs != 0 && allocator_.RefuseFree) return Expect(ECode, 5, what);
    Expect(ECode, 0, what);
    m = ModelStore{};
  }

  farstore_test::TestAllocator allocator_;
  FarStore store_;
  std::array<ModelStore, kStores> model_{};
};

void ReportStats() {
  std::fprintf(stderr, "fuzz_store: %ld puts, %ld compactions, %ld made room\n", g_puts,
               g_compactions, g_compactions_with_room);
}

}  // namespace
}  // namespace vacant

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (std::getenv("VACANT_FUZZ_STATS") != nullptr) std::atexit(vacant::ReportStats);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vacant::StoreFuzzer fuzzer;
  for (size_t at = 0, index = 0; at + 6 <= size; at += 6, ++index)
    fuzzer.Step(static_cast<uint32_t>(index), data + at);
  fuzzer.Finish();
  return 0;
}
