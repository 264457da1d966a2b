// The far record store: numbered stores of variable-length texts, each packed
// into one memory reservation (directory, work area, 64 KB data blocks).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace vacant {

// Action codes of StoreControl.
namespace store_action {
constexpr int16_t kReserve = 1;
constexpr int16_t kRelease = 3;
}  // namespace store_action

// The ECodes of the store's calls and of its sort.
namespace store_ecode {
constexpr int16_t kSuccess = 0;
constexpr int16_t kUnknownAction = -1;
constexpr int16_t kNoMemory = 1;
constexpr int16_t kBadStore = 3;
constexpr int16_t kReleaseRefused = 5;
constexpr int16_t kNoSize = 6;
constexpr int16_t kBadCount = 7;
constexpr int16_t kBadElement = 8;
constexpr int16_t kNoRoom = 10;  // the text does not fit even after compaction
}  // namespace store_ecode

class FarStore {
 public:
  static constexpr int kStores = 20;
  static constexpr int kMaxEntries = 13050;

  explicit FarStore(MemoryAllocator& memory) : memory_(memory) {}
  ~FarStore();
  FarStore(const FarStore&) = delete;
  FarStore& operator=(const FarStore&) = delete;

  // Reserves (Action 1) or releases (Action 3) a store. After a reservation
  // Size holds the free bytes of the data blocks, or, when the allocator
  // refused, the largest block it had in paragraphs. ECode: 0, -1 unknown
  // action, 1 no memory, 3 bad store, 5 release refused, 6 size 0, 7 count.
  // The sort's working memory for the store's entries is taken with the
  // reservation, so a reserved store can always be sorted; when it is refused
  // the reservation fails with ECode 1 (a block taken by this call is given
  // back; a block held from before stays, unusable until reserved again).
  void StoreControl(int16_t Action, int16_t StoreNumber, int32_t& Size, int16_t Count,
                    int16_t& ECode);
  // Replaces the element's value with a copy of Text. ECode: 3 bad store,
  // 8 bad element, 10 no room even after compaction (element left empty).
  void StorePut(int16_t StoreNumber, int16_t ElementNumber, std::string_view Text, int16_t& ECode);
  // Copies the element's value into Text without changing Text's length,
  // filling the rest with blanks; Length gets the bytes taken.
  void StoreGet(int16_t& Length, int16_t StoreNumber, int16_t ElementNumber, std::string& Text,
                int16_t& ECode);

  // Test and fuzz support: checks that every live record and its directory
  // entry point at each other and that each block's records end exactly where
  // its free space begins. Returns an empty string when all holds, else what
  // is wrong.
  std::string CheckConsistency(int16_t StoreNumber) const;

 private:
  friend class StoreSorter;
  struct StoreDescriptor {
    uint16_t ReservedParagraphs = 0;
    int32_t RequestedSize = 0;
    uint16_t EntryCount = 0;
    uint8_t* Base = nullptr;
    uint8_t* FirstBlock = nullptr;
    uint8_t* Workspace = nullptr;   // the sort's working memory
    uint32_t WorkspaceEntries = 0;  // the entry count it was taken for
  };

  int16_t Reserve(int16_t StoreNumber, int32_t& Size, int16_t Count);
  int16_t Release(int16_t StoreNumber);
  // Holds working memory for the store's entries; false when refused.
  bool TakeWorkspace(StoreDescriptor& store);
  // 0 when the store is usable and the element lies within it, else 3 or 8.
  int16_t CheckElement(int16_t StoreNumber, int16_t ElementNumber) const;
  // Clears directory and work area and writes every block header; returns
  // the free bytes of all blocks.
  static int32_t LayOut(StoreDescriptor& store);
  static uint32_t BlockCount(const StoreDescriptor& store);
  static uint8_t* NextBlock(const StoreDescriptor& store, const uint8_t* block);
  // First block in chain order whose free count exceeds need, or nullptr.
  static uint8_t* BlockWithRoom(const StoreDescriptor& store, uint32_t need);
  // Closes the gaps of released records, block by block, until one block has
  // room for need bytes; nullptr when none has.
  static uint8_t* Compact(const StoreDescriptor& store, uint32_t need);
  static std::string CheckBlocks(const StoreDescriptor& store, uint32_t& live_records);
  static std::string CheckDirectory(const StoreDescriptor& store, uint32_t live_records);

  MemoryAllocator& memory_;
  StoreDescriptor stores_[kStores]{};
};

}  // namespace vacant
