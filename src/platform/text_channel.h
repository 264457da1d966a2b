// The output file channel, written once for every host: the text grows in a
// buffer, goes out in large writes, and, where the name leads to a plain file
// or to nothing yet, lands under a temporary name in that file's folder,
// reaches the disk, and is renamed over the old file only when complete; a
// failed or interrupted run discards it and leaves the old file as it was.
// A data file the run found is never the output, and every end says what is
// on the disk in the words of output_end.h. Each host fills in a handful of
// primitives on its own files and error numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/output_end.h"
#include "platform/platform.h"

namespace vacant {

// Which file a name leads to, whatever the name: the volume and the file's
// number on it (device and inode; volume serial and file index).
struct FileIdentity {
  uint64_t Volume = 0;
  uint64_t File = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What the output's DOS name leads to on the host, links followed. The host
// holds the folder it stands in (a handle, not a name) from Locate until the
// channel ends, and makes every later step in that folder.
struct TextTarget {
  enum class Kind {
    kAbsent,   // nothing there yet: made as Entry
    kFile,     // a plain file, replaced by the temporary one
    kThrough,  // a device, a FIFO or a directory: written through as it stands
  };
  Kind What = Kind::kAbsent;
  // The host path the DOS name leads to (a link's own name), as failures
  // name it, and the file written or replaced (a link's target); in the
  // host's own bytes (UTF-8 on Windows).
  std::string Name;
  std::string Path;
  // Path's last name, in the folder the host holds.
  std::string Entry;
  // The output's own name as it stands on the disk (vacant.rpt), for the
  // words of an end.
  std::string OnDisk;
  // Which file is there (kFile, kThrough).
  FileIdentity Identity;
  // What the new file keeps of the old one (its mode, its attributes).
  uint32_t Keep = 0;
};

// The channel as the host's files use it. What it does is written once, in
// TextChannelOver below, over the host's primitives.
class TextChannel {
 public:
  // Bytes gathered before they are written out; the buffer never holds more.
  static constexpr size_t kBufferBytes = 64 * 1024;
  // A temporary file older than this whose lock can be taken is dead on any
  // file system, even one whose locks are seen on this machine only.
  static constexpr int64_t kStaleSeconds = 60 * 60;

  // separators: the characters that end a folder in a host path.
  explicit TextChannel(std::string_view separators) : separators_(separators) {}
  virtual ~TextChannel() = default;
  TextChannel(const TextChannel&) = delete;
  TextChannel& operator=(const TextChannel&) = delete;

  // Closes a channel still open, then starts the file of the DOS name,
  // removing first the temporary files of it that dead runs left. Throws
  // RuntimeFailure, its words ending with what is on the disk; refuses a
  // name that leads to a data file.
  virtual void Create(std::string_view dos_name) = 0;
  // Writing with no channel open is the host's invalid-handle failure.
  virtual void Write(std::string_view bytes) = 0;
  // Writes out the rest, puts it on the disk, closes and puts the file in
  // place. A failure before the rename drops the channel (the old file
  // stays) and throws; so does one after it, saying the new file is in place.
  virtual void Close() = 0;
  // Closes the channel and removes the temporary file; the old file stays.
  virtual void Discard() noexcept = 0;
  // Before the channel is created: the output of that DOS name is what a
  // second signal speaks of (as it was, or none written).
  virtual void Expect(std::string_view dos_name) noexcept = 0;
  // What is on the disk if the run ends now, the channel discarded, and the
  // name to say it with (dos_name's own when the channel never started).
  virtual OutputEnd End(std::string_view dos_name, std::string& name) noexcept = 0;

  // A file the run reads or would read: the output may never be it.
  void NoteDataFile(const FileIdentity& identity, std::string_view name);

  bool IsOpen() const { return open_; }

  // What a failure says: "<action> <name>: <the host's words for error>".
  static std::string FailureDetail(std::string_view action, std::string_view name, HostError error);

  // ".NAME.<process>-<random>.tmp" beside the target.
  std::string TemporaryName(const std::string& entry, uint64_t process, uint64_t random) const;
  // Whether an entry is a temporary name of the target's.
  static bool IsTemporaryOf(std::string_view last_name, std::string_view entry);

 protected:
  // How many names a new temporary file tries.
  static constexpr int kTemporaryAttempts = 100;

