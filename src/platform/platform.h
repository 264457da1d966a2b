// The one seam between VACANT's logic and the machine it runs on.
//
// The logic sees a PC of the old kind: an 80x25 screen of code page 437 cells
// with PC colour numbers, a clock counted in seconds since midnight, one text
// file channel, a far-memory pool, and files named by DOS paths. Two
// implementations exist: the host's (host_platform.h, over what every host
// shares in host_base.h) and a fake for tests (fake_platform.h). Nothing
// outside src/platform includes a system header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "platform/handle_table.h"
#include "platform/output_end.h"
#include "platform/screen.h"
#include "platform/signal_flag.h"

namespace vacant {

// A run-time service failed. Number keeps the classes of the error screens:
// 1 to 69 ordinary failures, 70 to 72 device failures, 73 and up the rest.
struct RuntimeFailure {
  int Number;
  std::string Detail;
};

// The one line on standard error for a failure before the trap is armed.
inline std::string UntrappedFailureLine(const RuntimeFailure& failure) {
  return "vacant: " + (failure.Detail.empty() ? std::string("run-time failure") : failure.Detail) +
         " (failure " + std::to_string(failure.Number) + ")\n";
}

// Thrown when SIGINT, SIGTERM or SIGHUP arrived; main exits 128 + Signal.
struct RunInterrupted {
  int Signal;
};

// Failure numbers for the host's errors; host_errors.cc maps errno onto them.
namespace failure {
constexpr int kOutOfMemory = 7;
constexpr int kInternalError = 51;  // the run's own: an exception no stage means to throw
constexpr int kDiskFull = 61;
constexpr int kPermissionDenied = 70;
constexpr int kDriveNotReady = 71;
constexpr int kDiskMediaError = 72;
constexpr int kPathOrFileAccess = 75;
constexpr int kPathNotFound = 76;
}  // namespace failure

// Size of the far-memory pool the run-time hands the program. 522,268 bytes
// gives the largest element count the store's directory allows (13,049).
constexpr int32_t kFarPoolBytes = 522268;

// The DOS version this program reports on every host (300 or more selects the
// shared open mode).
constexpr int16_t kReportedDosVersion = 500;

// What ProbeDisplay finds. DisplayFlags 0 selects the monochrome scheme.
struct DisplayProbe {
  int16_t Mode = 0;
  int16_t Columns = 0;
  int16_t Rows = 0;
  int16_t VideoMemory = 0;
  uint16_t DisplayFlags = 0;
};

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

// The operating system's memory allocator, in 16-byte paragraphs.
class MemoryAllocator {
 public:
  virtual ~MemoryAllocator() = default;
  // A block of paragraphs * 16 bytes, or nullptr with the largest block
  // available (in paragraphs) when refused.
  virtual uint8_t* AllocateParagraphs(uint32_t paragraphs, uint32_t& largest) = 0;
  // Gives a block back; false when refused.
  virtual bool FreeParagraphs(uint8_t* block) = 0;
  // Working memory of the program's own (not far memory), taken when a store
  // is reserved and given back with it; nullptr when refused. Its bytes are
  // not cleared.
  virtual uint8_t* AllocateWorkspace(size_t bytes) { return new (std::nothrow) uint8_t[bytes]; }
  virtual void FreeWorkspace(uint8_t* block) { delete[] block; }
  // The limit the host sets on the program's memory, in words for standard
  // error ("the memory limit (ulimit -v) is 3,000 KiB"); "" when there is none.
  virtual std::string MemoryLimitText() { return ""; }
};

// The console and run-time services. The console calls keep the Screen (the
// one source of truth for what is shown) and let an implementation mirror it.
class Platform : public MemoryAllocator {
 public:
  const Screen& Display() const { return screen_; }

