/*
 * Drives FarStore through StoreControl, StorePut and StoreGet over a TestAllocator, whose byte
 * limit and refusal switches bring about the failures. The allocator is declared before the store
 * in each test, because the store hands memory back to it when destroyed. A store number must be
 * reserved before its elements can be used. The expected sizes follow one layout: the request is
 * rounded up to 16-byte paragraphs, the entries and a work area come first, and the rest is cut
 * into blocks of 65,536 bytes. A full block gives 65,525 free bytes, the last one its size less
 * 10.
 */
#include "farstore/store.h"

#include <gtest/gtest.h>

#include <string>

#include "farstore/test_allocator.h"

namespace vacant {
namespace {

using farstore_test::TestAllocator;

constexpr int16_t kReserve = store_action::kReserve;
constexpr int16_t kRelease = store_action::kRelease;

// Count 9 puts the data at paragraph 20, so a size of 480 bytes leaves one
// block of 160 bytes: 150 free.
constexpr int32_t kOneBlockSize = 480;
constexpr int32_t kOneBlockFree = 150;

// What a reserve call gave back. Size starts as the bytes asked for; on success it becomes the
// free bytes, and when the allocator refuses the block it becomes the largest block available, in
// paragraphs.
struct Reservation {
  int16_t ECode;
  int32_t Size;
};

Reservation Reserve(FarStore& store, int16_t number, int32_t size, int16_t count) {
  // 99 is none of the expected codes, so a call that leaves ecode unset fails the comparison.
  int16_t ecode = 99;
  store.StoreControl(kReserve, number, size, count, ecode);
  return {ecode, size};
}

int16_t Put(FarStore& store, int16_t element, const std::string& text, int16_t number = 1) {
  int16_t ecode = 99;
  store.StorePut(number, element, text, ecode);
  return ecode;
}

// The element's bytes as StoreGet returns them into a text of `room` bytes.
std::string Get(FarStore& store, int16_t element, size_t room, int16_t* length = nullptr) {
  // Filled with '#' rather than blanks, so that the padding seen in a result must have been
  // written by StoreGet.
  std::string text(room, '#');
  int16_t got = -1;
  int16_t ecode = 99;
  store.StoreGet(got, 1, element, text, ecode);
  EXPECT_EQ(ecode, 0);
  if (length != nullptr) *length = got;
  return text;
}

// A run of 26 characters from `first`, repeated. Different first characters give different values,
// so a record mixed up with its neighbour shows.
std::string Text(size_t length, char first) {
  std::string text(length, ' ');
  for (size_t k = 0; k < length; ++k) text[k] = static_cast<char>(first + k % 26);
  return text;
}

TEST(FarStoreTest, WorkedExampleLeavesFreeBytesOfItsBlocks) {
  TestAllocator memory;
  FarStore store(memory);
  // 334,464 bytes are 20,904 paragraphs. The free count matches data from paragraph 3,003 on:
  // 17,901 paragraphs, or four full blocks and 1,517 paragraphs, so 4 × 65,525 + 1,517 × 16 - 10 =
  // 286,362.
  EXPECT_EQ(Reserve(store, 1, 334464, 9556).Size, 286362);
  EXPECT_EQ(memory.Allocations, 1);
  EXPECT_EQ(store.CheckConsistency(1), "");
}

TEST(FarStoreTest, LargestPoolLeavesItsBytesForRecords) {
  // A 522,268-byte pool: S = 522,268 - 65,536 bytes and E = S / 35 rounded.
  TestAllocator memory;
  FarStore store(memory);
  // 456,732 bytes round up to 28,546 paragraphs. With data at 4,095, 24,451 remain: five full
  // blocks and 3,971 paragraphs, so 5 × 65,525 + 63,536 - 10 = 391,151.
  EXPECT_EQ(Reserve(store, 1, 456732, 13049).Size, 391151);
}

// The codes show the order of the checks: a size of 0 is reported before a bad store number, and
// both before memory is taken. Code 7 comes after the allocation, which is why those rows still
// hold a block. In the failing rows Size comes back as it was passed.
TEST(FarStoreTest, ReserveChecksInOrder) {
  struct Case {
    int16_t Action;
    int16_t Number;
    int32_t Size;
    int16_t Count;
    int16_t ECode;
    int32_t SizeAfter;
    // Allocator blocks outstanding right after the call, before the store's destructor can return
    // them.
    uint32_t BlocksHeld;
  };
  const Case cases[] = {
      {0, 1, 1000, 10, -1, 1000, 0},
      {2, 1, 1000, 10, -1, 1000, 0},
      {4, 1, 1000, 10, -1, 1000, 0},
      {kReserve, 1, 0, 10, 6, 0, 0},
      {kReserve, 20, 0, 10, 6, 0, 0},  // size before store number
      {kReserve, 20, 1000, 10, 3, 1000, 0},
      {kReserve, -1, 1000, 10, 3, 1000, 0},
      {kReserve, 19, 1000, 10, 0, 63 * 16 - 320 - 10, 1},  // 63 paragraphs, data at 20
      {kReserve, 1, 1000, 15, 0, 63 * 16 - 352 - 10, 1},   // 336 bytes cleared to 338
      {kReserve, 1, 1000000, 13049, 0, 14 * 65525 + 1061 * 16 - 10, 1},  // data at 4,095
      {kReserve, 1, 1000000, 13050, 7, 1000000, 1},  // the memory stays with the store
      {kReserve, 1, 311, 10, 7, 311, 1},             // 11 entries and work area: 311 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "action " << c.Action << " store " << c.Number << " size "
                                    << c.Size << " count " << c.Count);
    TestAllocator memory;
    FarStore store(memory);
    int32_t size = c.Size;
    int16_t ecode = 99;
    store.StoreControl(c.Action, c.Number, size, c.Count, ecode);
    EXPECT_EQ(ecode, c.ECode);
    EXPECT_EQ(size, c.SizeAfter);
    EXPECT_EQ(memory.BlocksHeld(), c.BlocksHeld);
  }
}

TEST(FarStoreTest, StoreAfterCountFailureTakesOnlyRelease) {
  TestAllocator memory;
  FarStore store(memory);
  // 311 bytes round up to 20 paragraphs, and the data for count 10 would start at paragraph 20, so
  // no block is left for records.
  ASSERT_EQ(Reserve(store, 1, 311, 10).ECode, 7);
  EXPECT_EQ(Put(store, 1, "A"), 3);
  int32_t size = 0;
  int16_t ecode = 99;
  // Code 7 left the block with the store although puts are refused with 3, so a release must still
  // find it and free it.
  store.StoreControl(kRelease, 1, size, 0, ecode);
  EXPECT_EQ(ecode, 0);
  EXPECT_EQ(memory.BlocksHeld(), 0u);
}

TEST(FarStoreTest, RefusedAllocationReportsLargestBlock) {
  TestAllocator memory(100000);
  FarStore store(memory);
  EXPECT_EQ(Reserve(store, 1, 200000, 10).ECode, 1);
  // The size comes back in paragraphs, not bytes: a limit of 100,000 bytes gives 6,250.
  EXPECT_EQ(Reserve(store, 1, 200000, 10).Size, 100000 / 16);
  memory.RefuseAllocation = true;
  EXPECT_EQ(Reserve(store, 1, 1000, 10).ECode, 1);
  EXPECT_EQ(Put(store, 1, "A"), 3);
}

TEST(FarStoreTest, SortMemoryComesWithTheReservation) {
  TestAllocator memory;
  FarStore store(memory);
  memory.RefuseWorkspace = true;
  EXPECT_EQ(Reserve(store, 1, 10000, 10).ECode, 1);
  EXPECT_EQ(memory.BlocksHeld(), 0u);  // the block taken for it is given back
  EXPECT_EQ(Put(store, 1, "A"), 3);

  memory.RefuseWorkspace = false;
  EXPECT_EQ(Reserve(store, 1, 10000, 10).ECode, 0);
  EXPECT_EQ(memory.WorkspacesHeld, 1);
  // From here a reserve succeeds only if it can do without new workspace, which tells reuse from a
  // fresh request.
  memory.RefuseWorkspace = true;
  EXPECT_EQ(Reserve(store, 1, 10000, 10).ECode, 0);  // as many entries: the same memory
  EXPECT_EQ(Reserve(store, 1, 10000, 20).ECode, 1);  // more entries need more
  EXPECT_EQ(memory.BlocksHeld(), 1u);                // held from before, unusable
  EXPECT_EQ(Put(store, 1, "A"), 3);

  memory.RefuseWorkspace = false;
  EXPECT_EQ(Reserve(store, 1, 10000, 20).ECode, 0);
  int32_t size = 0;
  int16_t ecode = 99;
  store.StoreControl(kRelease, 1, size, 0, ecode);
  EXPECT_EQ(ecode, 0);
  EXPECT_EQ(memory.BlocksHeld(), 0u);
  EXPECT_EQ(memory.WorkspacesHeld, 0);
}

TEST(FarStoreTest, ReserveAgainReusesALargeEnoughReservation) {
  TestAllocator memory;
  FarStore store(memory);
  // Kept for comparison: later requests of other sizes must report this same figure, as they get
  // the whole held block and not just the part they asked for.
  const int32_t first_free = Reserve(store, 1, 10000, 10).Size;
  ASSERT_EQ(Put(store, 3, "KEPT"), 0);

  EXPECT_EQ(Reserve(store, 1, 20000, 10).ECode, 1);  // a smaller one is held
  EXPECT_EQ(Get(store, 3, 4), "KEPT");

  // The whole held reservation is laid out afresh: every element is empty.
  EXPECT_EQ(Reserve(store, 1, 5000, 10).Size, first_free);
  EXPECT_EQ(Get(store, 3, 4), "    ");
  EXPECT_EQ(Reserve(store, 1, 10000, 10).Size, first_free);
  // Still one allocation after four reserves: the larger request was refused without asking for a
  // block, and the others reused the first.
  EXPECT_EQ(memory.Allocations, 1);
}

TEST(FarStoreTest, Release) {
  TestAllocator memory;
  FarStore store(memory);
  int32_t size = 0;
  int16_t ecode = 99;
  store.StoreControl(kRelease, 2, size, 0, ecode);
  EXPECT_EQ(ecode, 0);  // never reserved
  store.StoreControl(kRelease, 20, size, 0, ecode);
  EXPECT_EQ(ecode, 3);

  Reserve(store, 2, 1000, 10);
  ASSERT_EQ(Put(store, 1, "A", 2), 0);
  // When the allocator will not take the block back, the release reports 5 and the store must stay
  // usable, so that it can be repeated later.
  memory.RefuseFree = true;
  store.StoreControl(kRelease, 2, size, 0, ecode);
  EXPECT_EQ(ecode, 5);
  EXPECT_EQ(Put(store, 1, "B", 2), 0);  // still reserved

  memory.RefuseFree = false;
  store.StoreControl(kRelease, 2, size, 0, ecode);
  EXPECT_EQ(ecode, 0);
  EXPECT_EQ(memory.BlocksHeld(), 0u);
  EXPECT_EQ(Put(store, 1, "B", 2), 3);
}

TEST(FarStoreTest, DestructorGivesBackWhatIsStillHeld) {
  TestAllocator memory;
  {
    FarStore store(memory);
    // 0 and 19 are the lowest and highest store numbers accepted, so the destructor has to cover
    // both ends of the range.
    Reserve(store, 0, 1000, 10);
    Reserve(store, 19, 1000, 10);
  }
  EXPECT_EQ(memory.BlocksHeld(), 0u);
}

TEST(FarStoreTest, ElementAndStoreNumbers) {
  struct Case {
    int16_t Number;
    int16_t Element;
    int16_t ECode;
  };
  const Case cases[] = {
      {1, 0, 0},  {1, 10, 0}, {1, 11, 8}, {1, -1, 8}, {1, -32768, 8}, {2, 1, 3},  // not reserved
      {20, 1, 3}, {-1, 1, 3},
  };
  TestAllocator memory;
  FarStore store(memory);
  Reserve(store, 1, 1000, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "store " << c.Number << " element " << c.Element);
    EXPECT_EQ(Put(store, c.Element, "ABC", c.Number), c.ECode);
    // Starting values that no successful get here would return, so the checks below prove that a
    // refused get writes neither the text nor the length.
    std::string text = "untouched";
    int16_t length = 77;
    int16_t ecode = 99;
    store.StoreGet(length, c.Number, c.Element, text, ecode);
    EXPECT_EQ(ecode, c.ECode);
    if (c.ECode != 0) {
      EXPECT_EQ(text, "untouched");
      EXPECT_EQ(length, 77);
    }
  }
}

