#include "farstore/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "farstore/plain_sort.h"
#include "farstore/test_allocator.h"

namespace vacant {
namespace {

using farstore_test::TestAllocator;
using Texts = std::vector<std::string>;

constexpr int16_t kAscending = 0;
constexpr int16_t kDescending = 2;

std::string Name(const std::string& name) { return name + std::string(12 - name.size(), ' '); }

// Puts texts as elements 1 to N of store 1, sorts, and returns the elements
// in element order. Fails the test unless the store stays consistent.
Texts SortedTexts(const Texts& texts, int16_t action = kAscending, int16_t key_start = 1,
                  int16_t key_length = 12) {
  TestAllocator memory;
  FarStore store(memory);
  int32_t size = 1000000;
  int16_t ecode = 99;
  store.StoreControl(store_action::kReserve, 1, size, 13049, ecode);
  EXPECT_EQ(ecode, 0);
  for (size_t k = 0; k < texts.size(); ++k) {
    store.StorePut(1, static_cast<int16_t>(k + 1), texts[k], ecode);
    EXPECT_EQ(ecode, 0);
  }
  const auto last = static_cast<int16_t>(texts.size());
  StoreSort(store, last, 1, action, key_start, key_length, ecode);
  EXPECT_EQ(ecode, 0);
  EXPECT_EQ(store.CheckConsistency(1), "");
  Texts result;
  for (int16_t k = 1; k <= last; ++k) {
    std::string text(100, ' ');
    int16_t length = 0;
    store.StoreGet(length, 1, k, text, ecode);
    result.push_back(text.substr(0, length));
  }
  return result;
}

// The reference sort over a 0-based list of texts.
Texts PlainSort(const Texts& texts, bool descending, size_t s, size_t k) {
  farstore_test::ElementTexts t = texts;
  t.insert(t.begin(), "");  // elements from 1
  farstore_test::PlainSort(t, s, k, descending);
  t.erase(t.begin());
  return t;
}

TEST(StoreSortTest, WorkedExample) {
  const Texts start = {Name("DELTA.ZIP"), Name("ALPHA.ZIP"), Name("ECHO.ZIP"), Name("CHARLIE.ZIP"),
                       Name("BRAVO.ZIP")};
  const Texts ascending = {Name("ALPHA.ZIP"), Name("BRAVO.ZIP"), Name("CHARLIE.ZIP"),
                           Name("DELTA.ZIP"), Name("ECHO.ZIP")};
  EXPECT_EQ(SortedTexts(start), ascending);
  EXPECT_EQ(SortedTexts(start, kDescending), Texts(ascending.rbegin(), ascending.rend()));
}

TEST(StoreSortTest, FewElements) {
  const std::string a = Name("A.ZIP"), b = Name("B.ZIP");
  struct Case {
    Texts Start;
    int16_t Action;
    Texts Expected;
  };
  const Case cases[] = {
      {{}, kAscending, {}},
      {{b}, kAscending, {b}},
      {{a, b}, kAscending, {a, b}},
      {{b, a}, kAscending, {a, b}},
      {{a, b}, kDescending, {b, a}},
      {{a, a + "C:\\X\\"}, kDescending, {a + "C:\\X\\", a}},  // a before a longer text
      {{a + "C:\\X\\", a}, kAscending, {a + "C:\\X\\", a}},   // equal to a 12-byte text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Start.size() << " elements, action " << c.Action);
    EXPECT_EQ(SortedTexts(c.Start, c.Action), c.Expected);
  }
}

TEST(StoreSortTest, SameNameInSeveralAreas) {
  // Traced by hand: with the pivot P3 (longer than 12) everything else goes
  // before it and it ends last; with the 12-byte S2 as pivot the same names
  // are equal to it, so it moves to the end of its range; ABC then goes first
  // and the two-element step keeps P1 before P5 (a text goes before a longer
  // one with the same name).
  const std::string same = Name("SAME.ZIP");
  const Texts start = {same + "\\P1\\", same, same + "\\P3\\", Name("ABC.ZIP"), same + "\\P5\\"};
  const Texts expected = {Name("ABC.ZIP"), same + "\\P1\\", same + "\\P5\\", same, same + "\\P3\\"};
  EXPECT_EQ(SortedTexts(start), expected);
}

TEST(StoreSortTest, OrderedAndReversedInput) {
  Texts names;
  for (int k = 0; k < 2000; ++k) names.push_back(Name(std::to_string(10000 + k) + ".ZIP"));
  EXPECT_EQ(SortedTexts(names), names);
  EXPECT_EQ(SortedTexts(Texts(names.rbegin(), names.rend())), names);
  EXPECT_EQ(SortedTexts(names, kDescending), Texts(names.rbegin(), names.rend()));
}

TEST(StoreSortTest, ThirteenThousandEqualNames) {
  Texts texts;
  for (int k = 0; k < 13000; ++k) texts.push_back(Name("SAME.ZIP") + std::to_string(10000 + k));
  // Every element goes before the longer pivot, so each scan up runs to the
  // end of its range and the pivot is put last; the left part is the rest.
  Texts expected = texts;
  for (size_t last = expected.size(); last >= 3; --last) {
    const size_t pivot = (last + 1) / 2;
    std::swap(expected[pivot - 1], expected[last - 1]);
  }
  EXPECT_EQ(SortedTexts(texts), expected);
}

TEST(StoreSortTest, DistinctKeysDescendingIsReversedAscending) {
  std::mt19937 random(7);
  Texts texts;
  for (int k = 0; k < 3000; ++k) {
    texts.push_back(Name(std::to_string(random() % 100000000) + ".ZIP") +
                    (k % 2 ? "C:\\FILES\\" : ""));
  }
  std::sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
    return a.substr(0, 12) < b.substr(0, 12);
  });
  texts.erase(std::unique(texts.begin(), texts.end(),
                          [](const std::string& a, const std::string& b) {
                            return a.substr(0, 12) == b.substr(0, 12);
                          }),
              texts.end());
  const Texts ascending = texts;
  std::shuffle(texts.begin(), texts.end(), random);
  EXPECT_EQ(SortedTexts(texts), ascending);
  EXPECT_EQ(SortedTexts(texts, kDescending), Texts(ascending.rbegin(), ascending.rend()));
}

