/*
 * Keeps many short texts in a few large memory reservations, each reached by a store number and an
 * element number. StoreControl reserves or releases a store. Reserving also takes the workspace
 * StoreSort needs and lays out an empty directory and a chain of data blocks. StorePut appends a
 * record to the first block with room, compacting blocks when none has any, and StoreGet copies
 * the text out through the directory. Directory entry and record point at each other, so whatever
 * moves or drops one must update the other; CheckConsistency tests those links. A store with an
 * entry count of 0 refuses puts and gets.
 */
#include "farstore/store.h"

#include <algorithm>
#include <cstring>

#include "farstore/layout.h"
#include "farstore/sort.h"

// Layout of one reservation, from its base:
//   directory   5-byte entries, element k's at byte 5 × k;
//   work area   256 bytes; both cleared up to the next even byte count;
//   data blocks from the next paragraph boundary, 65,536 bytes each but the
//               last, which holds the remaining whole paragraphs.
// A block's next and previous fields hold the paragraph number of that block
// counted from the base, the far-pointer segment of the original machine
// relative to the reservation. No block starts at paragraph 0, so 0 can
// stand for "none" in next; block 0's previous is 0, the directory.

namespace vacant {

using namespace store_layout;

namespace {

// 65,535 paragraphs are 1,048,560 bytes. The limit lets every paragraph number fit a block's
// 16-bit link fields, and with at most 16 blocks the block number fits the entry's single byte.
constexpr uint32_t kMaxParagraphs = 65535;

bool ValidStoreNumber(int16_t number) { return number >= 0 && number < FarStore::kStores; }

// For 101 entries this gives 505 + 256 = 761 bytes.
uint32_t DirectoryAndWorkArea(uint32_t entries) { return entries * kEntryBytes + kWorkAreaBytes; }

// Where the next record goes, counted from the block's start. An empty full block has 65,535 -
// 65,525 = 10, just past its header.
uint32_t UsedEnd(const uint8_t* block) {
  return Read16(block + kEndField) - Read16(block + kFreeField);
}

// An entry's offset names the text, and the record header is the 3 bytes before it. The entry must
// not be empty: offset 0 would give an address before the block.
uint8_t* RecordOf(uint8_t* first_block, const DirectoryEntry& entry) {
  return first_block + entry.Block * kBlockBytes + entry.Offset - kRecordHeaderBytes;
}

}  // namespace

// Both kinds of memory go back through memory_, which must therefore still be usable when the
// store object is destroyed.
FarStore::~FarStore() {
  for (StoreDescriptor& store : stores_) {
    if (store.Base != nullptr) memory_.FreeParagraphs(store.Base);
    if (store.Workspace != nullptr) memory_.FreeWorkspace(store.Workspace);
  }
}

// Size and Count matter only to the reserve action, and Size is in and out: bytes wanted going in,
// and on success the free bytes in all data blocks coming out.
void FarStore::StoreControl(int16_t Action, int16_t StoreNumber, int32_t& Size, int16_t Count,
                            int16_t& ECode) {
  if (Action == store_action::kReserve) {
    ECode = Reserve(StoreNumber, Size, Count);
  } else if (Action == store_action::kRelease) {
    ECode = Release(StoreNumber);
  } else {
    ECode = store_ecode::kUnknownAction;
  }
}

// Reserving a store that already holds memory reuses that memory and starts it afresh, so its
// former texts are lost. Size changes on success, or when the allocation itself fails; the other
// failures leave it alone.
int16_t FarStore::Reserve(int16_t StoreNumber, int32_t& Size, int16_t Count) {
  // A negative size asks for nothing, like 0.
  if (Size <= 0) return store_ecode::kNoSize;
  const uint32_t paragraphs = (static_cast<uint32_t>(Size) + kParagraphBytes - 1) / kParagraphBytes;
  if (!ValidStoreNumber(StoreNumber)) return store_ecode::kBadStore;
  StoreDescriptor& store = stores_[StoreNumber];
  const bool held_before = store.Base != nullptr;
  if (held_before) {
    // A held reservation never grows: a larger request fails here before anything changes, and the
    // store must be released first. A smaller request keeps the full old paragraph count, which
    // LayOut then uses.
    if (store.ReservedParagraphs < paragraphs) return store_ecode::kNoMemory;
  } else {
    // No reservation can hold more paragraphs than the 16-bit field counts.
    if (paragraphs > kMaxParagraphs) return store_ecode::kNoMemory;
    uint32_t largest = 0;
    uint8_t* base = memory_.AllocateParagraphs(paragraphs, largest);
    if (base == nullptr) {
      // On this failure Size is in paragraphs, not bytes: the largest piece the platform reported,
      // capped at what one store could use.
      Size = static_cast<int32_t>(std::min(largest, kMaxParagraphs));
      return store_ecode::kNoMemory;
    }
    store.Base = base;
    store.ReservedParagraphs = static_cast<uint16_t>(paragraphs);
  }
  store.RequestedSize = Size;
  // Count is taken as unsigned, so a negative one is simply too large. After
  // a count failure the entry count stays 0: the store keeps its memory, but
  // nothing can use a directory that was never laid out.
  const uint32_t entries = static_cast<uint16_t>(Count) + 1u;
  store.EntryCount = 0;
  if (entries > kMaxEntries) return store_ecode::kBadCount;
  // Equality fails too. With Size 1,000 and Count 100 the head is 761 bytes and passes. Staying
  // below Size also keeps the even-rounded clearing in LayOut inside the reserved paragraphs.
  if (DirectoryAndWorkArea(entries) >= static_cast<uint32_t>(Size)) return store_ecode::kBadCount;
  // Must be set before TakeWorkspace, which sizes the workspace by it.
  store.EntryCount = static_cast<uint16_t>(entries);
  if (!TakeWorkspace(store)) {
    store.EntryCount = 0;
    // Only memory taken by this call is given back. A store held before keeps its paragraphs with
    // an entry count of 0, and so does a new one if the platform refuses to free them.
    if (!held_before && memory_.FreeParagraphs(store.Base)) store = StoreDescriptor{};
    return store_ecode::kNoMemory;
  }
  Size = LayOut(store);
  return store_ecode::kSuccess;
}

// Makes sure the workspace covers the current entry count. A larger one is kept along with its own
// WorkspaceEntries, since the sort places its tables by that number. Otherwise the old one is
// freed before the new is requested, so a failure leaves the store with none.
bool FarStore::TakeWorkspace(StoreDescriptor& store) {
  if (store.Workspace != nullptr && store.WorkspaceEntries >= store.EntryCount) return true;
  if (store.Workspace != nullptr) memory_.FreeWorkspace(store.Workspace);
  store.Workspace = memory_.AllocateWorkspace(SortWorkspaceBytes(store.EntryCount));
  store.WorkspaceEntries = store.Workspace != nullptr ? store.EntryCount : 0;
  return store.Workspace != nullptr;
}

// Releasing a store that holds nothing succeeds. If the platform refuses to free the paragraphs,
// the descriptor and workspace stay as they were.
int16_t FarStore::Release(int16_t StoreNumber) {
  if (!ValidStoreNumber(StoreNumber)) return store_ecode::kBadStore;
  StoreDescriptor& store = stores_[StoreNumber];
  if (store.Base != nullptr && !memory_.FreeParagraphs(store.Base)) {
    return store_ecode::kReleaseRefused;
  }
  if (store.Workspace != nullptr) memory_.FreeWorkspace(store.Workspace);
  store = StoreDescriptor{};
  return store_ecode::kSuccess;
}

// Returns the free bytes of all blocks together. With 101 entries and 63 paragraphs, 762 bytes are
// cleared, the first block starts at paragraph 48 (byte 768), and the 15 paragraphs left make one
// block with end 240 and 230 free.
int32_t FarStore::LayOut(StoreDescriptor& store) {
  const uint32_t head = DirectoryAndWorkArea(store.EntryCount);
  const uint32_t cleared = (head / 2 + 1) * 2;  // smallest even count above head
  std::memset(store.Base, 0, cleared);
  const uint32_t first_paragraph = (cleared + kParagraphBytes - 1) / kParagraphBytes;
  store.FirstBlock = store.Base + first_paragraph * kParagraphBytes;

  const uint32_t blocks = BlockCount(store);
  uint32_t remaining = store.ReservedParagraphs - first_paragraph;
  int32_t free_total = 0;
  for (uint32_t k = 0; k < blocks; ++k) {
    uint8_t* block = store.FirstBlock + k * kBlockBytes;
    const uint32_t paragraphs = std::min(remaining, kBlockParagraphs);
    remaining -= paragraphs;
    const uint16_t end = paragraphs == kBlockParagraphs
                             ? kFullBlockEnd
                             : static_cast<uint16_t>(paragraphs * kParagraphBytes);
    const uint32_t here = first_paragraph + k * kBlockParagraphs;
    Write16(block + kEndField, end);
    Write16(block + kFreeField, static_cast<uint16_t>(end - kBlockHeaderBytes));
    // With the first block at paragraph 48, block 0 links to 48 + 4,096 = 4,144 and the last block
    // holds 0.
    Write16(block + kNextField,
            static_cast<uint16_t>(k + 1 < blocks ? here + kBlockParagraphs : 0));
    Write16(block + kPreviousField, static_cast<uint16_t>(k == 0 ? 0 : here - kBlockParagraphs));
    block[kReleasedField] = 0;
    block[kSpareField] = 0;
    free_total += end - kBlockHeaderBytes;
  }
  return free_total;
}

// The count is derived from FirstBlock, so LayOut must set that first. It can be 0 when the head
// fills the reservation; FirstBlock then points at its end and must not be read.
uint32_t FarStore::BlockCount(const StoreDescriptor& store) {
  if (store.FirstBlock == nullptr) return 0;
  const auto first_paragraph =
      static_cast<uint32_t>(store.FirstBlock - store.Base) / kParagraphBytes;
  const uint32_t remaining = store.ReservedParagraphs - first_paragraph;
  return (remaining + kBlockParagraphs - 1) / kBlockParagraphs;
}

uint8_t* FarStore::NextBlock(const StoreDescriptor& store, const uint8_t* block) {
  const uint16_t next = Read16(block + kNextField);
  return next == 0 ? nullptr : store.Base + next * kParagraphBytes;
}

int16_t FarStore::CheckElement(int16_t StoreNumber, int16_t ElementNumber) const {
  if (!ValidStoreNumber(StoreNumber)) return store_ecode::kBadStore;
  const StoreDescriptor& store = stores_[StoreNumber];
  if (store.EntryCount == 0) return store_ecode::kBadStore;
  // The unsigned cast turns a negative number into one too large. Element 0 is valid, so Count 100
  // allows elements 0 to 100.
  if (static_cast<uint16_t>(ElementNumber) > store.EntryCount - 1) return store_ecode::kBadElement;
  return store_ecode::kSuccess;
}

// The old text is dropped before room is sought, so a put that fails with kNoRoom leaves the
// element empty. An empty text just clears the element.
void FarStore::StorePut(int16_t StoreNumber, int16_t ElementNumber, std::string_view Text,
                        int16_t& ECode) {
  ECode = CheckElement(StoreNumber, ElementNumber);
  if (ECode != store_ecode::kSuccess) return;
  const StoreDescriptor& store = stores_[StoreNumber];
  const uint32_t position = static_cast<uint16_t>(ElementNumber) * kEntryBytes;

  const DirectoryEntry old = ReadEntry(store.Base, position);
  if (old.Offset != 0) {
    uint8_t* record = RecordOf(store.FirstBlock, old);
    record[kStateField] = kReleased;
    // Once the entry is cleared nothing else holds the old length, and walks over the block need
    // it to step past the dead record, so it replaces the reference.
    Write16(record + kReferenceField, old.Length);
    store.FirstBlock[old.Block * kBlockBytes + kReleasedField] = 1;
    WriteEntry(store.Base, position, DirectoryEntry{});
  }
  if (Text.empty()) return;

  // A text too long for any block simply finds no room.
  const uint32_t need =
      static_cast<uint32_t>(std::min<size_t>(Text.size(), 65535)) + kRecordHeaderBytes;
  uint8_t* block = BlockWithRoom(store, need);
  // Compact may move other elements' records and rewrite their entries. This element's old record
  // is already marked released, so it is squeezed out rather than moved.
  if (block == nullptr) block = Compact(store, need);
  if (block == nullptr) {
    ECode = store_ecode::kNoRoom;
    return;
  }
  // In an empty block start is 10: a 5-byte text gets its header at 10, entry offset 13 and takes
  // 8 bytes, so the next record starts at 18.
  const uint32_t start = UsedEnd(block);
  block[start + kStateField] = kLive;
  Write16(block + start + kReferenceField, static_cast<uint16_t>(position));
  std::memcpy(block + start + kRecordHeaderBytes, Text.data(), Text.size());
  const auto block_number = static_cast<uint8_t>((block - store.FirstBlock) / kBlockBytes);
  WriteEntry(store.Base, position,
             DirectoryEntry{block_number, static_cast<uint16_t>(start + kRecordHeaderBytes),
                            static_cast<uint16_t>(Text.size())});
  Write16(block + kFreeField, static_cast<uint16_t>(Read16(block + kFreeField) - need));
}

// First fit along the chain. The largest text a full block takes is 65,521 bytes: with its header
// that is 65,524, just under the 65,525 free.
uint8_t* FarStore::BlockWithRoom(const StoreDescriptor& store, uint32_t need) {
  if (BlockCount(store) == 0) return nullptr;
  for (uint8_t* block = store.FirstBlock; block != nullptr; block = NextBlock(store, block)) {
    // Equal is not enough: a block always keeps at least one byte unused.
    if (Read16(block + kFreeField) > need) return block;
  }
  return nullptr;
}

// Closes the gaps left by released records, block by block, and stops at the first block that then
// has room. Blocks with no released record are passed over, since BlockWithRoom has already turned
// them down.
uint8_t* FarStore::Compact(const StoreDescriptor& store, uint32_t need) {
  if (BlockCount(store) == 0) return nullptr;
  for (uint8_t* block = store.FirstBlock; block != nullptr; block = NextBlock(store, block)) {
    if (block[kReleasedField] == 0) continue;
    const uint32_t used_end = UsedEnd(block);
    uint32_t from = kBlockHeaderBytes;
    uint32_t to = kBlockHeaderBytes;
    while (from < used_end) {
      const uint16_t reference = Read16(block + from + kReferenceField);
      // The state decides what the reference field means: a released record's text length, or a
      // live record's entry position in the directory.
      if (block[from + kStateField] == kReleased) {
        from += kRecordHeaderBytes + reference;
        continue;
      }
      DirectoryEntry entry = ReadEntry(store.Base, reference);
      const uint32_t size = kRecordHeaderBytes + entry.Length;
      if (to != from) {
        // Source and target may overlap, hence memmove. If a released 20-byte text lies at 10, a
        // live record at 33 moves down to 10 and its entry offset becomes 13. Its reference stays
        // right because the entry itself does not move.
        std::memmove(block + to, block + from, size);
        entry.Offset = static_cast<uint16_t>(to + kRecordHeaderBytes);
        WriteEntry(store.Base, reference, entry);
      }
      from += size;
      to += size;
    }
    const uint16_t free = static_cast<uint16_t>(Read16(block + kEndField) - to);
    Write16(block + kFreeField, free);
    if (free > need) return block;
  }
  return nullptr;
}

// The caller's Text sets how much is copied and keeps its size. A 5-byte text read into 8
// characters gives Length 5 and three blanks; read into 3 it is cut and gives Length 3. An empty
// Text asks for the stored length alone. On an error, Length and Text are untouched.
void FarStore::StoreGet(int16_t& Length, int16_t StoreNumber, int16_t ElementNumber,
                        std::string& Text, int16_t& ECode) {
  ECode = CheckElement(StoreNumber, ElementNumber);
  if (ECode != store_ecode::kSuccess) return;
  const StoreDescriptor& store = stores_[StoreNumber];
  const DirectoryEntry entry =
      ReadEntry(store.Base, static_cast<uint16_t>(ElementNumber) * kEntryBytes);
  const uint32_t n = entry.Offset == 0 ? 0 : entry.Length;
  if (Text.empty()) {
    Length = static_cast<int16_t>(n);
    return;
  }
  const uint32_t taken = std::min<uint32_t>(n, static_cast<uint32_t>(Text.size()));
  if (taken > 0) {
    std::memcpy(Text.data(), store.FirstBlock + entry.Block * kBlockBytes + entry.Offset, taken);
  }
  std::fill(Text.begin() + taken, Text.end(), ' ');
  Length = static_cast<int16_t>(taken);
}

std::string FarStore::CheckConsistency(int16_t StoreNumber) const {
  if (!ValidStoreNumber(StoreNumber)) return "store number outside 0 to 19";
  const StoreDescriptor& store = stores_[StoreNumber];
  if (store.EntryCount == 0) return "";
  uint32_t live_records = 0;
  std::string fault = CheckBlocks(store, live_records);
  // Runs only after the blocks pass, because it relies on their end and free fields to bound each
  // text.
  if (fault.empty()) fault = CheckDirectory(store, live_records);
  return fault;
}

// Walks each block record by record and follows the chain, returning the first fault or an empty
// string. A live record counts only if its entry points back at it, so no entry is counted twice.
std::string FarStore::CheckBlocks(const StoreDescriptor& store, uint32_t& live_records) {
  const uint32_t blocks = BlockCount(store);
  const uint32_t first_paragraph =
      static_cast<uint32_t>(store.FirstBlock - store.Base) / kParagraphBytes;
  uint32_t k = 0;
  for (const uint8_t* block = store.FirstBlock; blocks > 0; ++k) {
    auto fault = [k](uint32_t at, const std::string& what) {
      return "block " + std::to_string(k) + ", record at " + std::to_string(at) + ": " + what;
    };
    const uint32_t end = Read16(block + kEndField);
    const uint32_t free = Read16(block + kFreeField);
    // Without this test end - free could fall below the header, or wrap around, and the walk would
    // run outside the block.
    if (free + kBlockHeaderBytes > end) return fault(0, "free count beyond the block");
    const uint32_t used_end = end - free;
    uint32_t at = kBlockHeaderBytes;
    while (at + kRecordHeaderBytes <= used_end) {
      const uint8_t state = block[at + kStateField];
      const uint32_t reference = Read16(block + at + kReferenceField);
      if (state == kReleased) {
        at += kRecordHeaderBytes + reference;
        continue;
      }
      if (state != kLive) return fault(at, "state " + std::to_string(state));
      if (reference % kEntryBytes != 0 || reference / kEntryBytes >= store.EntryCount) {
        return fault(at, "reference " + std::to_string(reference) + " is no directory entry");
      }
      const DirectoryEntry entry = ReadEntry(store.Base, reference);
      if (entry.Block != k || entry.Offset != at + kRecordHeaderBytes) {
        return fault(at, "entry of element " + std::to_string(reference / kEntryBytes) +
                             " does not point back");
      }
      at += kRecordHeaderBytes + entry.Length;
      ++live_records;
    }
    // A wrong length makes the walk overshoot the used end or stop short of it, and shows up here.
    if (at != used_end) return fault(at, "records do not end at end - free");
    const uint16_t next = Read16(block + kNextField);
    if (next == 0) break;
    if (k + 1 >= blocks || next != first_paragraph + (k + 1) * kBlockParagraphs) {
      return fault(0, "next link " + std::to_string(next) + " is not the next block");
    }
    block = store.Base + next * kParagraphBytes;
  }
  if (blocks > 0 && k + 1 != blocks) return "the chain ends before the last block";
  return "";
}

// Checks the links from the other side: each entry in use must lie within a block's used part and
// name a live record that refers back to it.
std::string FarStore::CheckDirectory(const StoreDescriptor& store, uint32_t live_records) {
  const uint32_t blocks = BlockCount(store);
  uint32_t in_use = 0;
  for (uint32_t element = 0; element < store.EntryCount; ++element) {
    auto fault = [element](const char* what) {
      return "element " + std::to_string(element) + ": " + what;
    };
    const DirectoryEntry entry = ReadEntry(store.Base, element * kEntryBytes);
    if (entry.Offset == 0) {
      if (entry.Block != 0 || entry.Length != 0) return fault("empty entry not all zero");
      continue;
    }
    // The smallest offset a text can have is 13: the 10-byte block header plus the 3-byte record
    // header.
    if (entry.Block >= blocks || entry.Offset < kBlockHeaderBytes + kRecordHeaderBytes) {
      return fault("entry points outside the blocks");
    }
    const uint8_t* block = store.FirstBlock + entry.Block * kBlockBytes;
    if (entry.Offset + entry.Length > UsedEnd(block)) {
      return fault("text beyond the block's used part");
    }
    const uint8_t* record = block + entry.Offset - kRecordHeaderBytes;
    if (record[kStateField] != kLive || Read16(record + kReferenceField) != element * kEntryBytes) {
      return fault("record does not refer back");
    }
    ++in_use;
  }
  // Catches an entry that points at bytes which merely look like a live record, such as inside a
  // released text, where the block walk never counted one.
  if (in_use != live_records) {
    return std::to_string(live_records) + " live records but " + std::to_string(in_use) +
           " entries in use";
  }
  return "";
}

}  // namespace vacant