  // The folder of a host path, with its final separator ("" for none).
  std::string FolderOf(const std::string& path) const;
  // What is on the disk now, and its name.
  OutputEnd EndNow() const;
  const std::string& EndName() const;
  // The failure with the words of what is on the disk at its end.
  RuntimeFailure Ended(RuntimeFailure failure) const;
  // The data file of that identity the run noted; nullptr when none.
  const std::string* DataFileName(const FileIdentity& identity) const;
  // A data file the run noted whose last name is entry in any case; nullptr
  // when none. A file of that name anywhere would be found as the data file
  // by a DOS name (FILEAREA.DAT beside filearea.dat), so none is ever made.
  const std::string* DataFileNamedLike(std::string_view entry) const;

  bool open_ = false;
  bool started_ = false;     // Create has located the output
  bool old_exists_ = false;  // an old file (or a FIFO, a device) was there
  bool through_ = false;     // written through, not replaced
  bool sent_ = false;        // bytes have gone through
  bool renaming_ = false;    // the rename over the old file may have been made
  bool in_place_ = false;    // the new file took the old one's place
  std::string name_;         // the host's name of the output, as failures name it
  std::string on_disk_;      // the output's name on the disk
  std::string buffer_;
  std::string temporary_;  // the temporary entry; "" when written through
  std::string entry_;      // the target's entry in the held folder
  std::string folder_;     // the held folder, as failures name it

 private:
  struct DataFile {
    FileIdentity Identity;
    std::string Name;
  };

  std::string_view separators_;
  std::vector<DataFile> data_files_;
};

// The channel over the primitives of Host, which derives from it and
// declares them as plain members (a friend of this class may call them): each
// host's in its folder, a test's over memory. Those returning an error give 0
// on success and the host's error number otherwise; the host holds the one
// open file and the folder Locate found. An entry is a name in that folder.
//
//   TextTarget Locate(std::string_view dos_name);
//     Where the DOS name leads; throws RuntimeFailure when it leads nowhere a
//     file can be made or through a link that is not to be followed. The
//     folder of a previous target is let go first.
//   bool Exists(std::string_view dos_name, std::string& on_disk) noexcept;
//     Whether the DOS name names an existing entry, and its name on the disk.
//   bool Identify(const std::string& entry, FileIdentity& identity);
//     Which file an entry is (a link itself, not followed); false when none.
//   int CreateExclusive(const std::string& entry, const TextTarget& old);
//     Makes the entry, which must not exist, opens it for writing and holds
//     a lock on it while it is open; old is what it will replace.
//   bool NameTaken(int error) const;
//     Whether a CreateExclusive error means the name is taken.
//   int OpenThrough(const TextTarget& target);
//     Opens the existing entry for writing, never making or following
//     anything, and only when it is still the file Locate found.
//   int WriteSome(const char* bytes, size_t count, size_t& written);
//     Writes some of the bytes (at least one, or an error), setting written.
//   int SyncFile();  int CloseFile();
//     Puts what was written to the open file on the disk; closes it.
//   void AbandonFile() noexcept;
//     Closes the open file, if any, with no word of failure.
//   int RenameOver(const std::string& from, const std::string& to);
//     Renames from over to, replacing it.
//   int SyncFolder();
//     Puts a rename in the folder on the disk.
//   void Delete(const std::string& entry) noexcept;
//   void ReleaseFolder() noexcept;
//     Lets go of the folder.
//   std::vector<std::string> ListFolder();
//     The names in the folder (nothing when it cannot be listed).
//   bool TemporaryDead(const std::string& entry);
//     Whether the temporary entry of another run is certainly dead: a plain
//     file, older than kStaleSeconds, that no run holds locked.
//   void TellSignal(const std::string& temporary, OutputEnd end, OutputEnd if_gone,
//                   const std::string& name) noexcept;
//     What a second signal does and says: removes temporary ("" for none)
//     and ends its line with end's words on name, or with if_gone's when the
//     temporary is no longer there to remove.
//   std::string TemporaryName(const std::string& entry, uint64_t process, uint64_t random);
//     The temporary entry for the target (TextChannel's own unless the host hides it).
//   uint64_t ProcessId() const;  uint64_t RandomBits();
//     The process, and bits no other run can guess, for a temporary name.
//   RuntimeFailure Failure(int error, std::string_view action, const std::string& name);
//     The failure for a host error of an action ("create", "write", "flush",
//     "close", "replace") on a file.
//   bool DiskFull(int error) const;  bool FolderRefused(int error) const;
//   bool NameTooLong(int error) const;
//     Whether an error means the disk (or the quota) is full, that the folder
//     takes no new file (of a create), that the name is too long.
//   int NoChannelError() const;  int RefusedError() const;
//     The error a write with no channel open gives; that of an output
//     refused (access denied).
template <class Host>
class TextChannelOver : public TextChannel {
 public:
  using TextChannel::TextChannel;

