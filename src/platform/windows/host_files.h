// The host's files seen through DOS paths (dos_view.h) and DOS result codes,
// and the text file channel, on Windows: the Win32 file API, never the C
// runtime's text mode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host_files.h"
#include "platform/platform.h"
#include "platform/windows/host_text_channel.h"

namespace vacant {

// The host's files behind DOS paths and DOS result codes, handles numbered
// as handle_table.h says. Each file is read through its read-ahead window
// (host_files.h).
class HostDosFileSystem : public HostFileSystemBase {
 public:
  // Bytes of a large file's window. A ReadFile costs more than a pread
  // (under Wine a round trip; on a network share one over the wire): with
  // 1 MiB a run over 1,000,000 records takes 1.3 times a plain loop over
  // 1 MiB blocks under Wine, with 128 KiB 1.7 times.
  static constexpr uint32_t kHostWindowBytes = 1024 * 1024;

  HostDosFileSystem() : HostFileSystemBase(kHostWindowBytes) { SetText(text_); }
  ~HostDosFileSystem();

  // Read access, sharing read, write and delete.
  int OpenRead(std::string_view dos_path, int& handle) override;
  // Mode 0x40 (deny none) as OpenRead; any other mode shares reading only,
  // as DOS's compatibility mode does. A directory, or anything that is no
  // file on a disk (a device, a pipe), is 261 (access denied); no free handle
  // is 260.
  int OpenWithMode(std::string_view dos_path, uint8_t mode, int& handle) override;
  // The file the path leads to, links followed.
  void NoteDataFile(std::string_view dos_path) override;

 private:
  // The text channel (host_text_channel.h): an existing file of the DOS
  // name (the system finds it whatever the case of its name) is replaced;
  // otherwise the file is made with the name as written. Bytes go out as
  // they are.
  HostTextChannel text_{view_};
};

}  // namespace vacant
