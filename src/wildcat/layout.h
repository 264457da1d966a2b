// Byte layouts of the three Wildcat files, as far as this program uses them.
// Offsets are 0-based; numbers little-endian; texts are a length byte
// followed by room for the text. The readers and the sample-board writer
// both take their offsets from here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vacant::layout {

// MAKEWILD.DAT: one 256-byte block at the start of the file.
constexpr size_t kMakewildBlock = 256;
constexpr size_t kBoardNameAt = 64;
constexpr size_t kBoardNameMax = 30;
constexpr size_t kDatabaseDirAt = 95;
constexpr size_t kDatabaseDirMax = 60;

// FILEAREA.DAT: records of 303 bytes, area k at (k - 1) * 303.
constexpr size_t kAreaRecord = 303;
constexpr size_t kAreaDirAt = 31;
constexpr size_t kAreaDirMax = 64;
constexpr int32_t kHighestArea = 1000;

// ALLFILES.DAT: a header block of RecordLength bytes, then records of
// RecordLength bytes; record n at n * RecordLength.
constexpr size_t kHeaderRead = 16;
constexpr size_t kRecordLengthAt = 12;
// The fields of a record end here: a shorter record would not hold them.
constexpr size_t kMinimumRecordLength = 145;

constexpr size_t kStatusAt = 0;
constexpr size_t kFileNameAt = 8;
constexpr size_t kFileNameMax = 12;
constexpr size_t kDescriptionAt = 74;
constexpr size_t kDescriptionMax = 60;
constexpr size_t kAreaNumberAt = 143;

}  // namespace vacant::layout
