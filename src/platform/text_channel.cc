/*
 * Writes a text file so that a regular file's old contents stay in place until the new ones are
 * complete. Create opens a temporary file beside the target, Write gathers bytes in a buffer, and
 * Close flushes, syncs, closes and renames it over the target; a device or FIFO is written
 * directly instead. An empty temporary_ marks that direct case, and a filled one names the file
 * that Discard must delete. The host's primitives return 0 or an error number, which Drop and Told
 * turn into a RuntimeFailure. Files noted as data files are refused as targets at Create and again
 * before the rename.
 */
#include "platform/text_channel.h"

namespace vacant {

namespace {

constexpr int kTemporaryAttempts = 100;

bool AllDigits(std::string_view text) {
  // Any number of 19 digits fits in 64 bits, so the stoull in TemporaryProcess cannot overflow and
  // throw.
  if (text.empty() || text.size() > 19) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::string TextChannel::FolderOf(const std::string& path) const {
  // The last separator is kept, so folder plus last name gives the path again: "/out/list.txt"
  // gives "/out/", and a bare name gives an empty string, which callers turn into "." where a real
  // folder is needed.
  const size_t end = path.find_last_of(separators_);
  return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

std::string TextChannel::TemporaryName(const std::string& target, uint64_t process,
                                       int attempt) const {
  // For "/out/list.txt", process 412 and attempt 0 this gives "/out/.list.txt.412-0.tmp". It must
  // stay in the target's folder for the rename, and TemporaryProcess must be changed along with
  // its form.
  const std::string folder = FolderOf(target);
  return folder + "." + target.substr(folder.size()) + "." + std::to_string(process) + "-" +
         std::to_string(attempt) + ".tmp";
}

uint64_t TextChannel::TemporaryProcess(std::string_view last_name, std::string_view entry) const {
  // Counts the leading dot, the name and the dot after it: 10 for "list.txt". The shortest rest is
  // "1-0.tmp", 7 bytes, and testing that length first keeps the indexes below in range.
  const size_t head = last_name.size() + 2;
  if (entry.size() < head + 7 || entry[0] != '.' ||
      entry.substr(1, last_name.size()) != last_name || entry[head - 1] != '.' ||
      entry.substr(entry.size() - 4) != ".tmp")
    return 0;
  // ".list.txt.412-0.tmp" has 19 bytes, so the 5 from index 10 are taken, "412-0", and the result
  // is 412. A result of 0 means the entry is no temporary file of this target.
  const std::string_view numbers = entry.substr(head, entry.size() - 4 - head);
  const size_t dash = numbers.find('-');
  if (dash == std::string_view::npos || !AllDigits(numbers.substr(0, dash)) ||
      !AllDigits(numbers.substr(dash + 1)))
    return 0;
  return std::stoull(std::string(numbers.substr(0, dash)));
}

void TextChannel::NoteDataFile(const FileIdentity& identity, std::string_view name) {
  for (const DataFile& known : data_files_)
    if (known.Identity == identity) return;
  data_files_.push_back({identity, std::string(name)});
}

std::string TextChannel::FailureDetail(std::string_view action, std::string_view name,
                                       HostError error) {
  return std::string(action) + " " + std::string(name) + ": " + HostErrorWords(error);
}

RuntimeFailure TextChannel::Refusal(const std::string& name, std::string_view reason) {
  RuntimeFailure failure = Failure(RefusedError(), "create", name);
  failure.Detail = "create " + name + ": " + std::string(reason);
  return failure;
}

void TextChannel::Create(std::string_view dos_name) {
  // Finishes the file before it; if that fails, the exception leaves here and the new one is not
  // begun.
  if (open_) Close();
  const TextTarget target = Locate(dos_name.substr(0, dos_name.find('\0')));
  name_ = target.Name;
  buffer_.clear();
  buffer_.reserve(kBufferBytes);
  temporary_.clear();
  target_.clear();
  FileIdentity identity;
  // Compared by identity, not by name, so a data file reached through a link or another path is
  // refused too, and before anything is opened or truncated.
  if (target.What != TextTarget::Kind::kAbsent && Identify(target.Path, identity)) {
    for (const DataFile& data : data_files_)
      if (data.Identity == identity)
        throw Refusal(name_, "it is the data file " + data.Name + ", which is never written");
  }
  if (target.What == TextTarget::Kind::kThrough) {
    if (int error = OpenThrough(target); error != 0) throw Told(error, "create", name_);
    open_ = true;
    return;
  }
  RemoveStaleTemporaries(target.Path);
  // The new file grows under a name of its own beside the old one and takes
  // the old one's place only when complete. The name is registered for a
  // second signal before the file exists, so that no moment leaves it behind.
  int error = 0;
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    temporary_ = TemporaryName(target.Path, ProcessId(), attempt);
    RemoveOnSignal(temporary_);
    error = CreateExclusive(temporary_, target);
    if (error == 0) break;
    // A name that is taken belongs to a file this run did not make, so a signal must not remove
    // it. Only a taken name leads to another attempt; any other error ends the loop.
    RemoveOnSignal("");
    if (!NameTaken(error)) break;
  }
  if (error != 0) {
    // Without this, a later Discard would delete a file that this call did not create.
    temporary_.clear();
    RuntimeFailure failure = Told(error, "create", name_);
    if (FolderRefused(error)) {
      const std::string folder = FolderOf(target.Path);
      const std::string words = failure.Detail.substr(failure.Detail.rfind(": ") + 2);
      failure.Detail = "create " + name_ + ": cannot create files in " +
                       (folder.empty() ? std::string(".") : folder) + " (" + words + ")";
    }
    throw failure;
  }
  open_ = true;
  target_ = target.Path;
}

void TextChannel::RemoveStaleTemporaries(const std::string& target) {
  const std::string folder = FolderOf(target);
  const std::string last = target.substr(folder.size());
  for (const std::string& entry : ListFolder(folder.empty() ? std::string(".") : folder)) {
    const uint64_t process = TemporaryProcess(last, entry);
    // Files of this process and of processes still running are left alone, since they may still be
    // in use.
    if (process != 0 && process != ProcessId() && ProcessGone(process)) Delete(folder + entry);
  }
}

void TextChannel::Write(std::string_view bytes) {
  if (!open_) {
    RuntimeFailure failure = Failure(NoChannelError(), "write", name_);
    failure.Detail = "write: no text file is open";
    throw failure;
  }
  // The buffer never grows past its size: bytes that would not fit send it
  // out first, and bytes as many as it holds go out on their own.
  if (buffer_.size() + bytes.size() > kBufferBytes) Flush();
  // The order of the bytes holds: with a piece this long, anything in the buffer has just been
  // flushed by the test above.
  if (bytes.size() >= kBufferBytes) {
    WriteOut(bytes);
    return;
  }
  buffer_.append(bytes);
}

void TextChannel::Close() {
  if (!open_) return;
  Flush();
  // Only a file that takes another's place must be whole on the disk
  // first; a device or a FIFO has no disk to reach.
  if (!temporary_.empty())
    if (int error = SyncFile(); error != 0) Drop(error, "flush");
  // Lowered before the close, so that the Discard in Drop does not abandon a file whose close was
  // already tried.
  open_ = false;
  if (int error = CloseFile(); error != 0) Drop(error, "close");
  if (temporary_.empty()) return;
  FileIdentity identity;
  // Tested again because a data file may have been noted since Create, or the name may now lead to
  // another file. When nothing is there, the rename simply makes it.
  if (Identify(target_, identity)) {
    for (const DataFile& data : data_files_) {
      if (data.Identity == identity) {
        Discard();
        throw Refusal(name_, "it is now the data file " + data.Name + ", which is never written");
      }
    }
  }
  if (int error = RenameOver(temporary_, target_); error != 0) Drop(error, "replace");
  // After the rename the temporary name is gone, so neither Discard nor a signal has anything left
  // to remove.
  temporary_.clear();
  RemoveOnSignal("");
  const std::string folder = FolderOf(target_);
  // A failure here is thrown without Drop: the new file already has its final name and is kept.
  if (int error = SyncFolder(folder.empty() ? std::string(".") : folder); error != 0) {
    RuntimeFailure failure = Told(error, "flush", folder);
    failure.Detail += "; the new " + name_ + " is in place, but perhaps not yet on the disk";
    throw failure;
  }
}

void TextChannel::Discard() noexcept {
  if (open_) AbandonFile();
  open_ = false;
  buffer_.clear();
  if (!temporary_.empty()) {
    // The name stays registered for a signal until the file is deleted. Clearing temporary_ makes
    // a second call harmless.
    Delete(temporary_);
    temporary_.clear();
    RemoveOnSignal("");
  }
}

void TextChannel::Flush() {
  WriteOut(buffer_);
  buffer_.clear();
}

void TextChannel::WriteOut(std::string_view bytes) {
  size_t done = 0;
  // The host may take fewer bytes than offered: if 4096 of 10000 go out, the next call offers the
  // remaining 5904.
  while (done < bytes.size()) {
    size_t written = 0;
    if (int error = WriteSome(bytes.data() + done, bytes.size() - done, written); error != 0)
      Drop(error, "write");
    done += written;
  }
}

void TextChannel::Drop(int error, std::string_view action) {
  // Cleans up before throwing, so the caller finds the channel closed; name_ is kept for the
  // message.
  Discard();
  throw Told(error, action, name_);
}

RuntimeFailure TextChannel::Told(int error, std::string_view action, const std::string& name) {
  RuntimeFailure failure = Failure(error, action, name);
  if (DiskFull(error)) failure.Detail += "; the disk is full";
  return failure;
}

}  // namespace vacant
