// The open files behind DOS handles and their read-ahead windows, and the
// text channel's calls, for every host. The POSIX and Windows hosts reach
// them through the DOS view (host_files.h); the DOS host opens DOS's own
// files. The few primitives on a host's open files (host_file:: below) are
// defined in its folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/handle_table.h"
#include "platform/platform.h"
#include "platform/text_channel.h"

namespace vacant {

// The host's primitives on its own files, in its host_files.cc. Those
// returning a result give 0 on success and a DOS result code otherwise.
namespace host_file {

// A host's open file: a POSIX descriptor, a Win32 handle.
using HostFile = intptr_t;

// Reads up to count bytes of file at a position; a short read (the end of
// the file) is no error.
int ReadAt(HostFile file, int64_t at, uint8_t* buffer, uint32_t count, uint32_t& got);
int SizeOf(HostFile file, int64_t& size);
// The file is closed even when this reports an error.
int Close(HostFile file);

}  // namespace host_file

// The open files behind DOS handles, handles numbered as handle_table.h says.
//
// A host may give a file a read-ahead window, as DOS's disk buffers did: a
// read is served from bytes already held only when all of them lie in the
// window; any other read refills the window from the file at that moment. A
// read that comes back short (the end of the file) or fails is always
// answered by an exact read of the bytes asked for, made then, so the end of
// a file, a file that grows and every error are seen as without the window.
// A file that fits in the host's window (kWindowBytes unless the host takes
// more; FILEAREA.DAT, looked up in any order) has a window of its own size
// and is read whole; a larger one reads ahead the whole window where a read
// follows on from its window, and kLookupBytes
// where it jumps elsewhere. Each file's window is its own: a refill of one
// leaves the others as they are. Another program that rewrites a file's
// bytes is seen when a read next falls outside the window that holds them.
// A file without a window has one read of the host per call.
class WindowedFileSystem : public DosFileSystem {
 public:
  // Handles are numbered as handle_table.h says.
  static constexpr int kFirstHandle = kFirstDosHandle;
  static constexpr int kMaxHandles = kMaxDosHandles;
  // Bytes a window holds: 128 KiB reads ALLFILES.DAT in a few hundred calls,
  // holds 432 areas of FILEAREA.DAT, and keeps the run's memory small.
  static constexpr uint32_t kWindowBytes = 128 * 1024;
  // Bytes a window of a larger file takes for a read away from where the
  // last one ended: a lookup in any order reads no more than it needs.
  static constexpr uint32_t kLookupBytes = 4 * 1024;
  // Bytes the text channel gathers before it writes them out.
  static constexpr size_t kTextBufferBytes = TextChannel::kBufferBytes;

  // A host whose every read is dear may take a larger window for a large file.
  explicit WindowedFileSystem(uint32_t window_bytes = kWindowBytes) : window_bytes_(window_bytes) {}
  WindowedFileSystem(const WindowedFileSystem&) = delete;
  WindowedFileSystem& operator=(const WindowedFileSystem&) = delete;

  int CloseHandle(int handle) override;
  int FileSize(int handle, int64_t& size) override;
  // Served from the file's window when it holds every byte asked for (see above).
  int ReadAt(int handle, int64_t position, uint8_t* buffer, uint32_t count, uint32_t& got) override;

  // The text channel (text_channel.h, the host's host_text_channel.h).
  // Failure numbers as the host's host_errors.h gives them; writing with no
  // channel open is failure 75.
  void CreateText(std::string_view dos_name) override { Text().Create(dos_name); }
  void WriteText(std::string_view bytes) override { Text().Write(bytes); }
  void CloseText() override { Text().Close(); }
  // Closes the channel and removes the temporary file; the old file stays.
  void DiscardText() noexcept override { Text().Discard(); }
  void ExpectText(std::string_view dos_name) override { Text().Expect(dos_name); }
  // An open text file is discarded first.
  OutputEnd TextEnd(std::string_view dos_name, std::string& name) noexcept override {
    Text().Discard();
    return Text().End(dos_name, name);
  }

 protected:
  using HostFile = host_file::HostFile;

  struct OpenHandle {
    HostFile File = 0;
    bool Used = false;
    // The window: Held->Length bytes of the file from Held->Start, in a
    // buffer of WindowRoom bytes taken at the first refill and, for a large
    // file, given back when a read meets its end; without it every read goes
    // to the file. Held also keeps the file pointer.
    HeldBytes* Held = nullptr;
    std::unique_ptr<uint8_t[]> Window;
    uint32_t WindowRoom = 0;
    bool WindowHoldsEnd = false;  // the refill met the end of the file
    int64_t SizeSeen = 0;         // at the open or the last refill that met the end
    bool InUse() const { return Used; }
  };

  // The text channel of the host, set by its constructor.
  void SetText(TextChannel& text) { text_ = &text; }
  TextChannel& Text() { return *text_; }

  // A free slot for an open; nullptr when every handle is taken.
  OpenHandle* FreeSlot() { return handles_.Free(); }
  // Puts a file opened into the slot and gives its handle; size is the
  // file's at the open, windowed whether its reads go through a window.
  int Adopt(OpenHandle& slot, HostFile file, int64_t size, bool windowed);
  // Closes every file still open (for the host's destructor).
  void CloseAll() noexcept;

 private:
  // Reads from the file into the window, from position or, for a file that
  // fits in it (FILEAREA.DAT), from its start; false leaves it empty.
  bool Refill(OpenHandle& open, int64_t position);
  // A read the window does not hold: a refill, and when that does not hold
  // it either, the exact read.
  int ReadOutside(OpenHandle& open, int64_t at, uint8_t* buffer, uint32_t count, uint32_t& got);

  TextChannel* text_ = nullptr;
  HandleTable<OpenHandle> handles_;
  // The window of a large file.
  const uint32_t window_bytes_;
};

}  // namespace vacant
