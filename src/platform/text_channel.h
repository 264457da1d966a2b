// The output file channel, written once for every host: the text grows in a
// buffer, goes out in large writes, and, where the old entry is absent or a
// plain file, lands under a temporary name beside it that is renamed over
// the old one only when the file is complete; a failed or interrupted run
// discards it and leaves the old file as it was. Each host fills in a handful
// of primitives on its own files and error numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace vacant {

// What the output's DOS name leads to on the host.
struct TextTarget {
  enum class Kind {
    kAbsent,   // nothing there yet: made under the name as written
    kFile,     // a plain file, replaced by the temporary one
    kThrough,  // a link or another kind of entry, written through as it stands
  };
  Kind What = Kind::kAbsent;
  // The host path, in the host's own bytes (UTF-8 on Windows).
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

  // Closes a channel still open, then starts the file of the DOS name.
  // Throws RuntimeFailure.
  void Create(std::string_view dos_name);
  // Writing with no channel open is the host's invalid-handle failure.
  void Write(std::string_view bytes);
  // Writes out the rest, closes and puts the file in place. A failure drops
  // the channel (the old file stays) and throws.
  void Close();
  // Closes the channel and removes the temporary file; the old file stays.
  void Discard() noexcept;

  bool IsOpen() const { return open_; }

  // ".NAME.<process>-<attempt>.tmp" in the target's folder.
  std::string TemporaryName(const std::string& target, uint64_t process, int attempt) const;

 protected:
  // The primitives. Those returning an error give 0 on success and the
  // host's error number otherwise; the host holds the one open file.

  // Where the DOS name leads; throws RuntimeFailure when it leads nowhere a
  // file can be made.
  virtual TextTarget Locate(std::string_view dos_name) = 0;
  // Makes path, which must not exist, and opens it for writing; keep comes
  // from the old file when there was one.
  virtual int CreateExclusive(const std::string& path, const TextTarget& old) = 0;
  // Whether a CreateExclusive error means the name is taken.
  virtual bool NameTaken(int error) const = 0;
  // Opens an existing entry for writing, emptied.
  virtual int OpenThrough(const std::string& path) = 0;
  // Writes some of the bytes (at least one, or an error), setting written.
  virtual int WriteSome(const char* bytes, size_t count, size_t& written) = 0;
  virtual int CloseFile() = 0;
  // Closes the open file, if any, with no word of failure.
  virtual void AbandonFile() noexcept = 0;
  // Renames from over to, replacing it.
  virtual int RenameOver(const std::string& from, const std::string& to) = 0;
  virtual void Delete(const std::string& path) noexcept = 0;
  // The file a second signal removes before the process ends; "" for none.
  virtual void RemoveOnSignal(const std::string& path) noexcept = 0;
  virtual uint64_t ProcessId() const = 0;
  // The failure for a host error of an action ("create", "write", "close",
  // "replace") on a file.
  virtual RuntimeFailure Failure(int error, std::string_view action, const std::string& name) = 0;
  // The error a write with no channel open gives.
  virtual int NoChannelError() const = 0;

 private:
  void Flush();
  // Writes bytes to the file; a failure drops the channel and throws.
  void WriteOut(std::string_view bytes);
  [[noreturn]] void Drop(int error, std::string_view action);

  std::string_view separators_;
  bool open_ = false;
  std::string name_;  // the host's file, as failures name it
  std::string buffer_;
  std::string temporary_;  // "" when written through
  std::string target_;
};

}  // namespace vacant
