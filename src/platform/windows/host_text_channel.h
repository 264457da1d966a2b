// The text channel's primitives on Windows (text_channel.h): names found
// through the DOS view, paths as UTF-8 to the channel, Win32 errors.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_view.h"
#include "platform/text_channel.h"

namespace vacant {

class HostTextChannel final : public TextChannelOver<HostTextChannel> {
 public:
  explicit HostTextChannel(const DosView& view) : TextChannelOver("\\/"), view_(view) {}
  ~HostTextChannel();

 private:
  // The primitives (text_channel.h), for the channel to call.
  friend class TextChannelOver<HostTextChannel>;

  // A link (a reparse point) is followed to the file it leads to, which is
  // then replaced as a file named directly is; a directory is written
  // through (and fails). An existing file must be replaceable (not
  // read-only, not held open without delete shared) and keeps its hidden,
  // system and archive attributes.
  // The folder it stands in is held open, sharing no delete, until the
  // channel ends, so that it cannot be renamed or swapped meanwhile.
  TextTarget Locate(std::string_view dos_name);
  bool Exists(std::string_view dos_name, std::string& on_disk) noexcept;
  bool Identify(const std::string& entry, FileIdentity& identity);
  // Opened so that it may be deleted while open (a second Ctrl-C), and
  // locked for as long as it is open, which tells other runs it is alive.
  int CreateExclusive(const std::string& entry, const TextTarget& old);
  bool NameTaken(int error) const;
  // Only the very file found (by its handle's identity) is written.
  int OpenThrough(const TextTarget& target);
  int WriteSome(const char* bytes, size_t count, size_t& written);
  int SyncFile();
  int CloseFile();
  void AbandonFile() noexcept;
  // Written through: the move is on the disk when it returns.
  int RenameOver(const std::string& from, const std::string& to);
  int SyncFolder();
  void Delete(const std::string& entry) noexcept;
  void ReleaseFolder() noexcept;
  std::vector<std::string> ListFolder();
  // A plain file, not a link, whose lock can be taken.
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

  // The entry's full path in the held folder.
  std::wstring InFolder(const std::string& entry) const;
  // What found (a link followed) is, into target.
  void TargetIn(const std::wstring& found, TextTarget& target);

  const DosView& view_;
  void* file_ = nullptr;      // the Win32 handle of the open file
  void* folder_ = nullptr;    // the Win32 handle of the held folder
  std::wstring folder_path_;  // with its final separator
  uint64_t counter_ = 0;
};

}  // namespace vacant