TEST(FarStoreTest, GetFitsTheValueToTheCallersText) {
  const std::string twenty = Text(20, 'A');
  struct Case {
    const char* Name;
    std::string First;   // put first ("" puts nothing)
    std::string Second;  // then put, replacing
    // A separate flag, because putting "" is itself a case: it empties an element, which differs
    // from making no second call.
    bool PutSecond;
    size_t Room;
    std::string Expected;
    // The stored length cut to the room, except that a text of zero bytes still reports the full
    // stored length, 20 here.
    int16_t Length;
  };
  const Case cases[] = {
      {"never stored", "", "", false, 8, std::string(8, ' '), 0},
      {"stored empty", "", "", true, 8, std::string(8, ' '), 0},
      {"into zero bytes", twenty, "", false, 0, "", 20},
      {"longer than room", twenty, "", false, 12, twenty.substr(0, 12), 12},
      {"shorter than room", twenty, "", false, 30, twenty + std::string(10, ' '), 20},
      {"exactly the room", twenty, "", false, 20, twenty, 20},
      {"replaced by shorter", twenty, "XYZ", true, 8, "XYZ     ", 3},
      {"replaced by empty", twenty, "", true, 8, std::string(8, ' '), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TestAllocator memory;
    FarStore store(memory);
    Reserve(store, 1, 1000, 10);
    if (!c.First.empty()) {
      ASSERT_EQ(Put(store, 4, c.First), 0);
    }
    if (c.PutSecond) {
      ASSERT_EQ(Put(store, 4, c.Second), 0);
    }
    int16_t length = -1;
    EXPECT_EQ(Get(store, 4, c.Room, &length), c.Expected);
    EXPECT_EQ(length, c.Length);
    EXPECT_EQ(store.CheckConsistency(1), "");
  }
}

TEST(FarStoreTest, RecordNeedsMoreThanItsBytesFree) {
  struct Case {
    size_t Length;
    int16_t ECode;
  };
  // L + 3 equal to the free count is not enough.
  const Case cases[] = {{kOneBlockFree - 3, 10}, {kOneBlockFree - 4, 0}, {1, 0}};
  // A record takes its length plus 3 bytes and must leave at least one byte free: 147 + 3 = 150 is
  // refused, 146 + 3 = 149 fits.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Length);
    TestAllocator memory;
    FarStore store(memory);
    ASSERT_EQ(Reserve(store, 1, kOneBlockSize, 9).Size, kOneBlockFree);
    EXPECT_EQ(Put(store, 1, Text(c.Length, 'A')), c.ECode);
    EXPECT_EQ(store.CheckConsistency(1), "");
  }
}

