/*
 * Reads the Wildcat data files and turns their fixed fields into the run state. ReadConfiguration
 * comes first, as it finds AllfilesPath; OpenFileDatabase then opens that file, checks its header
 * and sizes RecordBuffer for one record. ParseFileRecord takes its fields from that buffer, and
 * LookUpAreaDirectory uses the AreaNumber it leaves. DatabaseHandle serves MAKEWILD.DAT first and
 * ALLFILES.DAT afterwards, so the one must be closed before the other is opened. A failing file
 * routine ends in ECodeFailure, while a database that is absent or not valid gets its own line on
 * the screen and StageEnded.
 */
#include "wildcat/data_files.h"

#include <utility>

#include "dosfile/dos_file.h"
#include "platform/dos_path.h"
#include "run/error_screens.h"
#include "run/screen_display.h"
#include "wildcat/layout.h"

namespace vacant {

namespace {

// The pointer holds only until the string is resized or assigned again.
uint8_t* Bytes(std::string& buffer) { return reinterpret_cast<uint8_t*>(buffer.data()); }

// ECode > 0 after a file routine ends the run on the ECode error screen,
// which the run sequence shows for what is thrown here; standard error
// names the operation, the file in host terms and the host's error.
[[noreturn]] __attribute__((noinline)) void Fail(Platform& host, int16_t ECode,
                                                 std::string_view operation,
                                                 const std::string& path) {
  throw ECodeFailure{ECode, std::string(operation) + " " + host.Files().HostTerms(path) +
                                ": ECode" + NumberText(ECode) + ", " +
                                host.Files().ResultTextAt(ECode, path)};
}

// Called after every read: the test inline, the failure apart.
inline void Check(Platform& host, int16_t ECode, std::string_view operation,
                  const std::string& path) {
  // Negative codes pass, so a caller to whom one matters must test for it, as ReadBlock does after
  // FileSize.
  if (ECode > 0) [[unlikely]]
    Fail(host, ECode, operation, path);
}

void OpenData(Platform& host, const DataFilesState& files, const std::string& path,
              int16_t& handle) {
  int16_t ECode = 0;
  // 0 stands for no open file; an old number left here could reach the common exit as if it were
  // still open.
  handle = 0;
  // The name is passed with a zero byte at its end, the form in which DOS takes file names.
  OpenFile(host, dos_action::kOpen, path + '\0', files.OpenMode, 0, handle, ECode);
  Check(host, ECode, "opening", path);
}

// handle is a copy, so each caller sets its own field to 0 afterwards. When the close fails, the
// exception comes before that, and the field keeps its number for the common exit to try again.
void CloseData(Platform& host, const DataFilesState& files, int16_t handle,
               const std::string& path) {
  int16_t ECode = 0;
  // An empty name together with an open handle makes the open routine close that handle.
  OpenFile(host, dos_action::kOpen, std::string(), files.OpenMode, 0, handle, ECode);
  Check(host, ECode, "closing", path);
}

// Reads count bytes at position into buffer; position 0 is read from the
// start of the file, which FileSize rewinds to first.
uint16_t ReadBlock(Platform& host, int16_t handle, const std::string& path, int64_t position,
                   std::string& buffer, uint16_t count, bool rewind) {
  int16_t ECode = 0;
  if (rewind && position == 0) {
    int64_t size = 0;
    FileSize(host, handle, size, ECode);
    if (ECode != 0) {
      // Thrown here because Check would let a negative code through; it carries no Reason.
      if (ECode < 0) throw ECodeFailure{ECode, ""};
      Check(host, ECode, "measuring", path);
    }
  }
  // Fills the string's bytes in place, so buffer must already be at least count characters long.
  // count is a local copy that comes back as the number of bytes read, by which callers recognise
  // a short read.
  BlockIO(host, handle, dos_action::kRead, position, Bytes(buffer), count, ECode);
  Check(host, ECode, "reading", path);
  return count;
}

}  // namespace

void ReadConfiguration(Platform& host, ScreenState& screen, DataFilesState& files, ScanState& scan,
                       std::string& BoardName) {
  scan.RecordBuffer.assign(layout::kMakewildBlock, ' ');
  OpenData(host, files, files.MakewildPath, files.DatabaseHandle);
  uint16_t got = ReadBlock(host, files.DatabaseHandle, files.MakewildPath, 0, scan.RecordBuffer,
                           layout::kMakewildBlock, true);
  // A shorter file is no error here: BoardName and AllfilesPath keep what they held, and
  // OpenFileDatabase reports a path that is still empty.
  if (got >= layout::kMakewildBlock) {
    BoardName.assign(
        ReadTextField(scan.RecordBuffer, layout::kBoardNameAt, layout::kBoardNameMax).Text);
    RequestColour(screen, screen_colour::kActive);
    ShowOnRow(screen, screen_row::kBoardName, BoardName);
    TextField directory =
        ReadTextField(scan.RecordBuffer, layout::kDatabaseDirAt, layout::kDatabaseDirMax);
    if (directory.LengthByte >= 1)
      files.AllfilesPath = std::string(directory.Text) + "ALLFILES.DAT";
  }
  if (files.DatabaseHandle != 0) {
    CloseData(host, files, files.DatabaseHandle, files.MakewildPath);
    files.DatabaseHandle = 0;
  }
}

// Builds the same path as ReadConfiguration, but asks the file system directly and touches neither
// the screen nor the run state. A file that cannot be opened or read, a short one and an empty
// directory field all give an empty string, not an ECodeFailure.
std::string NamedDatabase(Platform& host, const std::string& makewild_path) {
  DosFileSystem& files = host.Files();
  int handle = 0;
  if (files.OpenRead(makewild_path, handle) != 0) return "";
  std::string block(layout::kMakewildBlock, ' ');
  uint32_t got = 0;
  // The result is tested only after the handle is closed, so the early return leaves nothing open.
  const int result = files.ReadAt(handle, 0, Bytes(block), layout::kMakewildBlock, got);
  (void)files.CloseHandle(handle);
  if (result != 0 || got < layout::kMakewildBlock) return "";
  const TextField directory = ReadTextField(block, layout::kDatabaseDirAt, layout::kDatabaseDirMax);
  return directory.LengthByte >= 1 ? std::string(directory.Text) + "ALLFILES.DAT" : "";
}

void OpenFileDatabase(Platform& host, ScreenState& screen, DataFilesState& files, ScanState& scan) {
  int16_t count = 0;
  // Looked for before it is opened, so that an absent database ends with kNotLocated and its own
  // line, not on the ECode screen.
  CountFiles(host, files.AllfilesPath + '\0', count);
  if (count == 0) {
    std::string reason =
        files.AllfilesPath.empty()
            ? "MAKEWILD.DAT names no database directory: " +
                  host.Files().HostTerms(files.MakewildPath)
            : "cannot locate the ALLFILES.DAT that MAKEWILD.DAT names: " +
                  host.Files().HostTermsNear(files.AllfilesPath, files.MakewildPath);
    ShowOnRow(screen, screen_row::kDatabaseFault, "UNABLE TO LOCATE " + files.AllfilesPath);
    throw StageEnded{status::kNotLocated, std::move(reason)};
  }
  OpenData(host, files, files.AllfilesPath, files.DatabaseHandle);
  scan.RecordBuffer.assign(layout::kHeaderRead, ' ');
  uint16_t got = ReadBlock(host, files.DatabaseHandle, files.AllfilesPath, 0, scan.RecordBuffer,
                           layout::kHeaderRead, false);
  // Taken before got is tested: after a short read these bytes may still be the blanks assigned
  // above, and the test below then turns the file down whatever the value.
  scan.RecordLength =
      static_cast<uint16_t>(ReadWordField(scan.RecordBuffer, layout::kRecordLengthAt));
  // A header cut short, or a record length that cannot hold a record's
  // fields, is no database to scan: reading on would list nothing or read
  // past the record.
  if (got < layout::kRecordLengthAt + 2 || scan.RecordLength < layout::kMinimumRecordLength) {
    std::string reason = host.Files().HostTerms(files.AllfilesPath) +
                         " is no file database: its header" +
                         (got < layout::kRecordLengthAt + 2
                              ? std::string(" is cut short")
                              : " gives a record length of" + NumberText(scan.RecordLength));
    // With no length read, the screen says what is wrong instead.
    ShowOnRow(
        screen, screen_row::kDatabaseFault,
        (got < layout::kRecordLengthAt + 2 ? "HEADER CUT SHORT IN " : "INVALID RECORD LENGTH IN ") +
            files.AllfilesPath);
    throw StageEnded{status::kFileOrStore, std::move(reason)};
  }
  // From here on the buffer is exactly one record long, the room a read of RecordLength bytes
  // needs.
  scan.RecordBuffer.assign(scan.RecordLength, ' ');
}

// Gives a caller that reads the records itself the same failure as ReadBlock. It throws for
// whatever ECode it is given, so the caller must have tested the code first.
void FailedRecordRead(Platform& host, const DataFilesState& files, int16_t ECode) {
  Fail(host, ECode, "reading", files.AllfilesPath);
}

bool ParseFileRecord(ScanState& s) {
  TextField name = ReadTextField(s.RecordBuffer, layout::kFileNameAt, layout::kFileNameMax);
  // An empty name marks a record with nothing to list. The other fields then still hold the
  // previous record's values and must not be used.
  if (name.LengthByte == 0) return false;
  s.FileName.assign(name.Text);
  s.AreaNumber = ReadWordField(s.RecordBuffer, layout::kAreaNumberAt);
  // Right-justified digits, three wide; all the digits of a larger number.
  char digits[8];
  int n = 0;
  int32_t value = s.AreaNumber;
  // Digits come out last first: 42 gives 2 then 4, one blank is put in front, and the loop at the
  // end turns them round to " 42". The body runs before the test, so 0 still yields a digit.
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  s.AreaText.assign(n < 3 ? 3 - n : 0, ' ');
  while (n > 0) s.AreaText.push_back(digits[--n]);
  s.Description.assign(TrimBlanks(
      ReadTextField(s.RecordBuffer, layout::kDescriptionAt, layout::kDescriptionMax).Text));
  return true;
}

void LookUpAreaDirectory(Platform& host, DataFilesState& files, ScanState& s) {
  // Emptied first, so that each early return below means no directory is known, not the one of the
  // previous record.
  s.AreaDirectory.clear();
  const int32_t area = s.AreaNumber;
  if (area < 1 || area > layout::kHighestArea) return;
  // Opened at the first area number in range and kept open for later lookups, until
  // CloseDataFiles.
  if (files.AreaHandle == 0) OpenData(host, files, files.FileareaPath, files.AreaHandle);
  std::string& buffer = s.AreaBuffer;
  // Blanks once: a whole read fills every byte, and a short one is not used.
  if (buffer.size() != layout::kAreaRecord) buffer.assign(layout::kAreaRecord, ' ');
  // Areas count from 1 and records from 0: area 1 is at position 0, area 3 two records in.
  const int64_t position = static_cast<int64_t>(area - 1) * layout::kAreaRecord;
  // The handle is shared by all lookups, so area 1 needs the rewind: an earlier read may have left
  // the file further on.
  uint16_t got = ReadBlock(host, files.AreaHandle, files.FileareaPath, position, buffer,
                           layout::kAreaRecord, true);
  if (got < layout::kAreaRecord) return;
  // Read as unsigned, so a byte of 200 is 200 and not negative. A length over the field's maximum
  // drops the directory instead of cutting it.
  const uint8_t length = static_cast<uint8_t>(buffer[layout::kAreaDirAt]);
  if (length < 1 || length > layout::kAreaDirMax) return;
  s.AreaDirectory.assign(buffer, layout::kAreaDirAt + 1, length);
  // Only the ASCII letters change, 'a' (97) to 'A' (65); bytes above 127 stay as they are in any
  // locale.
  for (char& c : s.AreaDirectory)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
}

// For the normal course of a run: unlike CloseDataHandles it checks each close and throws when one
// fails. If the first close fails, the database is still open and is left to the common exit.
void CloseDataFiles(Platform& host, DataFilesState& files) {
  if (files.AreaHandle != 0) {
    CloseData(host, files, files.AreaHandle, files.FileareaPath);
    files.AreaHandle = 0;
  }
  if (files.DatabaseHandle != 0) {
    CloseData(host, files, files.DatabaseHandle, files.AllfilesPath);
    files.DatabaseHandle = 0;
  }
}

}  // namespace vacant
