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
  void Create(std::string_view dos_name);
  // Writing with no channel open is the host's invalid-handle failure.
  void Write(std::string_view bytes);
  // Writes out the rest, puts it on the disk, closes and puts the file in
  // place. A failure before the rename drops the channel (the old file
  // stays) and throws; so does one after it, saying the new file is in place.
  void Close();
  // Closes the channel and removes the temporary file; the old file stays.
  void Discard() noexcept;

  // A file the run reads or would read: the output may never be it.
  void NoteDataFile(const FileIdentity& identity, std::string_view name);

  // Before the channel is created: the output of that DOS name is what a
  // second signal speaks of (as it was, or none written).
  void Expect(std::string_view dos_name) noexcept;
  // What is on the disk if the run ends now, the channel discarded, and the
  // name to say it with (dos_name's own when the channel never started).
  OutputEnd End(std::string_view dos_name, std::string& name) noexcept;

  bool IsOpen() const { return open_; }

  // What a failure says: "<action> <name>: <the host's words for error>".
  static std::string FailureDetail(std::string_view action, std::string_view name, HostError error);

  // ".NAME.<process>-<random>.tmp" beside the target.
  std::string TemporaryName(const std::string& entry, uint64_t process, uint64_t random) const;
  // Whether an entry is a temporary name of the target's.
  static bool IsTemporaryOf(std::string_view last_name, std::string_view entry);

 protected:
  // The primitives. Those returning an error give 0 on success and the
  // host's error number otherwise; the host holds the one open file and the
  // folder Locate found. An entry is a name in that folder.

  // Where the DOS name leads; throws RuntimeFailure when it leads nowhere a
  // file can be made or through a link that is not to be followed. The
  // folder of a previous target is let go first.
  virtual TextTarget Locate(std::string_view dos_name) = 0;
  // Whether the DOS name names an existing entry, and its name on the disk.
  // Never throws.
  virtual bool Exists(std::string_view dos_name, std::string& on_disk) noexcept = 0;
  // Which file an entry is (a link itself, not followed); false when none.
  virtual bool Identify(const std::string& entry, FileIdentity& identity) = 0;
  // Makes the entry, which must not exist, opens it for writing and holds a
  // lock on it while it is open; old is what it will replace.
  virtual int CreateExclusive(const std::string& entry, const TextTarget& old) = 0;
  // Whether a CreateExclusive error means the name is taken.
  virtual bool NameTaken(int error) const = 0;
  // Opens the existing entry for writing, never making or following
  // anything, and only when it is still the file Locate found.
  virtual int OpenThrough(const TextTarget& target) = 0;
  // Writes some of the bytes (at least one, or an error), setting written.
  virtual int WriteSome(const char* bytes, size_t count, size_t& written) = 0;
  // Puts what was written to the open file on the disk.
  virtual int SyncFile() = 0;
  virtual int CloseFile() = 0;
  // Closes the open file, if any, with no word of failure.
  virtual void AbandonFile() noexcept = 0;
  // Renames from over to, replacing it.
  virtual int RenameOver(const std::string& from, const std::string& to) = 0;
  // Puts a rename in the folder on the disk.
  virtual int SyncFolder() = 0;
  virtual void Delete(const std::string& entry) noexcept = 0;
  // Lets go of the folder.
  virtual void ReleaseFolder() noexcept = 0;
  // The names in the folder (nothing when it cannot be listed).
  virtual std::vector<std::string> ListFolder() = 0;
  // Whether the temporary entry of another run is certainly dead: a plain
  // file, older than kStaleSeconds, that no run holds locked.
  virtual bool TemporaryDead(const std::string& entry) = 0;
  // What a second signal does and says: removes temporary ("" for none)
  // and ends its line with end's words on name, or with if_gone's when the
  // temporary is no longer there to remove.
  virtual void TellSignal(const std::string& temporary, OutputEnd end, OutputEnd if_gone,
                          const std::string& name) noexcept = 0;
  virtual uint64_t ProcessId() const = 0;
  // Bits no other run can guess, for a temporary name.
  virtual uint64_t RandomBits() = 0;
  // The failure for a host error of an action ("create", "write", "flush",
  // "close", "replace") on a file.
  virtual RuntimeFailure Failure(int error, std::string_view action, const std::string& name) = 0;
  // Whether an error means the disk (or the user's quota on it) is full.
  virtual bool DiskFull(int error) const = 0;
  // Whether an error of a create means the folder takes no new file.
  virtual bool FolderRefused(int error) const = 0;
  // Whether an error of a create means the name is too long.
  virtual bool NameTooLong(int error) const = 0;
  // The error a write with no channel open gives.
  virtual int NoChannelError() const = 0;
  // The error of an output refused (access denied).
  virtual int RefusedError() const = 0;

  // The failure of a refused output: RefusedError's number, with reason.
  RuntimeFailure Refusal(const std::string& name, std::string_view reason);

 private:
  void Flush();
  // The host's failure, with what the user can do about it where that is
  // plain from the error.
  RuntimeFailure Told(int error, std::string_view action, const std::string& name);
  // Writes bytes to the file; a failure drops the channel and throws.
  void WriteOut(std::string_view bytes);
  void RemoveStaleTemporaries(const std::string& entry);
  void MakeTemporary(const TextTarget& target);
  // The folder of a host path, with its final separator ("" for none).
  std::string FolderOf(const std::string& path) const;
  // What is on the disk now, and its name.
  OutputEnd EndNow() const;
  const std::string& EndName() const;
  // Tells the second signal what is on the disk now.
  void TellSignalNow() noexcept;
  // The failure with the words of what is on the disk at its end.
  RuntimeFailure Ended(RuntimeFailure failure) const;
  [[noreturn]] void Drop(int error, std::string_view action);

  struct DataFile {
    FileIdentity Identity;
    std::string Name;
  };

  std::string_view separators_;
  std::vector<DataFile> data_files_;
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
};

}  // namespace vacant
