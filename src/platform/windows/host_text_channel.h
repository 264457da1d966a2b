// The text channel's primitives on Windows (text_channel.h): names found
// through the DOS view, paths as UTF-8 to the channel, Win32 errors.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_view.h"
#include "platform/text_channel.h"

namespace vacant {

class HostTextChannel final : public TextChannel {
 public:
  explicit HostTextChannel(const DosView& view) : TextChannel("\\/"), view_(view) {}
  ~HostTextChannel() override;

 protected:
  // A link (a reparse point) is followed to the file it leads to, which is
  // then replaced as a file named directly is; a directory is written
  // through (and fails). An existing file must be replaceable (not
  // read-only, not held open without delete shared) and keeps its hidden,
  // system and archive attributes.
  TextTarget Locate(std::string_view dos_name) override;
  bool Identify(const std::string& path, FileIdentity& identity) override;
  // Opened so that it may be deleted while open (a second Ctrl-C).
  int CreateExclusive(const std::string& path, const TextTarget& old) override;
  bool NameTaken(int error) const override;
  int OpenThrough(const TextTarget& target) override;
  int WriteSome(const char* bytes, size_t count, size_t& written) override;
  int SyncFile() override;
  int CloseFile() override;
  void AbandonFile() noexcept override;
  // Written through: the move is on the disk when it returns.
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
  const DosView& view_;
  void* file_ = nullptr;  // the Win32 handle of the open file
};

}  // namespace vacant