TEST(StoreSortTest, FollowsThePlainStepsForAnyKey) {
  // Few letters make long runs of equal keys; lengths around the key length
  // and key starts above 1 reach past the texts' ends.
  std::mt19937 random(11);
  struct Key {
    int16_t Start;
    int16_t Length;
  };
  const Key keys[] = {{1, 12}, {0, 3}, {1, 0}, {3, 4}, {2, 0}, {1, 1}};
  // Many letters and long texts make every key differ, where the sort takes
  // its shorter way, except when a text is shorter than the key.
  struct Shape {
    std::string_view Letters;
    size_t ShortestText;
  };
  const Shape shapes[] = {{"AB \xE9", 0},
                          {"ABCDEFGHIJKLMNOPQRSTUVWXYZ \x01\xE9", 12},
                          {"ABCDEFGHIJKLMNOPQRSTUVWXYZ \x01\xE9", 4}};
  for (const Key& key : keys) {
    for (int16_t action : {kAscending, kDescending}) {
      for (int round = 0; round < 30; ++round) {
        const Shape& shape = shapes[round % 3];
        Texts texts(random() % 300);
        for (std::string& text : texts) {
          text.resize(shape.ShortestText + random() % (17 - shape.ShortestText));
          for (char& c : text) c = shape.Letters[random() % shape.Letters.size()];
        }
        SCOPED_TRACE(testing::Message() << "start " << key.Start << " length " << key.Length
                                        << " action " << action << " round " << round);
        const size_t s = key.Start == 0 ? 0 : key.Start - 1;
        ASSERT_EQ(SortedTexts(texts, action, key.Start, key.Length),
                  PlainSort(texts, action == kDescending, s, key.Length));
      }
    }
  }
}

TEST(StoreSortTest, StoreMustBeReserved) {
  TestAllocator memory;
  FarStore store(memory);
  int16_t ecode = 99;
  StoreSort(store, 0, 1, kAscending, 1, 12, ecode);
  EXPECT_EQ(ecode, 3);
  StoreSort(store, 0, 20, kAscending, 1, 12, ecode);
  EXPECT_EQ(ecode, 3);
  StoreSort(store, 0, -1, kAscending, 1, 12, ecode);
  EXPECT_EQ(ecode, 3);
}

}  // namespace
}  // namespace vacant
