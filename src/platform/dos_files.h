// The files of the machine, seen through DOS paths and DOS handles: where
// the paths lead (dos_places.h), the text file beneath the output
// (output_channel.h), and the opens, reads and searches here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/dos_places.h"
#include "platform/handle_table.h"
#include "platform/output_channel.h"

namespace vacant {

// DOS search attributes used by CountMatches.
namespace attribute {
constexpr uint8_t kNormal = 0x00;
constexpr uint8_t kHidden = 0x02;
constexpr uint8_t kSystem = 0x04;
constexpr uint8_t kVolumeLabel = 0x08;
constexpr uint8_t kDirectory = 0x10;
constexpr uint8_t kAllButLabel = 0xF7;
}  // namespace attribute

// The files of the machine seen through DOS paths ("C:\WC30\MAKEWILD.DAT",
// relative paths from the current directory). Every call returns a result
// code: 0 success, 1 to 255 a DOS critical-error code (2 drive not ready,
// 11 read fault), 256 + n a DOS error n (258 file not found, 259 path not
// found, 262 invalid handle, 261 access denied; dos_errors.h names them). A
// failed call never returns 0.
class DosFileSystem : public DosPlaces, public TextFiles {
 public:
  // Current drive (1 = A) and directory, DOS form, without drive and leading
  // backslash ("" at the root). On failure the drive is still set.
  virtual int CurrentDirectory(int& drive, std::string& directory) = 0;
  // Counts entries matching a path whose last component may hold ? and *.
  // attributes as DOS's Find First: 0 finds plain files only; 0xF7 also finds
  // hidden and system files and directories. count is 0 on failure.
  virtual int CountMatches(std::string_view dos_pattern, uint8_t attributes, int& count) = 0;
  // Opens an existing file for reading, never denying others any access.
  virtual int OpenRead(std::string_view dos_path, int& handle) = 0;
  // Opens for reading with the sharing of a DOS open mode (0x40 denies
  // nothing, 0 is compatibility mode). A host whose files know no sharing
  // opens as OpenRead does.
  virtual int OpenWithMode(std::string_view dos_path, uint8_t /*mode*/, int& handle) {
    return OpenRead(dos_path, handle);
  }
  virtual int CloseHandle(int handle) = 0;
  // Size of the file; afterwards the file pointer stands at 0.
  virtual int FileSize(int handle, int64_t& size) = 0;
  // Reads up to count bytes at position, or at the file pointer when position
  // is negative; the pointer ends after the bytes read. A short read is no
  // error: got tells how many bytes came.
  virtual int ReadAt(int handle, int64_t position, uint8_t* buffer, uint32_t count,
                     uint32_t& got) = 0;
  // Reads as ReadAt does. Bytes at a position that the host's read-ahead
  // window holds are copied here, inline, with no call into the host: every
  // record of a scan passes this way.
  int Read(int handle, int64_t position, uint8_t* buffer, uint32_t count, uint32_t& got) {
    const auto slot = static_cast<size_t>(handle - kFirstDosHandle);
    if (slot < held_.size() && position >= 0) {
      HeldBytes& held = held_[slot];
      const auto offset = static_cast<uint64_t>(position - held.Start);
      if (offset < held.Length && count <= held.Length - offset && count > 0) [[likely]] {
        std::memcpy(buffer, held.Bytes + offset, count);
        got = count;
        held.Pointer = position + count;
        return 0;
      }
    }
    return ReadAt(handle, position, buffer, count, got);
  }

 protected:
  // What a host's read-ahead window holds for an open handle, for Read to
  // serve without a call into the host: Length bytes of the file from Start,
  // at Bytes; and the handle's file pointer, which Read moves. A host without
  // windows leaves them empty; one with them keeps them true at each open,
  // refill and close, and keeps its file pointer here.
  struct HeldBytes {
    const uint8_t* Bytes = nullptr;
    int64_t Start = 0;
    uint32_t Length = 0;
    int64_t Pointer = 0;
  };
  // handle is one of the host's: kFirstDosHandle up to kMaxDosHandles of them.
  HeldBytes& Held(int handle) { return held_[static_cast<size_t>(handle - kFirstDosHandle)]; }

 private:
  std::array<HeldBytes, kMaxDosHandles> held_{};
};

}  // namespace vacant
