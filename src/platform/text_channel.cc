#include "platform/text_channel.h"

namespace vacant {

namespace {

constexpr int kTemporaryAttempts = 100;

bool AllOf(std::string_view text, std::string_view allowed) {
  if (text.empty() || text.size() > 19) return false;
  return text.find_first_not_of(allowed) == std::string_view::npos;
}

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kHexDigits = "0123456789abcdef";

}  // namespace

std::string TextChannel::FolderOf(const std::string& path) const {
  const size_t end = path.find_last_of(separators_);
  return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

std::string TextChannel::TemporaryName(const std::string& entry, uint64_t process,
                                       uint64_t random) const {
  std::string hex;
  for (int shift = 60; shift >= 0; shift -= 4) hex.push_back(kHexDigits[(random >> shift) & 15]);
  return "." + entry + "." + std::to_string(process) + "-" + hex + ".tmp";
}

bool TextChannel::IsTemporaryOf(std::string_view last_name, std::string_view entry) {
  const size_t head = last_name.size() + 2;
  if (entry.size() < head + 7 || entry[0] != '.' ||
      entry.substr(1, last_name.size()) != last_name || entry[head - 1] != '.' ||
      entry.substr(entry.size() - 4) != ".tmp")
    return false;
  const std::string_view numbers = entry.substr(head, entry.size() - 4 - head);
  const size_t dash = numbers.find('-');
  // The process, then the random part (a counter in older versions).
  return dash != std::string_view::npos && AllOf(numbers.substr(0, dash), kDigits) &&
         AllOf(numbers.substr(dash + 1), kHexDigits);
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

OutputEnd TextChannel::EndNow() const {
  if (in_place_) return OutputEnd::kInPlace;
  if (through_ && sent_) return OutputEnd::kCutShort;
  return old_exists_ ? OutputEnd::kAsBefore : OutputEnd::kNoneWritten;
}

const std::string& TextChannel::EndName() const {
  return EndNow() == OutputEnd::kCutShort ? name_ : on_disk_;
}

void TextChannel::TellSignalNow() noexcept {
  try {
    const OutputEnd end = EndNow();
    TellSignal(temporary_, end, renaming_ ? OutputEnd::kInPlace : end, EndName());
  } catch (...) {
  }
}

RuntimeFailure TextChannel::Ended(RuntimeFailure failure) const {
  failure.Detail += "; " + OutputEndLine(EndNow(), EndName());
  return failure;
}

void TextChannel::Expect(std::string_view dos_name) noexcept {
  if (started_) return;
  std::string on_disk;
  old_exists_ = Exists(dos_name.substr(0, dos_name.find('\0')), on_disk);
  on_disk_ = old_exists_ ? on_disk : std::string(dos_name.substr(0, dos_name.find('\0')));
  TellSignalNow();
}

OutputEnd TextChannel::End(std::string_view dos_name, std::string& name) noexcept {
  if (!started_) Expect(dos_name);
  try {
    name = EndName();
  } catch (...) {
  }
  return EndNow();
}

void TextChannel::Create(std::string_view dos_name) {
  if (open_) Close();
  Discard();
  const std::string_view name = dos_name.substr(0, dos_name.find('\0'));
  started_ = false;
  through_ = sent_ = renaming_ = in_place_ = false;
  try {
    const TextTarget target = Locate(name);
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
      for (const DataFile& data : data_files_)
        if (data.Identity == target.Identity)
          throw Refusal(name_, "it is the data file " + data.Name + ", which is never written");
    }
    if (target.What == TextTarget::Kind::kThrough) {
      through_ = true;
      if (int error = OpenThrough(target); error != 0) throw Told(error, "create", name_);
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

void TextChannel::MakeTemporary(const TextTarget& target) {
  // The new file grows under a name of its own beside the old one and takes
  // the old one's place only when complete. The name is registered for a
  // second signal before the file exists, so that no moment leaves it
  // behind; a name someone else holds is answered by another.
  int error = 0;
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    temporary_ = TemporaryName(target.Entry, ProcessId(), RandomBits());
    TellSignalNow();
    error = CreateExclusive(temporary_, target);
    if (error == 0) return;
    temporary_.clear();
    TellSignalNow();
    if (!NameTaken(error)) break;
  }
  if (NameTooLong(error)) {
    RuntimeFailure failure = Told(error, "create", name_);
    failure.Detail = "the temporary name for " + name_ + " would be too long";
    throw failure;
  }
  RuntimeFailure failure = Told(error, "create a temporary file for", name_);
  if (FolderRefused(error)) {
    const std::string words = failure.Detail.substr(failure.Detail.rfind(": ") + 2);
    failure.Detail = "create " + name_ + ": cannot create files in " +
                     (folder_.empty() ? std::string(".") : folder_) + " (" + words + ")";
  }
  throw failure;
}

void TextChannel::RemoveStaleTemporaries(const std::string& entry) {
  for (const std::string& name : ListFolder())
    if (IsTemporaryOf(entry, name) && TemporaryDead(name)) Delete(name);
}

void TextChannel::Write(std::string_view bytes) {
  if (!open_) {
    RuntimeFailure failure = Failure(NoChannelError(), "write", name_);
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

void TextChannel::Close() {
  if (!open_) return;
  try {
    Flush();
    // Only a file that takes another's place must be whole on the disk
    // first; a device or a FIFO has no disk to reach.
    if (!temporary_.empty())
      if (int error = SyncFile(); error != 0) Drop(error, "flush");
    open_ = false;
    if (int error = CloseFile(); error != 0) Drop(error, "close");
    if (temporary_.empty()) {
      in_place_ = true;
      TellSignalNow();
      ReleaseFolder();
      return;
    }
    FileIdentity identity;
    if (Identify(entry_, identity)) {
      for (const DataFile& data : data_files_) {
        if (data.Identity == identity) {
          Discard();
          throw Refusal(name_, "it is now the data file " + data.Name + ", which is never written");
        }
      }
    }
    renaming_ = true;
    TellSignalNow();
    const int renamed = RenameOver(temporary_, entry_);
    renaming_ = false;
    if (renamed != 0) Drop(renamed, "replace");
    in_place_ = true;
    temporary_.clear();
    TellSignalNow();
    const int error = SyncFolder();
    ReleaseFolder();
    if (error != 0) {
      RuntimeFailure failure = Told(error, "flush", folder_.empty() ? std::string(".") : folder_);
      failure.Detail += ", so the rename is perhaps not yet on the disk";
      throw failure;
    }
  } catch (const RuntimeFailure& failure) {
    throw Ended(failure);
  }
}

void TextChannel::Discard() noexcept {
  if (open_) AbandonFile();
  open_ = false;
  buffer_.clear();
  if (!temporary_.empty()) {
    Delete(temporary_);
    temporary_.clear();
  }
  if (started_) TellSignalNow();
  ReleaseFolder();
}

void TextChannel::Flush() {
  WriteOut(buffer_);
  buffer_.clear();
}

void TextChannel::WriteOut(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    size_t written = 0;
    if (int error = WriteSome(bytes.data() + done, bytes.size() - done, written); error != 0)
      Drop(error, "write");
    done += written;
    if (through_ && !sent_) {
      // From the first byte on, a FIFO or a device is no longer as it was.
      sent_ = true;
      TellSignalNow();
    }
  }
}

void TextChannel::Drop(int error, std::string_view action) {
  Discard();
  throw Told(error, action, name_);
}

RuntimeFailure TextChannel::Told(int error, std::string_view action, const std::string& name) {
  RuntimeFailure failure = Failure(error, action, name);
  if (DiskFull(error)) failure.Detail += "; the disk is full";
  return failure;
}

}  // namespace vacant
