// The Wildcat data files: the field readers, reading the configuration,
// opening the file database, reading and parsing its records, looking up
// area directories and closing the files. A failing file routine ends the
// run on the ECode error screen (thrown as ECodeFailure, shown by the run
// sequence); these return only on success.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dosfile/dos_file.h"
#include "run/run_state.h"
#include "wildcat/layout.h"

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
void ReadConfiguration(Platform& host, ScreenState& screen, DataFilesState& files, ScanState& scan,
                       std::string& BoardName);
// The path of ALLFILES.DAT that MAKEWILD.DAT at makewild_path names, read
// as ReadConfiguration reads it but with no screen: "" when the file cannot
// be read or names no database directory.
std::string NamedDatabase(Platform& host, const std::string& makewild_path);
// Opens ALLFILES.DAT and reads RecordLength; ends the run on row 10
// (StageEnded) when the file is not there or its record length cannot hold a
// record's fields.
void OpenFileDatabase(Platform& host, ScreenState& screen, DataFilesState& files, ScanState& scan);

// A failed read of a record: the ECode error screen (ECodeFailure), naming
// ALLFILES.DAT.
[[noreturn]] void FailedRecordRead(Platform& host, const DataFilesState& files, int16_t ECode);

enum class RecordResult { EndOfFile, PassedOver, Live };
// Reads record RecordNumber into RecordBuffer. Inline, as the scan's every
// record passes: nothing but the read stands between it and the host's window.
inline RecordResult ReadFileRecord(Platform& host, const DataFilesState& files, ScanState& s) {
  const int64_t position = s.RecordNumber * s.RecordLength;
  uint8_t* const bytes = reinterpret_cast<uint8_t*>(s.RecordBuffer.data());
  uint16_t got = s.RecordLength;
  int16_t ECode = 0;
  BlockIO(host, files.DatabaseHandle, dos_action::kRead, position, bytes, got, ECode);
  if (ECode > 0) [[unlikely]]
    FailedRecordRead(host, files, ECode);
  if (got < s.RecordLength) return RecordResult::EndOfFile;
  const uint8_t* b = bytes + layout::kStatusAt;
  const uint32_t status = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  return status != 0 ? RecordResult::PassedOver : RecordResult::Live;
}
// Sets FileName, AreaText, AreaNumber and Description; false when the record
// holds no file.
bool ParseFileRecord(ScanState& s);
// Sets AreaDirectory for the record's area (empty when it has no usable one),
// opening FILEAREA.DAT on first use; a failing read throws ECodeFailure.
void LookUpAreaDirectory(Platform& host, DataFilesState& files, ScanState& s);
// Closes FILEAREA.DAT and ALLFILES.DAT when open; a failing close throws
// ECodeFailure.
void CloseDataFiles(Platform& host, DataFilesState& files);

}  // namespace vacant
