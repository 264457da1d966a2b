/*
 * Builds the bytes of the board's data files in memory from plain descriptions; nothing is written
 * to disk here. Each block starts as zeros, and PutText and PutWord then place fields at the
 * offsets from layout. Both leave out what would fall outside the block, so deliberately short
 * sizes give shortened records.
 */
#include "wildcat/board_writer.h"

#include <algorithm>

#include "wildcat/layout.h"

namespace vacant {

namespace {

// Puts a length byte and as much of the text as fits the block.
void PutText(std::string& block, size_t at, std::string_view text, int length_byte, size_t room) {
  // Also keeps the subtraction of at + 1 below from wrapping round.
  if (at >= block.size()) return;
  // A negative length_byte stands for the real text length; any other value is stored as given,
  // even if it disagrees with the text. The byte is not cut to room.
  block[at] = static_cast<char>(length_byte < 0 ? text.size() : length_byte);
  // With a block of 10 bytes, at 6 and 8 characters of text, only 3 are copied.
  const size_t n = std::min({text.size(), room, block.size() - at - 1});
  block.replace(at + 1, n, text.substr(0, n));
}

void PutWord(std::string& block, size_t at, uint32_t value) {
  // A word that would fit only in part is left out whole.
  if (at + 2 > block.size()) return;
  // Low byte first: 300 is stored as 2C 01 in hexadecimal.
  block[at] = static_cast<char>(value & 0xFF);
  block[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

}  // namespace

std::string MakewildBytes(const BoardConfig& config) {
  // Built at full size at least, then cut or kept at config.Size, so a short file loses its tail.
  std::string block(std::max(config.Size, layout::kMakewildBlock), '\0');
  PutText(block, layout::kBoardNameAt, config.BoardName, config.BoardNameLength,
          layout::kBoardNameMax);
  PutText(block, layout::kDatabaseDirAt, config.DatabaseDirectory, config.DirectoryLength,
          layout::kDatabaseDirMax);
  block.resize(config.Size);
  return block;
}

std::string AreaRecordBytes(const AreaContent& area) {
  std::string record(layout::kAreaRecord, '\0');
  PutText(record, layout::kAreaDirAt, area.Directory, area.DirectoryLength, layout::kAreaDirMax);
  return record;
}

std::string FileareaBytes(const std::vector<AreaContent>& areas) {
  std::string out;
  for (const AreaContent& area : areas) out += AreaRecordBytes(area);
  return out;
}

std::string FileRecordBytes(uint16_t record_length, const FileRecordContent& record) {
  std::string block(record_length, '\0');
  // Low byte first, and fewer than four bytes when the record is shorter.
  for (size_t i = 0; i < 4 && i < block.size(); ++i)
    block[layout::kStatusAt + i] =
        static_cast<char>((static_cast<uint32_t>(record.Status) >> (8 * i)) & 0xFF);
  PutText(block, layout::kFileNameAt, record.Name, record.NameLength, layout::kFileNameMax);
  PutText(block, layout::kDescriptionAt, record.Description, record.DescriptionLength,
          layout::kDescriptionMax);
  PutWord(block, layout::kAreaNumberAt, record.Area);
  return block;
}

std::string AllfilesBytes(uint16_t record_length, const std::vector<FileRecordContent>& records) {
  // The header takes up one whole record, so the first file record starts at record_length: three
  // records of 128 bytes make 512 in all.
  std::string out(record_length, '\0');
  PutWord(out, layout::kRecordLengthAt, record_length);
  out.reserve(static_cast<size_t>(record_length) * (records.size() + 1));
  for (const FileRecordContent& record : records) out += FileRecordBytes(record_length, record);
  return out;
}

}  // namespace vacant
