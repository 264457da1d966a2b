// The Wildcat data files: the field readers, reading the configuration,
// opening the file database, reading and parsing its records, looking up
// area directories and closing the files. A failing file routine ends the
// run on the ECode error screen; these return only on success.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run/run_state.h"

namespace vacant {

// A length-prefixed field of RecordBuffer: the text is empty when the
// length byte is 0 or above the maximum.
struct TextField {
  std::string_view Text;
  uint8_t LengthByte = 0;
};
TextField ReadTextField(const std::string& RecordBuffer, size_t Position, size_t Maximum);
// Two bytes of RecordBuffer as an unsigned little-endian number.
int32_t ReadWordField(const std::string& RecordBuffer, size_t Position);

// Reads MAKEWILD.DAT: BoardName (shown on row 7) and AllfilesPath.
void ReadConfiguration(RunState& s);
// Opens ALLFILES.DAT and reads RecordLength; ends the run on row 10 when the
// file is not there or its record length cannot hold a record's fields.
void OpenFileDatabase(RunState& s);

enum class RecordResult { EndOfFile, PassedOver, Live };
// Reads record RecordNumber into RecordBuffer.
RecordResult ReadFileRecord(RunState& s);
// Sets FileName, AreaText, AreaNumber and Description; false when the record
// holds no file.
bool ParseFileRecord(RunState& s);
// Sets AreaDirectory for the record's area (empty when it has no usable one).
void LookUpAreaDirectory(RunState& s);
// Closes FILEAREA.DAT and ALLFILES.DAT when open.
void CloseDataFiles(RunState& s);

}  // namespace vacant
