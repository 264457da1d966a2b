// The text channel's primitives on a POSIX host (text_channel.h): names
// found through the DOS view, errno for errors.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_view.h"
#include "platform/text_channel.h"

namespace vacant {

class HostTextChannel final : public TextChannel {
 public:
  explicit HostTextChannel(const DosView& view) : TextChannel("/"), view_(view) {}
  ~HostTextChannel() override;

 protected:
  // Symbolic links are followed, each only when it belongs to the user who
  // runs the program or to root (a link someone else planted in the board's
  // folder could send the output anywhere); a link of anyone else is
  // refused, naming it and its owner. What the links lead to is then
  // treated as the name itself would be: a regular file is replaced, keeping
  // its mode, owner and group where the user may give them; nothing there
  // is made; a directory fails; a device or a FIFO is written through.
  TextTarget Locate(std::string_view dos_name) override;
  bool Identify(const std::string& path, FileIdentity& identity) override;
  int CreateExclusive(const std::string& path, const TextTarget& old) override;
  bool NameTaken(int error) const override;
  // A FIFO with no reader is waited for until one opens it or a signal
  // comes, which ends the run as any signal does.
  int OpenThrough(const TextTarget& target) override;
  int WriteSome(const char* bytes, size_t count, size_t& written) override;
  int SyncFile() override;
  int CloseFile() override;
  void AbandonFile() noexcept override;
  int RenameOver(const std::string& from, const std::string& to) override;
  int SyncFolder(const std::string& folder) override;
  void Delete(const std::string& path) noexcept override;
  std::vector<std::string> ListFolder(const std::string& folder) override;
  bool ProcessGone(uint64_t process) override;
  void RemoveOnSignal(const std::string& path) noexcept override;
  uint64_t ProcessId() const override;
  RuntimeFailure Failure(int error, std::string_view action, const std::string& name) override;
  bool DiskFull(int error) const override;
  bool FolderRefused(int error) const override;
  int NoChannelError() const override;
  int RefusedError() const override;

 private:
  // Follows the links of path to what they lead to, into resolved; the
  // entry found there (its lstat) is in found, found_error its errno (ENOENT
  // for nothing there). Throws the refusal of a link that is not followed.
  void Follow(const std::string& name, const std::string& path, std::string& resolved,
              struct stat& found, int& found_error);

  const DosView& view_;
  int fd_ = -1;
  struct stat old_ {};  // the file replaced, when there is one
};

}  // namespace vacant