TEST(FarStoreTest, CompactionReclaimsReplacedValues) {
  TestAllocator memory;
  FarStore store(memory);
  Reserve(store, 1, kOneBlockSize, 9);
  // Six records of 23 bytes leave 12 free.
  for (int16_t k = 1; k <= 6; ++k)
    ASSERT_EQ(Put(store, k, Text(20, static_cast<char>('A' + k))), 0);
  // 23 bytes are needed and 12 are free. With no replaced value to reclaim, compaction cannot
  // help.
  EXPECT_EQ(Put(store, 7, Text(20, 'a')), 10);  // nothing released yet
  EXPECT_EQ(Get(store, 7, 4), "    ");

  ASSERT_EQ(Put(store, 2, ""), 0);
  // Takes 8 of the 12 free bytes, leaving 4, while the old records of elements 2 and 4 still
  // occupy 46 bytes.
  ASSERT_EQ(Put(store, 4, "SHORT"), 0);  // fits the 12 bytes left, after 6's
  EXPECT_EQ(store.CheckConsistency(1), "");

  // Now only compaction makes room: 150 - 4 × 23 - 8 = 50 free.
  EXPECT_EQ(Put(store, 7, Text(20, 'a')), 0);
  // The put of element 7 left 50 - 23 = 27 bytes, so this one fits without another compaction and
  // leaves 4.
  EXPECT_EQ(Put(store, 8, Text(20, 'b')), 0);
  EXPECT_EQ(store.CheckConsistency(1), "");
  // Indexed by element number; slot 0 is a filler that the loop skips.
  const std::string expected[] = {"",
                                  Text(20, 'B'),
                                  "",
                                  Text(20, 'D'),
                                  "SHORT",
                                  Text(20, 'F'),
                                  Text(20, 'G'),
                                  Text(20, 'a'),
                                  Text(20, 'b')};
  for (int16_t k = 1; k <= 8; ++k) {
    int16_t length = -1;
    const std::string value = Get(store, k, 30, &length);
    // The text is padded to 30 bytes, so it is cut to the reported length before comparing; this
    // checks length and content together.
    EXPECT_EQ(value.substr(0, length), expected[k]) << "element " << k;
  }
  // One character needs 4 bytes, and exactly 4 free is not enough.
  EXPECT_EQ(Put(store, 9, Text(1, 'z')), 10);  // 4 bytes left after two more
}

