// The byte layout of a store reservation, shared by the store and its sort.
// Multi-byte fields are little-endian and go through these helpers, never
// through pointer casts, so the layout is the same on every host.
#pragma once

#include <cstdint>

namespace vacant::store_layout {

constexpr uint32_t kParagraphBytes = 16;
constexpr uint32_t kEntryBytes = 5;
constexpr uint32_t kWorkAreaBytes = 256;
constexpr uint32_t kBlockParagraphs = 4096;
constexpr uint32_t kBlockBytes = kBlockParagraphs * kParagraphBytes;
// A full block's end field: 65,536 does not fit the 16-bit field.
constexpr uint16_t kFullBlockEnd = 65535;

// BlockHeader: end, free, next, previous (16 bits each), released flag, spare.
constexpr uint32_t kBlockHeaderBytes = 10;
constexpr uint32_t kEndField = 0;
constexpr uint32_t kFreeField = 2;
constexpr uint32_t kNextField = 4;
constexpr uint32_t kPreviousField = 6;
constexpr uint32_t kReleasedField = 8;
constexpr uint32_t kSpareField = 9;

// RecordHeader: state (8 bits), reference (16 bits), then the text.
constexpr uint32_t kRecordHeaderBytes = 3;
constexpr uint32_t kStateField = 0;
constexpr uint32_t kReferenceField = 1;
constexpr uint8_t kLive = 0;
constexpr uint8_t kReleased = 1;

inline uint16_t Read16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

inline void Write16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

struct DirectoryEntry {
  uint8_t Block = 0;
  uint16_t Offset = 0;  // text's first byte within the block; 0 = empty
  uint16_t Length = 0;
};

// position is the entry's byte position in the directory (element × 5).
inline DirectoryEntry ReadEntry(const uint8_t* base, uint32_t position) {
  const uint8_t* at = base + position;
  return DirectoryEntry{at[0], Read16(at + 1), Read16(at + 3)};
}

inline void WriteEntry(uint8_t* base, uint32_t position, const DirectoryEntry& entry) {
  uint8_t* at = base + position;
  at[0] = entry.Block;
  Write16(at + 1, entry.Offset);
  Write16(at + 3, entry.Length);
}

}  // namespace vacant::store_layout
