// The host's files seen through DOS paths (dos_view.h) and DOS result
// codes, and the text file channel, on a POSIX host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host_files.h"
#include "platform/platform.h"
#include "platform/posix/host_text_channel.h"

namespace vacant {

// The host's files behind DOS paths and DOS result codes, handles numbered
// as handle_table.h says. Every regular file is read through a read-ahead
// window (host_files.h).
class HostDosFileSystem : public HostFileSystemBase {
 public:
  HostDosFileSystem() { SetText(text_); }
  ~HostDosFileSystem();

  // A directory is 261 (access denied), as on DOS; no free handle is 260.
  int OpenRead(std::string_view dos_path, int& handle) override;
  // The file the path leads to, links followed.
  void NoteDataFile(std::string_view dos_path) override;

 private:
  // The text channel (host_text_channel.h): an existing entry of the DOS
  // name (found as every path is) is replaced; otherwise the file is made
  // with the name as written.
  HostTextChannel text_{view_};
};

}  // namespace vacant
