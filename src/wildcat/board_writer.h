// Writes Wildcat data files of this program's own making: the sample board
// and the fixtures of the tests. Layouts come from layout.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vacant {

// A length byte of -1 means "the text's own length".
struct BoardConfig {
  std::string BoardName;
  std::string DatabaseDirectory;  // the prefix of ALLFILES.DAT, e.g. "C:\WC\"
  int BoardNameLength = -1;
  int DirectoryLength = -1;
  size_t Size = 256;  // bytes of MAKEWILD.DAT written
};

struct AreaContent {
  std::string Directory;
  int DirectoryLength = -1;
};

struct FileRecordContent {
  std::string Name;
  std::string Description;
  uint32_t Area = 1;
  int32_t Status = 0;
  int NameLength = -1;
  int DescriptionLength = -1;
};

std::string MakewildBytes(const BoardConfig& config);
std::string AreaRecordBytes(const AreaContent& area);
// Area k is areas[k - 1].
std::string FileareaBytes(const std::vector<AreaContent>& areas);
std::string FileRecordBytes(uint16_t record_length, const FileRecordContent& record);
// The header block of record_length bytes, then one record for each entry.
std::string AllfilesBytes(uint16_t record_length, const std::vector<FileRecordContent>& records);

}  // namespace vacant
