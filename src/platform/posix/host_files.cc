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

namespace vacant {

namespace {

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
  OpenHandle* free_slot = handles_.Free();
  if (free_slot == nullptr) return ecode::kTooManyOpenFiles;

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
  text_.NoteDataFile({static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)},
                     path.Path);
  *free_slot = OpenHandle{};
  free_slot->Fd = fd;
  free_slot->SizeSeen = info.st_size;
  // Only a regular file's short read means its end. A small file's window
  // is its own size and one byte more, so that reading it whole also meets
  // its end.
  const uint32_t room = info.st_size < static_cast<off_t>(kWindowBytes)
                            ? static_cast<uint32_t>(info.st_size) + 1
                            : kWindowBytes;
  if (S_ISREG(info.st_mode)) free_slot->WindowRoom = room;
  handle = handles_.HandleOf(*free_slot);
  free_slot->Held = &Held(handle);
  *free_slot->Held = HeldBytes{};
  return 0;
}

int HostDosFileSystem::CloseHandle(int handle) {
  OpenHandle* open = handles_.Find(handle);
  if (open == nullptr) return ecode::kInvalidHandle;
  const int fd = open->Fd;
  *open->Held = HeldBytes{};
  *open = OpenHandle{};
  // The descriptor is gone even when close reports an error; EINTR is no failure.
  if (close(fd) != 0 && errno != EINTR) return ECodeForErrno(errno);
  return 0;
}

int HostDosFileSystem::FileSize(int handle, int64_t& size) {
  OpenHandle* open = handles_.Find(handle);
  if (open == nullptr) return ecode::kInvalidHandle;
  // A window that met the end of the file knows its size as the file had it
  // then, no older than the bytes the window serves.
  if (open->WindowHoldsEnd && (open->Held->Length > 0 || open->Held->Start == 0)) {
    size = open->Held->Start + open->Held->Length;
    open->Held->Pointer = 0;
    return 0;
  }
  struct stat info {};
  if (fstat(open->Fd, &info) != 0) return ECodeForErrno(errno);
  size = info.st_size;
  open->Held->Pointer = 0;
  return 0;
}

bool HostDosFileSystem::Refill(OpenHandle& open, int64_t position) {
  // A scan's next read starts in its window or right after it.
  HeldBytes& held = *open.Held;
  const bool follows_on = position >= held.Start && position <= held.Start + held.Length;
  held.Length = 0;
  open.WindowHoldsEnd = false;
  // The buffer is taken at the first refill; without the memory every read
  // simply goes to the file.
  if (open.Window == nullptr) {
    open.Window.reset(new (std::nothrow) uint8_t[open.WindowRoom]);
    held.Bytes = open.Window.get();
    if (open.Window == nullptr) {
      open.WindowRoom = 0;
      return false;
    }
  }
  // Lookups come in any order: a file the window can hold is read whole, and
  // in a larger one a jump takes only a few KiB.
  const bool whole = open.SizeSeen <= open.WindowRoom;
  const int64_t start = whole ? 0 : position;
  const uint32_t wanted = whole || follows_on ? open.WindowRoom : kLookupBytes;
  ssize_t read_bytes;
  do {
    read_bytes = pread(open.Fd, open.Window.get(), wanted, static_cast<off_t>(start));
  } while (read_bytes < 0 && errno == EINTR);
  if (read_bytes < 0) return false;
  held.Start = start;
  held.Length = static_cast<uint32_t>(read_bytes);
  open.WindowHoldsEnd = held.Length < wanted;
  if (open.WindowHoldsEnd) open.SizeSeen = start + read_bytes;
  return true;
}

int HostDosFileSystem::ReadAt(int handle, int64_t position, uint8_t* buffer, uint32_t count,
                              uint32_t& got) {
  OpenHandle* open = handles_.Find(handle);
  if (open == nullptr) return ecode::kInvalidHandle;
  HeldBytes& held = *open->Held;
  const int64_t at = position < 0 ? held.Pointer : position;
  const auto offset = static_cast<uint64_t>(at - held.Start);
  if (offset < held.Length && count <= held.Length - offset && count > 0) {
    std::memcpy(buffer, open->Window.get() + offset, count);
    got = count;
    held.Pointer = at + count;
    return 0;
  }
  return ReadOutside(*open, at, buffer, count, got);
}

int HostDosFileSystem::ReadOutside(OpenHandle& open, int64_t at, uint8_t* buffer, uint32_t count,
                                   uint32_t& got) {
  if (count > 0 && count <= open.WindowRoom && Refill(open, at)) {
    const auto offset = static_cast<uint64_t>(at - open.Held->Start);
    if (offset < open.Held->Length && count <= open.Held->Length - offset) {
      std::memcpy(buffer, open.Window.get() + offset, count);
      got = count;
      open.Held->Pointer = at + count;
      return 0;
    }
  }
  // A short read or an error: the exact read, now, says what the file holds.
  ssize_t read_bytes;
  do {
    read_bytes = pread(open.Fd, buffer, count, static_cast<off_t>(at));
  } while (read_bytes < 0 && errno == EINTR);
  if (read_bytes < 0) return ECodeForErrno(errno);
  got = static_cast<uint32_t>(read_bytes);
  open.Held->Pointer = at + read_bytes;
  // A scan that met the end of a large file needs its window no more: it is
  // given back, for the rest of the run (the sort, the output), and taken
  // again should reading go on.
  if (got < count && open.WindowRoom == kWindowBytes && open.Window != nullptr) {
    open.Window.reset();
    *open.Held = HeldBytes{0, 0, 0, open.Held->Pointer};
    open.WindowHoldsEnd = false;
  }
  return 0;
}

}  // namespace vacant
