// The text channel's primitives on a POSIX host (text_channel.h): names
// found through the DOS view, errno for errors. From the current folder on,
// every step is made relative to a folder's descriptor, never by a name
// looked up again, so nothing renamed or swapped between two steps can send
// the output elsewhere.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_view.h"
#include "platform/text_channel.h"

namespace vacant {

class HostTextChannel final : public TextChannelOver<HostTextChannel> {
 public:
  explicit HostTextChannel(const DosView& view) : TextChannelOver("/"), view_(view) {}
  ~HostTextChannel();

 private:
  // The primitives (text_channel.h), for the channel to call.
  friend class TextChannelOver<HostTextChannel>;

  // The output's name is taken in the current folder (its descriptor, which
  // the kernel holds by inode). Symbolic links are followed, the target
  // walked one name at a time, each link met only when it belongs to the
  // user who runs the program or to root (a link someone else planted could
  // send the output anywhere); a link of anyone else is refused, naming it
  // and its owner. What the links lead to is then treated as the name itself
  // would be: a regular file is replaced, keeping its mode (without set-id
  // and sticky bits), owner and group where the user may give them; nothing
  // there is made; a directory fails; a device or a FIFO is written through.
  TextTarget Locate(std::string_view dos_name);
  bool Exists(std::string_view dos_name, std::string& on_disk) noexcept;
  bool Identify(const std::string& entry, FileIdentity& identity);
  // The open file holds an open file description lock for writing, which
  // tells other runs (on other machines too, where the file system carries
  // locks) that it is alive.
  int CreateExclusive(const std::string& entry, const TextTarget& old);
  bool NameTaken(int error) const;
  // A FIFO with no reader is waited for until one opens it or a signal
  // comes, which ends the run as any signal does; each try opens the very
  // FIFO found, never making or following anything.
  int OpenThrough(const TextTarget& target);
  // A signal ends a write that waits (a FIFO whose reader stopped reading).
  int WriteSome(const char* bytes, size_t count, size_t& written);
  int SyncFile();
  int CloseFile();
  void AbandonFile() noexcept;
  int RenameOver(const std::string& from, const std::string& to);
  int SyncFolder();
  void Delete(const std::string& entry) noexcept;
  void ReleaseFolder() noexcept;
  std::vector<std::string> ListFolder();
  // Opened without following or waiting: a plain file whose lock can be taken.
  bool TemporaryDead(const std::string& entry);
  void TellSignal(const std::string& temporary, OutputEnd end, OutputEnd if_gone,
                  const std::string& name) noexcept;
  uint64_t ProcessId() const;
  uint64_t RandomBits();
  RuntimeFailure Failure(int error, std::string_view action, const std::string& name);
  bool DiskFull(int error) const;
  bool FolderRefused(int error) const;
  bool NameTooLong(int error) const;
  int NoChannelError() const;
  int RefusedError() const;

  // Walks entry of the held folder to what it leads to, holding that one's
  // folder instead; see Locate.
  void Walk(const std::string& name, const std::string& entry, std::string folder_path,
            TextTarget& target);

  const DosView& view_;
  int fd_ = -1;
  int folder_fd_ = -1;    // the folder the target stands in
  int found_fd_ = -1;     // what is written through, held (O_PATH) until opened
  struct stat found_ {};  // what was found there, when anything
  uint64_t counter_ = 0;
};

}  // namespace vacant
