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
  HostDosFileSystem() = default;
  ~HostDosFileSystem() override;

  // A directory is 261 (access denied), as on DOS; no free handle is 260.
  int OpenRead(std::string_view dos_path, int& handle) override;
  // The file the path leads to, links followed.
  void NoteDataFile(std::string_view dos_path) override;

 protected:
  // The text channel (host_text_channel.h): an existing entry of the DOS
  // name (found as every path is) is replaced; otherwise the file is made
  // with the name as written.
  TextChannel& Text() override { return text_; }
  // Symbolic links are followed: a dangling one or a loop matches nothing.
  // Hidden files are those whose names start with '.'; the host has no
  // system files or volume labels.
  int CountIn(const HostText& folder, std::string_view dos_pattern, const std::string& last,
              uint8_t attributes, int& count) override;
  int ReadFileAt(HostFile file, int64_t at, uint8_t* buffer, uint32_t count,
                 uint32_t& got) override;
  int SizeOfFile(HostFile file, int64_t& size) override;
  // EINTR is no failure.
  int CloseFile(HostFile file) override;

 private:
  HostTextChannel text_{view_};
};

}  // namespace vacant
