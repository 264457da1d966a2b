// The output file channel, written once for every host: the text grows in a
// buffer, goes out in large writes, and, where the name leads to a plain file
// or to nothing yet, lands under a temporary name in that file's folder,
// reaches the disk, and is renamed over the old file only when complete; a
// failed or interrupted run discards it and leaves the old file as it was.
// A file the run has read (a data file) is never the output. Each host fills
// in a handful of primitives on its own files and error numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/platform.h"

namespace vacant {

// Which file a name leads to, whatever the name: the volume and the file's
// number on it (device and inode; volume serial and file index).
struct FileIdentity {
  uint64_t Volume = 0;
  uint64_t File = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What the output's DOS name leads to on the host, links followed.
struct TextTarget {
  enum class Kind {
    kAbsent,   // nothing there yet: made at Path
    kFile,     // a plain file, replaced by the temporary one
    kThrough,  // a device, a FIFO or a directory: written through as it stands
  };
  Kind What = Kind::kAbsent;
  // The host path the DOS name leads to (a link's own name), as failures
  // name it, and the file written or replaced (a link's target); in the
  // host's own bytes (UTF-8 on Windows).
  std::string Name;
  std::string Path;
  // What the new file keeps of the old one (its mode, its attributes).
  uint32_t Keep = 0;
};

class TextChannel {
 public:
  // Bytes gathered before they are written out; the buffer never holds more.
  static constexpr size_t kBufferBytes = 64 * 1024;

  // separators: the characters that end a folder in a host path.
  explicit TextChannel(std::string_view separators) : separators_(separators) {}
  virtual ~TextChannel() = default;
  TextChannel(const TextChannel&) = delete;
  TextChannel& operator=(const TextChannel&) = delete;

  // Closes a channel still open, then starts the file of the DOS name,
  // removing first what runs that no longer exist left of their temporary
  // files for it. Throws RuntimeFailure; refuses a name that leads to a
  // file the run has read.
  void Create(std::string_view dos_name);
  // Writing with no channel open is the host's invalid-handle failure.
  void Write(std::string_view bytes);
  // Writes out the rest, puts it on the disk, closes and puts the file in
  // place. A failure before the rename drops the channel (the old file
  // stays) and throws; so does one after it, saying the new file is in place.
  void Close();
  // Closes the channel and removes the temporary file; the old file stays.
  void Discard() noexcept;

  // A file the run reads: the output may never be it.
  void NoteDataFile(const FileIdentity& identity, std::string_view name);

  bool IsOpen() const { return open_; }

  // ".NAME.<process>-<attempt>.tmp" in the target's folder.
  std::string TemporaryName(const std::string& target, uint64_t process, int attempt) const;
  // The process of a temporary name of the target's, or 0 when the name is
  // none of them.
  uint64_t TemporaryProcess(std::string_view last_name, std::string_view entry) const;

 protected:
  // The primitives. Those returning an error give 0 on success and the
  // host's error number otherwise; the host holds the one open file.

  // Where the DOS name leads; throws RuntimeFailure when it leads nowhere a
  // file can be made or through a link that is not to be followed.
  virtual TextTarget Locate(std::string_view dos_name) = 0;
  // Which file an existing path is (links followed); false when none.
  virtual bool Identify(const std::string& path, FileIdentity& identity) = 0;
  // Makes path, which must not exist, and opens it for writing; old is what
  // it will replace.
  virtual int CreateExclusive(const std::string& path, const TextTarget& old) = 0;
  // Whether a CreateExclusive error means the name is taken.
  virtual bool NameTaken(int error) const = 0;
  // Opens an existing entry for writing, emptied.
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
  // Puts a rename in folder on the disk.
  virtual int SyncFolder(const std::string& folder) = 0;
  virtual void Delete(const std::string& path) noexcept = 0;
  // The names in a folder (nothing when it cannot be listed).
  virtual std::vector<std::string> ListFolder(const std::string& folder) = 0;
  // Whether no process of that number runs on this machine.
  virtual bool ProcessGone(uint64_t process) = 0;
  // The file a second signal removes before the process ends; "" for none.
  virtual void RemoveOnSignal(const std::string& path) noexcept = 0;
  virtual uint64_t ProcessId() const = 0;
  // The failure for a host error of an action ("create", "write", "flush",
  // "close", "replace") on a file.
  virtual RuntimeFailure Failure(int error, std::string_view action, const std::string& name) = 0;
  // Whether an error means the disk (or the user's quota on it) is full.
  virtual bool DiskFull(int error) const = 0;
  // Whether an error of a create means the folder takes no new file.
  virtual bool FolderRefused(int error) const = 0;
  // The error a write with no channel open gives.
  virtual int NoChannelError() const = 0;
  // The error of an output refused (access denied).
  virtual int RefusedError() const = 0;

  // What a failure says: "<action> <name>: <the host's words for error>".
  static std::string FailureDetail(std::string_view action, std::string_view name, HostError error);
  // The failure of a refused output: RefusedError's number, with reason.
  RuntimeFailure Refusal(const std::string& name, std::string_view reason);

 private:
  void Flush();
  // The host's failure, with what the user can do about it where that is
  // plain from the error.
  RuntimeFailure Told(int error, std::string_view action, const std::string& name);
  // Writes bytes to the file; a failure drops the channel and throws.
  void WriteOut(std::string_view bytes);
  void RemoveStaleTemporaries(const std::string& target);
  // The folder of a host path, with its final separator ("" for none).
  std::string FolderOf(const std::string& path) const;
  [[noreturn]] void Drop(int error, std::string_view action);

  struct DataFile {
    FileIdentity Identity;
    std::string Name;
  };

  std::string_view separators_;
  std::vector<DataFile> data_files_;
  bool open_ = false;
  std::string name_;  // the host's name of the output, as failures name it
  std::string buffer_;
  std::string temporary_;  // "" when written through
  std::string target_;
};

}  // namespace vacant
