#include "platform/text_channel.h"

namespace vacant {

namespace {

constexpr int kTemporaryAttempts = 100;

}  // namespace

std::string TextChannel::TemporaryName(const std::string& target, uint64_t process,
                                       int attempt) const {
  const size_t end = target.find_last_of(separators_);
  const size_t start = end == std::string::npos ? 0 : end + 1;
  return target.substr(0, start) + "." + target.substr(start) + "." + std::to_string(process) +
         "-" + std::to_string(attempt) + ".tmp";
}

void TextChannel::Create(std::string_view dos_name) {
  if (open_) Close();
  const TextTarget target = Locate(dos_name.substr(0, dos_name.find('\0')));
  name_ = target.Path;
  buffer_.clear();
  buffer_.reserve(kBufferBytes);
  temporary_.clear();
  target_.clear();
  if (target.What == TextTarget::Kind::kThrough) {
    if (int error = OpenThrough(target.Path); error != 0) throw Failure(error, "create", name_);
    open_ = true;
    return;
  }
  // The new file grows under a name of its own beside the old one and takes
  // the old one's place only when complete.
  int error = 0;
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    temporary_ = TemporaryName(target.Path, ProcessId(), attempt);
    error = CreateExclusive(temporary_, target);
    if (error == 0 || !NameTaken(error)) break;
  }
  if (error != 0) {
    temporary_.clear();
    throw Failure(error, "create", name_);
  }
  open_ = true;
  target_ = target.Path;
  RemoveOnSignal(temporary_);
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
  if (bytes.size() >= kBufferBytes) {
    WriteOut(bytes);
    return;
  }
  buffer_.append(bytes);
}

void TextChannel::Close() {
  if (!open_) return;
  Flush();
  open_ = false;
  if (int error = CloseFile(); error != 0) Drop(error, "close");
  if (!temporary_.empty()) {
    if (int error = RenameOver(temporary_, target_); error != 0) Drop(error, "replace");
    temporary_.clear();
    RemoveOnSignal("");
  }
}

void TextChannel::Discard() noexcept {
  if (open_) AbandonFile();
  open_ = false;
  buffer_.clear();
  if (!temporary_.empty()) {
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
  while (done < bytes.size()) {
    size_t written = 0;
    if (int error = WriteSome(bytes.data() + done, bytes.size() - done, written); error != 0)
      Drop(error, "write");
    done += written;
  }
}

void TextChannel::Drop(int error, std::string_view action) {
  Discard();
  throw Failure(error, action, name_);
}

}  // namespace vacant
