// The files of the machine, seen through DOS paths and DOS handles, and
// the text file channel beneath the output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/handle_table.h"
#include "platform/output_end.h"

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
class DosFileSystem {
 public:
  virtual ~DosFileSystem() = default;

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

  // The separator of the PATH variable's entries (';' on DOS).
  virtual char PathSeparator() const { return ';'; }
  // A PATH entry in DOS form ("C:\WC"), as LocateFile reports it; "" when
  // no drive holds it, so that the search passes it over.
  virtual std::string PathEntryToDos(std::string_view entry) { return std::string(entry); }
  // The characters of the directory text the run gives LocateFile: DOS's 67.
  // A host's PATH entry is a host path, searched whatever its length.
  virtual size_t DirectoryRoom() const { return 67; }
  // The PATH entries PathEntryToDos could give no DOS form, each with why,
  // for the line that says the file is in no PATH directory ("" for none).
  virtual std::string PassedOverEntries() const { return ""; }

  // MAKEWILD.DAT was found at makewild_dos_path and names the database at
  // allfiles_dos_path: a host whose drives are folders may place that drive
  // from the board's folder. DOS has its drives already.
  virtual void BoardFound(std::string_view makewild_dos_path, std::string_view allfiles_dos_path) {
    (void)makewild_dos_path;
    (void)allfiles_dos_path;
  }
  // The drive map, one drive a line with where each came from, as a path to
  // sought_dos_path would use it ("" when nothing is sought); DOS has no map.
  virtual std::string DriveMapText(std::string_view sought_dos_path) {
    (void)sought_dos_path;
    return "";
  }

  // For the line on standard error: where a DOS path leads in the host's
  // terms and, when it leads nowhere, what setting would find it.
  virtual std::string HostTerms(std::string_view dos_path) { return std::string(dos_path); }
  // The same for a path that another file named: the setting is also looked
  // for from that file's folder (near_dos_path) upwards.
  virtual std::string HostTermsNear(std::string_view dos_path, std::string_view near_dos_path) {
    (void)near_dos_path;
    return HostTerms(dos_path);
  }
  // The host's own words for a result code of these calls.
  virtual std::string ResultText(int result) { return "DOS result " + std::to_string(result); }
  // The same for a call on dos_path, in the host's terms where the code
  // stands for more than one thing (261 for a directory).
  virtual std::string ResultTextAt(int result, std::string_view dos_path) {
    (void)dos_path;
    return ResultText(result);
  }

  // The text file channel: created anew in place of an existing file of the
  // same DOS name. These throw RuntimeFailure; a failed write or close drops
  // the channel, so a later CloseText does nothing.
  virtual void CreateText(std::string_view dos_name) = 0;
  virtual void WriteText(std::string_view bytes) = 0;
  virtual void CloseText() = 0;
  // A data file the run found, opened or not (a DOS path): the text file
  // may never be it, by any link.
  virtual void NoteDataFile(std::string_view dos_path) { (void)dos_path; }
  // The text file the run will make: what a second signal says from now on
  // speaks of it.
  virtual void ExpectText(std::string_view dos_name) { (void)dos_name; }
  // What a run that ends now leaves of the text file of dos_name (an open
  // one discarded), and the name to say it with (output_end.h). Never throws.
  virtual OutputEnd TextEnd(std::string_view dos_name, std::string& name) noexcept {
    name = std::string(dos_name);
    return OutputEnd::kAsBefore;
  }
  // Ends a text file that is not complete: where the host can, the file it
  // was to replace stays as it was. Never throws.
  virtual void DiscardText() noexcept {
    try {
      CloseText();
    } catch (const RuntimeFailure&) {
    }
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
