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
// Every record's fields are read here: inline, and on the bytes where they lie.
inline TextField ReadTextField(std::string_view RecordBuffer, size_t Position, size_t Maximum) {
  TextField field;
  if (Position >= RecordBuffer.size()) return field;
  field.LengthByte = static_cast<uint8_t>(RecordBuffer[Position]);
  if (field.LengthByte >= 1 && field.LengthByte <= Maximum &&
      Position + 1 + field.LengthByte <= RecordBuffer.size())
    field.Text = RecordBuffer.substr(Position + 1, field.LengthByte);
  return field;
}
// Two bytes of RecordBuffer as an unsigned little-endian number.
inline int32_t ReadWordField(std::string_view RecordBuffer, size_t Position) {
  if (Position + 2 > RecordBuffer.size()) return 0;
  return static_cast<uint8_t>(RecordBuffer[Position]) |
         (static_cast<uint8_t>(RecordBuffer[Position + 1]) << 8);
}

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