TEST(FarStoreTest, FailedPutLeavesTheElementEmpty) {
  TestAllocator memory;
  FarStore store(memory);
  Reserve(store, 1, kOneBlockSize, 9);
  // The two records take 103 and 33 bytes and leave 14. Releasing the second brings the total to
  // 47, still short of the 120 that the next put needs.
  ASSERT_EQ(Put(store, 1, Text(100, 'A')), 0);
  ASSERT_EQ(Put(store, 2, Text(30, 'B')), 0);
  // The old value is released first, but compaction cannot make 120 bytes.
  EXPECT_EQ(Put(store, 2, Text(117, 'C')), 10);
  EXPECT_EQ(Get(store, 2, 4), "    ");
  EXPECT_EQ(store.CheckConsistency(1), "");
}

// At 27 characters a record takes 30 bytes. A full block holds 2,184 of them and the last block,
// with 63,526 free, holds 2,117: 5 × 2,184 + 2,117 = 13,037, so element 13,038 fails. At 26
// characters there is room for 5 × 2,259 + 2,190 = 13,485, more than the 13,048 put here.
TEST(FarStoreTest, FullStoreHoldsEntriesUpTo26Characters) {
  // 391,151 free bytes over five full blocks and a last one of 63,536 bytes.
  struct Case {
    size_t Length;
    int16_t FirstFailing;  // 0: all of 1 to 13,048 fit
  };
  const Case cases[] = {{23, 0}, {26, 0}, {27, 13038}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Length);
    TestAllocator memory;
    FarStore store(memory);
    Reserve(store, 1, 456732, 13049);
    int16_t failing = 0;
    // Stops at the first failure, so `failing` holds the lowest element that did not fit, or 0.
    for (int16_t k = 1; k <= 13048 && failing == 0; ++k) {
      const int16_t ecode = Put(store, k, Text(c.Length, static_cast<char>('A' + k % 26)));
      if (ecode != 0) {
        EXPECT_EQ(ecode, 10);
        failing = k;
      }
    }
    EXPECT_EQ(failing, c.FirstFailing);
    EXPECT_EQ(store.CheckConsistency(1), "");
  }
}

}  // namespace
}  // namespace vacant
