// The host's files seen through DOS paths (dos_view.h) and DOS result
// codes, and the text file channel, on a POSIX host.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/handle_table.h"
#include "platform/host_files.h"
#include "platform/platform.h"
#include "platform/posix/host_text_channel.h"

namespace vacant {

// The host's files behind DOS paths and DOS result codes, handles numbered
// as handle_table.h says.
//
// Reads go through a read-ahead window, one per open file, as DOS's disk
// buffers did: a read is served from bytes already held only when all of them
// lie in the window; any other read refills the window from the file at that
// moment. A read that comes back short (the end of the file) or fails is always
// answered by an exact read of the bytes asked for, made then, so the end of a
// file, a file that grows and every error are seen as without the window. A
// file that fits in kWindowBytes (FILEAREA.DAT, looked up in any order) has a
// window of its own size and is read whole; a larger one reads ahead
// kWindowBytes where a read follows on from its window, and kLookupBytes
// where it jumps elsewhere. Each file's window is its own: a refill of one
// leaves the others as they are. Another program that rewrites a file's
// bytes is seen when a read next falls outside the window that holds them.
class HostDosFileSystem : public HostFileSystemBase {
 public:
  // Bytes a window holds: 128 KiB reads ALLFILES.DAT in a few hundred calls,
  // holds 432 areas of FILEAREA.DAT, and keeps the run's memory small.
  static constexpr uint32_t kWindowBytes = 128 * 1024;
  // Bytes a window of a larger file takes for a read away from where the
  // last one ended: a lookup in any order reads no more than it needs.
  static constexpr uint32_t kLookupBytes = 4 * 1024;
  // Bytes the text channel gathers before it writes them out.
  static constexpr size_t kTextBufferBytes = TextChannel::kBufferBytes;

  HostDosFileSystem() = default;
  ~HostDosFileSystem() override;

  // Symbolic links are followed: a dangling one or a loop matches nothing.
  // Hidden files are those whose names start with '.'; the host has no
  // system files or volume labels. Nothing matching is 258.
  int CountMatches(std::string_view dos_pattern, uint8_t attributes, int& count) override;
  // A directory is 261 (access denied), as on DOS; no free handle is 260.
  int OpenRead(std::string_view dos_path, int& handle) override;
  int CloseHandle(int handle) override;
  int FileSize(int handle, int64_t& size) override;
  // Served from the file's window when it holds every byte asked for (see above).
  int ReadAt(int handle, int64_t position, uint8_t* buffer, uint32_t count, uint32_t& got) override;

  // The text channel (text_channel.h, host_text_channel.h): an existing
  // entry of the DOS name (found as every path is) is replaced; otherwise
  // the file is made with the name as written. Failure numbers as
  // host_errors.h gives them; writing with no channel open is failure 75.
  void CreateText(std::string_view dos_name) override { text_.Create(dos_name); }
  void WriteText(std::string_view bytes) override { text_.Write(bytes); }
  void CloseText() override { text_.Close(); }
  // Closes the channel and removes the temporary file; the old file stays.
  void DiscardText() noexcept override { text_.Discard(); }

 private:
  struct OpenHandle {
    int Fd = -1;
    // The window: Held->Length bytes of the file from Held->Start, in a
    // buffer of WindowRoom bytes taken at the first refill and, for a large
    // file, given back when a read meets its end; without it every read goes
    // to the file. Held also keeps the file pointer.
    HeldBytes* Held = nullptr;
    std::unique_ptr<uint8_t[]> Window;
    uint32_t WindowRoom = 0;
    bool WindowHoldsEnd = false;  // the refill met the end of the file
    int64_t SizeSeen = 0;         // at the open or the last refill that met the end
    bool InUse() const { return Fd >= 0; }
  };
  // Reads from the file into the window, from position or, for a file that
  // fits in it (FILEAREA.DAT), from its start; false leaves it empty.
  bool Refill(OpenHandle& open, int64_t position);
  // A read the window does not hold: a refill, and when that does not hold
  // it either, the exact read.
  int ReadOutside(OpenHandle& open, int64_t at, uint8_t* buffer, uint32_t count, uint32_t& got);

  HandleTable<OpenHandle> handles_;
  HostTextChannel text_{view_};
};

}  // namespace vacant
