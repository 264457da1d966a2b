#include "platform/posix/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/dos_path.h"
#include "platform/posix/host_errors.h"
#include "platform/posix/host_signals.h"

namespace vacant {

namespace {

std::string FailureDetail(std::string_view action, std::string_view name, int error_number) {
  return std::string(action) + " " + std::string(name) + ": " + std::strerror(error_number);
}

std::string_view BeforeNul(std::string_view text) { return text.substr(0, text.find('\0')); }

std::string LastName(const std::string& host_path) {
  size_t slash = host_path.find_last_of('/');
  return slash == std::string::npos ? host_path : host_path.substr(slash + 1);
}

}  // namespace

HostDosFileSystem::~HostDosFileSystem() {
  // The program did not close its text file (an interrupted run): it is not
  // complete, so the old one stays.
  DiscardText();
  for (OpenHandle& open : handles_)
    if (open.Fd >= 0) close(open.Fd);
}

HostDosFileSystem::OpenHandle* HostDosFileSystem::Find(int handle) {
  const int index = handle - kFirstHandle;
  if (index < 0 || index >= kMaxHandles || handles_[index].Fd < 0) return nullptr;
  return &handles_[index];
}

namespace {

// Whether an entry counts under a DOS search attribute. Links are followed,
// so one that leads nowhere is no entry.
bool CountsUnder(const std::string& host_path, std::string_view name, uint8_t attributes) {
  struct stat info {};
  if (stat(host_path.c_str(), &info) != 0) return false;
  if (!name.empty() && name[0] == '.' && !(attributes & attribute::kHidden)) return false;
  if (S_ISDIR(info.st_mode)) return (attributes & attribute::kDirectory) != 0;
  return true;
}

}  // namespace

int HostDosFileSystem::CountMatches(std::string_view dos_pattern, uint8_t attributes, int& count) {
  count = 0;
  std::string last;
  HostPath directory = view_.ResolveDirectory(dos_pattern, last);
  if (directory.Error != 0) return ECodeForErrno(directory.Error, PathPart::kDirectory);
  if (last.empty()) return ecode::kFileNotFound;

  if (!HasWildcard(last)) {
    HostPath entry = view_.Resolve(dos_pattern);
    if (entry.Error != 0) return ECodeForErrno(entry.Error, entry.Part);
    if (!CountsUnder(entry.Path, LastName(entry.Path), attributes)) return ecode::kFileNotFound;
    count = 1;
    return 0;
  }

  DIR* listing = opendir(directory.Path.c_str());
  if (listing == nullptr) return ECodeForErrno(errno, PathPart::kDirectory);
  const std::string prefix = directory.Path == "/" ? "/" : directory.Path + "/";
  while (const dirent* entry = readdir(listing)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (WildcardMatch(last, name) && CountsUnder(prefix + entry->d_name, name, attributes)) ++count;
  }
  closedir(listing);
  return count > 0 ? 0 : ecode::kFileNotFound;
}

int HostDosFileSystem::OpenRead(std::string_view dos_path, int& handle) {
  HostPath path = view_.Resolve(dos_path);
  if (path.Error != 0) return ECodeForErrno(path.Error, path.Part);
  // A socket, FIFO or device is no data file: refused before an open that
  // could wait or fail as a missing device.
  struct stat kind {};
  if (stat(path.Path.c_str(), &kind) == 0 && !S_ISREG(kind.st_mode) && !S_ISDIR(kind.st_mode))
    return ECodeForErrno(EACCES);
  auto free_slot = std::find_if(handles_.begin(), handles_.end(),
                                [](const OpenHandle& open) { return open.Fd < 0; });
  if (free_slot == handles_.end()) return ecode::kTooManyOpenFiles;

  // O_NONBLOCK only keeps the open from waiting for a writer of a FIFO.
  int fd = open(path.Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return ECodeForErrno(errno);
  struct stat info {};
  int error_number = 0;
  if (fstat(fd, &info) != 0) {
    error_number = errno;
  } else if (S_ISDIR(info.st_mode)) {
    error_number = EISDIR;  // Linux opens a directory read-only; DOS refuses
  } else if (!S_ISREG(info.st_mode)) {
    error_number = EACCES;
  }
  if (error_number != 0) {
    close(fd);
    return ECodeForErrno(error_number);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *free_slot = OpenHandle{};
  free_slot->Fd = fd;
  free_slot->Opened = ++opened_;
  free_slot->SizeSeen = info.st_size;
  // Only a regular file's short read means its end; without the memory every
  // read simply goes to the file.
  if (S_ISREG(info.st_mode)) free_slot->Window.reset(new (std::nothrow) uint8_t[kWindowBytes]);
  handle = kFirstHandle + static_cast<int>(free_slot - handles_.begin());
  return 0;
}

int HostDosFileSystem::CloseHandle(int handle) {
  OpenHandle* open = Find(handle);
  if (open == nullptr) return ecode::kInvalidHandle;
  const int fd = open->Fd;
  *open = OpenHandle{};
  // The descriptor is gone even when close reports an error; EINTR is no failure.
  if (close(fd) != 0 && errno != EINTR) return ECodeForErrno(errno);
  return 0;
}

int HostDosFileSystem::FileSize(int handle, int64_t& size) {
  OpenHandle* open = Find(handle);
  if (open == nullptr) return ecode::kInvalidHandle;
  // A window that met the end of the file knows its size as the file had it
  // then, no older than the bytes the window serves.
  if (open->WindowHoldsEnd && (open->WindowLength > 0 || open->WindowStart == 0)) {
    size = open->WindowStart + open->WindowLength;
    open->Pointer = 0;
    return 0;
  }
  struct stat info {};
  if (fstat(open->Fd, &info) != 0) return ECodeForErrno(errno);
  size = info.st_size;
  open->Pointer = 0;
  return 0;
}

bool HostDosFileSystem::Refill(OpenHandle& open, int64_t position) {
  open.WindowLength = 0;
  open.WindowHoldsEnd = false;
  for (OpenHandle& later : handles_) {
    if (later.Fd >= 0 && later.Opened > open.Opened) {
      later.WindowLength = 0;
      later.WindowHoldsEnd = false;
    }
  }
  // Lookups come in any order: a file the window can hold is read whole.
  const int64_t start = open.SizeSeen <= kWindowBytes ? 0 : position;
  ssize_t read_bytes;
  do {
    read_bytes = pread(open.Fd, open.Window.get(), kWindowBytes, static_cast<off_t>(start));
  } while (read_bytes < 0 && errno == EINTR);
  if (read_bytes < 0) return false;
  open.WindowStart = start;
  open.WindowLength = static_cast<uint32_t>(read_bytes);
  open.WindowHoldsEnd = open.WindowLength < kWindowBytes;
  if (open.WindowHoldsEnd) open.SizeSeen = start + read_bytes;
  return true;
}

int HostDosFileSystem::ReadAt(int handle, int64_t position, uint8_t* buffer, uint32_t count,
                              uint32_t& got) {
  OpenHandle* open = Find(handle);
  if (open == nullptr) return ecode::kInvalidHandle;
  const int64_t at = position < 0 ? open->Pointer : position;
  auto held = [&] {
    return open->WindowLength > 0 && at >= open->WindowStart &&
           at + count <= open->WindowStart + open->WindowLength;
  };
  if (open->Window != nullptr && count > 0 && count <= kWindowBytes) {
    if (!held()) Refill(*open, at);
    if (held()) {
      std::memcpy(buffer, open->Window.get() + (at - open->WindowStart), count);
      got = count;
      open->Pointer = at + count;
      return 0;
    }
  }
  // A short read or an error: the exact read, now, says what the file holds.
  ssize_t read_bytes;
  do {
    read_bytes = pread(open->Fd, buffer, count, static_cast<off_t>(at));
  } while (read_bytes < 0 && errno == EINTR);
  if (read_bytes < 0) return ECodeForErrno(errno);
  got = static_cast<uint32_t>(read_bytes);
  open->Pointer = at + read_bytes;
  return 0;
}

void HostDosFileSystem::CreateText(std::string_view dos_name) {
  if (text_fd_ >= 0) CloseText();
  const std::string name(BeforeNul(dos_name));
  HostPath path = view_.Resolve(name);
  const bool to_create = path.Error == ENOENT && path.Part == PathPart::kLast;
  if (path.Error != 0 && !to_create)
    throw RuntimeFailure{FailureForErrno(path.Error, path.Part),
                         FailureDetail("create", path.Path.empty() ? name : path.Path, path.Error)};
  struct stat old {};
  const bool old_regular =
      !to_create && lstat(path.Path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  text_name_ = path.Path;  // failures name the host's file
  text_buffer_.clear();
  text_temporary_.clear();
  if (!to_create && !old_regular) {
    // A link or another kind of entry is written through, as it stands.
    int fd = open(path.Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
      const int error_number = errno;
      throw RuntimeFailure{FailureForErrno(error_number),
                           FailureDetail("create", path.Path, error_number)};
    }
    text_fd_ = fd;
    return;
  }
  // The new file grows under a name of its own beside the old one and takes
  // the old one's place only when complete.
  const size_t slash = path.Path.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "." : path.Path.substr(0, slash + 1);
  int fd = -1;
  int error_number = EEXIST;
  for (int attempt = 0; fd < 0 && error_number == EEXIST && attempt < 100; ++attempt) {
    text_temporary_ = directory + "." + LastName(path.Path) + "." + std::to_string(getpid()) + "-" +
                      std::to_string(attempt) + ".tmp";
    fd = open(text_temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
    error_number = fd < 0 ? errno : 0;
  }
  if (fd < 0) {
    text_temporary_.clear();
    throw RuntimeFailure{FailureForErrno(error_number),
                         FailureDetail("create", path.Path, error_number)};
  }
  if (old_regular) (void)fchmod(fd, old.st_mode & 07777);
  text_fd_ = fd;
  text_target_ = path.Path;
  SetSignalUnlink(text_temporary_.c_str());
}

void HostDosFileSystem::WriteText(std::string_view bytes) {
  if (text_fd_ < 0) throw RuntimeFailure{FailureForErrno(EBADF), "write: no text file is open"};
  text_buffer_.append(bytes);
  if (text_buffer_.size() >= kTextBufferBytes) FlushText();
}

void HostDosFileSystem::CloseText() {
  if (text_fd_ < 0) return;
  FlushText();
  const int fd = text_fd_;
  text_fd_ = -1;
  if (close(fd) != 0 && errno != EINTR) DropText(errno, "close");
  if (!text_temporary_.empty()) {
    if (rename(text_temporary_.c_str(), text_target_.c_str()) != 0) DropText(errno, "replace");
    text_temporary_.clear();
    SetSignalUnlink(nullptr);
  }
}

void HostDosFileSystem::DiscardText() noexcept {
  if (text_fd_ >= 0) close(text_fd_);
  text_fd_ = -1;
  text_buffer_.clear();
  if (!text_temporary_.empty()) {
    unlink(text_temporary_.c_str());
    text_temporary_.clear();
    SetSignalUnlink(nullptr);
  }
}

void HostDosFileSystem::FlushText() {
  size_t done = 0;
  while (done < text_buffer_.size()) {
    ssize_t written = write(text_fd_, text_buffer_.data() + done, text_buffer_.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      DropText(errno, "write");
    }
    done += static_cast<size_t>(written);
  }
  text_buffer_.clear();
}

void HostDosFileSystem::DropText(int error_number, std::string_view action) {
  DiscardText();
  throw RuntimeFailure{FailureForErrno(error_number),
                       FailureDetail(action, text_name_, error_number)};
}

}  // namespace vacant
