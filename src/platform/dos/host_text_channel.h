// The text channel's primitives on DOS (text_channel.h): DOS's own calls in
// the current directory, DOS result codes for errors. DOS has no links, no
// locks without SHARE and no rename over a file: the new file grows under an
// 8.3 temporary name beside the old one (VACANT.$RP for VACANT.RPT), left
// by a killed run only to be replaced by the next, and takes the old one's
// place at the very end, the old one deleted just before the rename.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_channel.h"

namespace vacant {

// The file a DOS path names after SUBST, JOIN and ASSIGN, as DOS's TRUENAME
// gives it ("C:\WC30\MAKEWILD.DAT"), and an identity for it; false when DOS
// cannot say.
bool TrueName(std::string_view dos_path, FileIdentity& identity, std::string& name);

class HostTextChannel final : public TextChannelOver<HostTextChannel> {
 public:
  HostTextChannel() : TextChannelOver("\\") {}
  ~HostTextChannel() override;

  // NAME.$EX beside NAME.EXT: the name, then '$' and the extension's first
  // two characters ("$$$" for none).
  std::string TemporaryName(const std::string& entry, uint64_t process, uint64_t random) const;

 private:
  friend class TextChannelOver<HostTextChannel>;

  // A directory of that name fails; anything else that DOS finds is a file
  // to replace, a read-only one failing only at the replace.
  TextTarget Locate(std::string_view dos_name);
  bool Exists(std::string_view dos_name, std::string& on_disk) noexcept;
  bool Identify(const std::string& entry, FileIdentity& identity);
  // Creates or empties the entry: a temporary of a killed run is taken over.
  int CreateExclusive(const std::string& entry, const TextTarget& old);
  bool NameTaken(int error) const;
  // Never asked: nothing on DOS is written through.
  int OpenThrough(const TextTarget& target);
  // A write that takes fewer bytes than given found the disk full.
  int WriteSome(const char* bytes, size_t count, size_t& written);
  // DOS's commit (3.30 and later); an older DOS writes the file at its close.
  int SyncFile();
  int CloseFile();
  void AbandonFile() noexcept;
  // Deletes the old file, then renames: DOS renames over nothing.
  int RenameOver(const std::string& from, const std::string& to);
  // DOS's disk reset writes out the buffers that hold the directory.
  int SyncFolder();
  void Delete(const std::string& entry) noexcept;
  void ReleaseFolder() noexcept {}
  // The temporary name is the run's own: no other to clean away.
  std::vector<std::string> ListFolder() { return {}; }
  bool TemporaryDead(const std::string& entry);
  // One Ctrl-C ends the run through the common exit; a second has nothing
  // more to do.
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

  // The DOS handle of the open file; 0 when none.
  int handle_ = 0;
};

}  // namespace vacant
