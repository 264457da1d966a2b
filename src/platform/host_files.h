// What the host's files do alike on every host: the numbering of handles,
// the open files behind them and their read-ahead windows, the calls that
// only use the DOS view (dos_view.h): the current directory, the PATH
// entries, and the words for standard error; and the text channel's calls.
// Each host's HostDosFileSystem derives from this and adds its opens and its
// text channel; the few primitives on its own files (host_file:: below) are
// defined in its host_files.cc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_view.h"
#include "platform/handle_table.h"
#include "platform/platform.h"
#include "platform/text_channel.h"

namespace vacant {

// The host's primitives on its own files, in its host_files.cc. Those
// returning a result give 0 on success and a DOS result code otherwise.
namespace host_file {

// A host's open file: a POSIX descriptor, a Win32 handle.
using HostFile = intptr_t;

// Counts the entries of folder (the one dos_pattern's folder leads to in
// view) that match last, dos_pattern's last component, under a DOS search
// attribute.
int CountIn(const DosView& view, const HostText& folder, std::string_view dos_pattern,
            const std::string& last, uint8_t attributes, int& count);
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
class HostFileSystemBase : public DosFileSystem {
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

  // The drive map is read from the environment now (see dos_view.h). A
  // host whose every read is dear may take a larger window for a large file.
  // The PATH separator is the host's, and a directory as long as the
  // system's longest path.
  explicit HostFileSystemBase(uint32_t window_bytes = kWindowBytes) : window_bytes_(window_bytes) {
    path_separator_ = PathListSeparator();
    directory_room_ = kLongestHostPath;
  }
  HostFileSystemBase(const HostFileSystemBase&) = delete;
  HostFileSystemBase& operator=(const HostFileSystemBase&) = delete;

  const DosView& View() const { return view_; }

  // Nothing matching is 258.
  int CountMatches(std::string_view dos_pattern, uint8_t attributes, int& count) override;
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

  // 256 + 15 (invalid drive) when no mapped drive holds the host's current
  // directory; drive is then C: (3).
  int CurrentDirectory(int& drive, std::string& directory) override;

  std::string PathEntryToDos(std::string_view entry) override {
    return view_.PathEntryToDos(entry);
  }
  std::string PassedOverEntries() const override { return view_.PassedOverEntries(); }

  // The drive map of the DOS view (dos_view.h).
  void BoardFound(std::string_view makewild_dos_path, std::string_view allfiles_dos_path) override {
    view_.BoardFound(makewild_dos_path, allfiles_dos_path);
  }
  std::string DriveMapText(std::string_view sought_dos_path) override {
    return view_.MapText(sought_dos_path);
  }

  // The host path a DOS path leads to, or why it leads nowhere: the host's
  // words for the error and the path tried, an unmapped drive's variable,
  // and the setting that an ancestor of the current directory holding the
  // path would need.
  std::string HostTerms(std::string_view dos_path) override { return HostTermsNear(dos_path, ""); }
  // Also an ancestor of the folder that holds near_dos_path.
  std::string HostTermsNear(std::string_view dos_path, std::string_view near_dos_path) override;
  std::string ResultText(int result) override { return DescribeECode(result); }
  // A directory in place of the file is said in the host's words.
  std::string ResultTextAt(int result, std::string_view dos_path) override;

  // The words that ran the program (its name as run, then its arguments),
  // for the hint that runs it again.
  void SetCommandWords(std::vector<std::string> words) { command_words_ = std::move(words); }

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

  DosView view_;
  std::vector<std::string> command_words_;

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
