// The DOS file routines: locate, open, measure, read by position, close,
// count directory entries and tell the DOS version. The trapped routines
// report only through ECode: 0 success, below 256 a device error, 256 + n
// DOS error n (258 also: LocateFile found nothing). Names are passed with
// one NUL appended; result texts are pre-filled with blanks by the caller
// and receive a NUL-terminated string without changing their length.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos_errors.h"
#include "platform/platform.h"

namespace vacant {

namespace dos_action {
constexpr int16_t kGetDirectory = 1;  // DirService
constexpr int16_t kOpen = 0;          // OpenFile
constexpr int16_t kRead = 0;          // BlockIO
}  // namespace dos_action

// The open mode that denies other programs nothing (read access).
constexpr int16_t kOpenShared = 64;
// LocateFile keeps at most this many characters of the name, NUL included,
// and builds its candidate paths in this many bytes.
constexpr size_t kLocateNameRoom = 15;
constexpr size_t kCandidateRoom = 94;

// Action 1: the current directory of the current drive into PathText
// (skipped when PathText is empty); Drive always comes back as the current
// drive, 1 = A.
void DirService(Platform& host, int16_t Action, int16_t& Drive, std::string& PathText,
                int16_t& ECode);
// Looks for FileSpec as given, then in each PATH entry from the left,
// passing over empty ones. DirText gets "" or the entry's DOS form; untouched on
// failure (ECode 258).
void LocateFile(Platform& host, const std::string& FileSpec, int16_t Attribute,
                std::string& DirText, int16_t& ECode);
// Action 0 opens FileSpec read-only into Handle; an empty FileSpec closes Handle.
void OpenFile(Platform& host, int16_t Action, const std::string& FileSpec, int16_t Mode,
              int16_t Attribute, int16_t& Handle, int16_t& ECode);
// The file's size; afterwards the file pointer stands at 0.
void FileSize(Platform& host, int16_t Handle, int64_t& Size, int16_t& ECode);
// Reads Count bytes into Buffer at Position, or at the file pointer when
// Position is 0; nothing when it is negative. Count receives the bytes read;
// a short read is no error.
// Every record of the database is read here: inline, so that nothing stands
// between the caller and the host's read.
inline void BlockIO(Platform& host, int16_t Handle, int16_t Action, int64_t Position,
                    uint8_t* Buffer, uint16_t& Count, int16_t& ECode) {
  if (Action != dos_action::kRead) {
    ECode = ecode::kInvalidFunction;
    return;
  }
  // DOS takes the position as an unsigned offset from the start, so a
  // negative one lies beyond every file: nothing is there to read.
  if (Position < 0) {
    Count = 0;
    ECode = 0;
    return;
  }
  uint32_t got = 0;
  int result = host.Files().Read(Handle, Position == 0 ? -1 : Position, Buffer, Count, got);
  if (result == 0) Count = static_cast<uint16_t>(got);
  ECode = static_cast<int16_t>(result);
}
// Entries matching FileSpec (wildcards allowed), directories, hidden and
// system files included; 0 on any failure. A device error is not trapped
// here: it reaches the run-time's own failure handling.
void CountFiles(Platform& host, const std::string& FileSpec, int16_t& Count);
// Major * 100 + minor.
void GetDosVersion(Platform& host, int16_t& Version);
// Closes Handle; RC is 0 or the DOS error itself (6: not open).
void CloseHandle(Platform& host, int16_t Handle, int16_t& RC);

// The failure number the run-time gives a device error it meets untrapped.
int FailureForDeviceError(int critical_code);

}  // namespace vacant
