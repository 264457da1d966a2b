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
// refill drops the windows of the files opened after this one: those are
// looked up under it (FILEAREA.DAT under ALLFILES.DAT), so a lookup never
// reads bytes older than the record that led to it. Another program that
// rewrites a file's bytes is seen at the latest kWindowBytes further on.
class HostDosFileSystem : public HostFileSystemBase {
 public:
  // Bytes a window holds: 128 KiB reads ALLFILES.DAT in a few hundred calls,
  // holds 432 areas of FILEAREA.DAT, and keeps the run's memory small.
  static constexpr uint32_t kWindowBytes = 128 * 1024;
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
    int64_t Pointer = 0;
    uint64_t Opened = 0;  // order of opening, for dropping the windows under a refill
    // The window: WindowLength bytes of the file from WindowStart. The buffer
    // is taken at the open; without it every read goes to the file.
    std::unique_ptr<uint8_t[]> Window;
    int64_t WindowStart = 0;
    uint32_t WindowLength = 0;
    bool WindowHoldsEnd = false;  // the refill met the end of the file
    int64_t SizeSeen = 0;         // at the open or the last refill that met the end
    bool InUse() const { return Fd >= 0; }
  };
  // Reads from the file into the window, from position or, for a file that
  // fits in it (FILEAREA.DAT), from its start; false leaves it empty.
  bool Refill(OpenHandle& open, int64_t position);

  HandleTable<OpenHandle> handles_;
  uint64_t opened_ = 0;
  HostTextChannel text_{view_};
};

}  // namespace vacant
