// The host's files seen through DOS paths (dos_view.h) and DOS result codes,
// and the text file channel, on Windows: the Win32 file API, never the C
// runtime's text mode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/handle_table.h"
#include "platform/host_files.h"
#include "platform/platform.h"
#include "platform/windows/host_text_channel.h"

namespace vacant {

// The host's files behind DOS paths and DOS result codes, handles numbered
// as handle_table.h says.
class HostDosFileSystem : public HostFileSystemBase {
 public:
  // Bytes the text channel gathers before it writes them out.
  static constexpr size_t kTextBufferBytes = TextChannel::kBufferBytes;

  HostDosFileSystem() = default;
  ~HostDosFileSystem() override;

  // Entries are matched by the DOS wildcards (dos_path.h), not the system's,
  // which also match short names. Directories need the directory attribute,
  // hidden and system files theirs; a link that leads nowhere matches
  // nothing. Nothing matching is 258.
  int CountMatches(std::string_view dos_pattern, uint8_t attributes, int& count) override;
  // Read access, sharing read, write and delete.
  int OpenRead(std::string_view dos_path, int& handle) override;
  // Mode 0x40 (deny none) as OpenRead; any other mode shares reading only,
  // as DOS's compatibility mode does. A directory, or anything that is no
  // file on a disk (a device, a pipe), is 261 (access denied); no free handle
  // is 260.
  int OpenWithMode(std::string_view dos_path, uint8_t mode, int& handle) override;
  int CloseHandle(int handle) override;
  int FileSize(int handle, int64_t& size) override;
  // One positioned read of the host per call.
  int ReadAt(int handle, int64_t position, uint8_t* buffer, uint32_t count, uint32_t& got) override;

  // The text channel (text_channel.h, host_text_channel.h): an existing
  // file of the DOS name (the system finds it whatever the case of its
  // name) is replaced; otherwise the file is made with the name as written.
  // Bytes go out as they are. Failure numbers as host_errors.h gives them;
  // writing with no channel open is failure 75.
  void CreateText(std::string_view dos_name) override { text_.Create(dos_name); }
  void WriteText(std::string_view bytes) override { text_.Write(bytes); }
  void CloseText() override { text_.Close(); }
  // Closes the channel and deletes the temporary file; the old file stays.
  void DiscardText() noexcept override { text_.Discard(); }

 private:
  struct OpenHandle {
    void* System = nullptr;  // the Win32 handle; nullptr when the slot is free
    int64_t Pointer = 0;
    bool InUse() const { return System != nullptr; }
  };

  HandleTable<OpenHandle> handles_;
  HostTextChannel text_{view_};
};

}  // namespace vacant