  void Create(std::string_view dos_name) final;
  void Write(std::string_view bytes) final;
  void Close() final;
  void Discard() noexcept final;
  void Expect(std::string_view dos_name) noexcept final;
  OutputEnd End(std::string_view dos_name, std::string& name) noexcept final;

 protected:
  // The failure of a refused output: RefusedError's number, with reason.
  RuntimeFailure Refusal(const std::string& name, std::string_view reason);

 private:
  Host& Self() { return static_cast<Host&>(*this); }
  void Flush();
  // The host's failure, with what the user can do about it where that is
  // plain from the error.
  RuntimeFailure Told(int error, std::string_view action, const std::string& name);
  // Writes bytes to the file; a failure drops the channel and throws.
  void WriteOut(std::string_view bytes);
  void RemoveStaleTemporaries(const std::string& entry);
  void MakeTemporary(const TextTarget& target);
  // Tells the second signal what is on the disk now.
  void TellSignalNow() noexcept;
  [[noreturn]] void Drop(int error, std::string_view action);
};

template <class Host>
RuntimeFailure TextChannelOver<Host>::Refusal(const std::string& name, std::string_view reason) {
  RuntimeFailure failure = Self().Failure(Self().RefusedError(), "create", name);
  failure.Detail = "create " + name + ": " + std::string(reason);
  return failure;
}

template <class Host>
void TextChannelOver<Host>::TellSignalNow() noexcept {
  try {
    const OutputEnd end = EndNow();
    Self().TellSignal(temporary_, end, renaming_ ? OutputEnd::kInPlace : end, EndName());
  } catch (...) {
  }
}

template <class Host>
void TextChannelOver<Host>::Expect(std::string_view dos_name) noexcept {
  if (started_) return;
  std::string on_disk;
  old_exists_ = Self().Exists(dos_name.substr(0, dos_name.find('\0')), on_disk);
  on_disk_ = old_exists_ ? on_disk : std::string(dos_name.substr(0, dos_name.find('\0')));
  TellSignalNow();
}

template <class Host>
OutputEnd TextChannelOver<Host>::End(std::string_view dos_name, std::string& name) noexcept {
  if (!started_) Expect(dos_name);
  try {
    name = EndName();
  } catch (...) {
  }
  return EndNow();
}

template <class Host>
void TextChannelOver<Host>::Create(std::string_view dos_name) {
  if (open_) Close();
  Discard();
  const std::string_view name = dos_name.substr(0, dos_name.find('\0'));
  started_ = false;
  through_ = sent_ = renaming_ = in_place_ = false;
  try {
    const TextTarget target = Self().Locate(name);
    started_ = true;
    name_ = target.Name;
    on_disk_ = target.OnDisk;
    old_exists_ = target.What != TextTarget::Kind::kAbsent;
    entry_ = target.Entry;
    folder_ = FolderOf(target.Path);
    buffer_.clear();
    buffer_.reserve(kBufferBytes);
    TellSignalNow();
    if (target.What != TextTarget::Kind::kAbsent) {
      if (const std::string* data = DataFileName(target.Identity))
        throw Refusal(name_, "it is the data file " + *data + ", which is never written");
    }
    if (const std::string* data = DataFileNamedLike(target.Entry))
      throw Refusal(name_, "it would make " + target.Path +
                               ", which DOS would take for the data "
                               "file " +
                               *data + ", which is never written");
    if (target.What == TextTarget::Kind::kThrough) {
      through_ = true;
      if (int error = Self().OpenThrough(target); error != 0) throw Told(error, "create", name_);
      open_ = true;
      return;
    }
    RemoveStaleTemporaries(target.Entry);
    MakeTemporary(target);
    open_ = true;
  } catch (const RuntimeFailure& failure) {
    if (!started_) Expect(name);
    const RuntimeFailure ended = Ended(failure);
    Discard();
    throw ended;
  }
}

template <class Host>
void TextChannelOver<Host>::MakeTemporary(const TextTarget& target) {
  // The new file grows under a name of its own beside the old one and takes
  // the old one's place only when complete. The name is registered for a
  // second signal before the file exists, so that no moment leaves it
  // behind; a name someone else holds is answered by another.
  int error = 0;
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    temporary_ = Self().TemporaryName(target.Entry, Self().ProcessId(), Self().RandomBits());
    TellSignalNow();
    error = Self().CreateExclusive(temporary_, target);
    if (error == 0) return;
    temporary_.clear();
    TellSignalNow();
    if (!Self().NameTaken(error)) break;
  }
  if (Self().NameTooLong(error)) {
    RuntimeFailure failure = Told(error, "create", name_);
    failure.Detail = "the temporary name for " + name_ + " would be too long";
    throw failure;
  }
  RuntimeFailure failure = Told(error, "create a temporary file for", name_);
  if (Self().FolderRefused(error)) {
    const std::string words = failure.Detail.substr(failure.Detail.rfind(": ") + 2);
    failure.Detail = "create " + name_ + ": cannot create files in " +
                     (folder_.empty() ? std::string(".") : folder_) + " (" + words + ")";
  }
  throw failure;
}

template <class Host>
void TextChannelOver<Host>::RemoveStaleTemporaries(const std::string& entry) {
  for (const std::string& name : Self().ListFolder())
    if (IsTemporaryOf(entry, name) && Self().TemporaryDead(name)) Self().Delete(name);
}

template <class Host>
void TextChannelOver<Host>::Write(std::string_view bytes) {
  if (!open_) {
    RuntimeFailure failure = Self().Failure(Self().NoChannelError(), "write", name_);
    failure.Detail = "write: no text file is open";
    throw failure;
  }
  try {
    // The buffer never grows past its size: bytes that would not fit send
    // it out first, and bytes as many as it holds go out on their own.
    if (buffer_.size() + bytes.size() > kBufferBytes) Flush();
    if (bytes.size() >= kBufferBytes) {
      WriteOut(bytes);
      return;
    }
    buffer_.append(bytes);
  } catch (const RuntimeFailure& failure) {
    throw Ended(failure);
  }
}

template <class Host>
void TextChannelOver<Host>::Close() {
  if (!open_) return;
  try {
    Flush();
    // Only a file that takes another's place must be whole on the disk
    // first; a device or a FIFO has no disk to reach.
    if (!temporary_.empty())
      if (int error = Self().SyncFile(); error != 0) Drop(error, "flush");
    open_ = false;
    if (int error = Self().CloseFile(); error != 0) Drop(error, "close");
    if (temporary_.empty()) {
      in_place_ = true;
      TellSignalNow();
      Self().ReleaseFolder();
      return;
    }
    FileIdentity identity;
    if (Self().Identify(entry_, identity)) {
      if (const std::string* data = DataFileName(identity)) {
        const std::string words = "it is now the data file " + *data + ", which is never written";
        Discard();
        throw Refusal(name_, words);
      }
    }
    renaming_ = true;
    TellSignalNow();
    const int renamed = Self().RenameOver(temporary_, entry_);
    renaming_ = false;
    if (renamed != 0) Drop(renamed, "replace");
    in_place_ = true;
    temporary_.clear();
    TellSignalNow();
    const int error = Self().SyncFolder();
    Self().ReleaseFolder();
    if (error != 0) {
      RuntimeFailure failure = Told(error, "flush", folder_.empty() ? std::string(".") : folder_);
      failure.Detail += ", so the rename is perhaps not yet on the disk";
      throw failure;
    }
  } catch (const RuntimeFailure& failure) {
    throw Ended(failure);
  }
}

template <class Host>
void TextChannelOver<Host>::Discard() noexcept {
  if (open_) Self().AbandonFile();
  open_ = false;
  buffer_.clear();
  if (!temporary_.empty()) {
    Self().Delete(temporary_);
    temporary_.clear();
  }
  if (started_) TellSignalNow();
  Self().ReleaseFolder();
}

template <class Host>
void TextChannelOver<Host>::Flush() {
  WriteOut(buffer_);
  buffer_.clear();
}

template <class Host>
void TextChannelOver<Host>::WriteOut(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    size_t written = 0;
    if (int error = Self().WriteSome(bytes.data() + done, bytes.size() - done, written); error != 0)
      Drop(error, "write");
    done += written;
    if (through_ && !sent_) {
      // From the first byte on, a FIFO or a device is no longer as it was.
      sent_ = true;
      TellSignalNow();
    }
  }
}

template <class Host>
void TextChannelOver<Host>::Drop(int error, std::string_view action) {
  Discard();
  throw Told(error, action, name_);
}

template <class Host>
RuntimeFailure TextChannelOver<Host>::Told(int error, std::string_view action,
                                           const std::string& name) {
  RuntimeFailure failure = Self().Failure(error, action, name);
  if (Self().DiskFull(error)) failure.Detail += "; the disk is full";
  return failure;
}

}  // namespace vacant