  // Console. Row 1 to 25, column 1 to 80; 0 keeps that coordinate.
  virtual void MoveCursor(int row, int column) { screen_.MoveCursor(row, column); }
  virtual void SetColours(int foreground, int background) {
    screen_.SetColours(foreground, background);
  }
  virtual void ClearScreen() { screen_.Clear(); }
  virtual void WriteText(std::string_view text) { screen_.Write(text); }
  virtual void WriteLine(std::string_view text) {
    screen_.Write(text);
    screen_.NewLine();
  }
  virtual DisplayProbe ProbeDisplay() = 0;
  // True while someone can see the screen (it is drawn live); the waits and
  // tones are only for such a reader.
  virtual bool ScreenHasReader() { return true; }
  // True when a key was waiting; the key is taken and discarded.
  virtual bool PollKey() = 0;
  virtual void PlayTone(int hertz, int ticks) = 0;
  // Seconds since local midnight, finer than a clock tick.
  virtual double ClockSeconds() = 0;
  // Local date as mm-dd-yyyy.
  virtual std::string DateText() = 0;
  // The arguments after the program name, joined by single blanks.
  virtual std::string CommandLineText() = 0;
  virtual std::optional<std::string> EnvironmentValue(std::string_view name) = 0;

  // Text file channel 1, CR LF line ends, bytes written as they are.
  virtual void OpenTextFile(std::string_view dos_name) { Files().CreateText(dos_name); }
  virtual void FileWriteText(std::string_view text) { Files().WriteText(text); }
  virtual void FileWriteLine(std::string_view text) {
    Files().WriteText(text);
    Files().WriteText("\r\n");
  }
  virtual void CloseFiles() { Files().CloseText(); }
  // What is on the disk of the text file if the run ends now (see
  // DosFileSystem::TextEnd); asked also after a signal, so it never throws.
  virtual OutputEnd TextEnd(std::string_view dos_name, std::string& name) noexcept {
    try {
      return Files().TextEnd(dos_name, name);
    } catch (...) {
      name = std::string(dos_name);
      return OutputEnd::kAsBefore;
    }
  }
  // Closes channel 1 on a run that fails: an output file not yet complete
  // leaves the old one in place.
  virtual void DiscardFiles() { Files().DiscardText(); }

  // Far-memory pool: resizes by delta (0 asks) and returns the new size.
  virtual int32_t ResizeFarPool(int32_t delta_bytes) = 0;

  virtual int16_t DosVersion() { return kReportedDosVersion; }
  // The host's files, after what the platform must do first (act on a
  // signal that came, show a screen that changed). Every record's read comes
  // here, so when a host has said where its files are and neither a signal
  // nor a change is up, that is all: two flags read inline.
  DosFileSystem& Files() {
    if (ready_files_ != nullptr && !screen_changed_ && !signal_flag::Up()) [[likely]]
      return *ready_files_;
    return CheckedFiles();
  }

  // A failure before the trap is armed: one line on standard error.
  virtual void ReportUntrappedFailure(const RuntimeFailure& failure) = 0;
  // One line on standard error, after the screen has been restored.
  virtual void WriteErrorLine(std::string_view line) = 0;
  // What interrupted the run, in the host's words ("signal 15", "Ctrl-C").
  virtual std::string InterruptName(int signal_number) {
    return "signal " + std::to_string(signal_number);
  }
  // Text for standard output in place of the screen (the usage, the
  // version): a run that writes it shows no screen.
  virtual void WriteInformation(std::string_view text) = 0;

 protected:
  // Files() when the inline test does not suffice: the host's checks, then
  // its files.
  virtual DosFileSystem& CheckedFiles() = 0;

  Screen screen_;
  // Set by a host whose Files() needs nothing first but the signal flag and
  // screen_changed_; nullptr sends every call to CheckedFiles.
  DosFileSystem* ready_files_ = nullptr;
  // The screen may have changed since CheckedFiles last showed it.
  bool screen_changed_ = false;
};

}  // namespace vacant
