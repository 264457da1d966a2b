#include "platform/posix/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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
  CloseAll();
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

// Symbolic links are followed: a dangling one or a loop matches nothing.
// Hidden files are those whose names start with '.'; the host has no
// system files or volume labels.
int host_file::CountIn(const DosView& view, const HostText& folder, std::string_view dos_pattern,
                       const std::string& last, uint8_t attributes, int& count) {
  if (!HasWildcard(last)) {
    HostPath entry = view.Resolve(dos_pattern);
    if (entry.Error != 0) return ECodeForErrno(entry.Error, entry.Part);
    if (CountsUnder(entry.Path, LastName(entry.Path), attributes)) count = 1;
    return 0;
  }

  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return ECodeForErrno(errno, PathPart::kDirectory);
  const std::string prefix = folder == "/" ? "/" : folder + "/";
  while (const dirent* entry = readdir(listing)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (WildcardMatch(last, name) && CountsUnder(prefix + entry->d_name, name, attributes)) ++count;
  }
  closedir(listing);
  return 0;
}

int HostDosFileSystem::OpenRead(std::string_view dos_path, int& handle) {
  HostPath path = view_.Resolve(dos_path);
  if (path.Error != 0) return ECodeForErrno(path.Error, path.Part);
  // A socket, FIFO or device is no data file: refused before an open that
  // could wait or fail as a missing device.
  struct stat kind {};
  if (stat(path.Path.c_str(), &kind) == 0 && !S_ISREG(kind.st_mode) && !S_ISDIR(kind.st_mode))
    return ECodeForErrno(EACCES);
  OpenHandle* free_slot = FreeSlot();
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
  // Only a regular file's short read means its end.
  handle = Adopt(*free_slot, fd, info.st_size, S_ISREG(info.st_mode));
  return 0;
}

void HostDosFileSystem::NoteDataFile(std::string_view dos_path) {
  HostPath path = view_.Resolve(dos_path);
  struct stat info {};
  if (path.Error != 0 || stat(path.Path.c_str(), &info) != 0) return;
  text_.NoteDataFile({static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)},
                     path.Path);
}

int host_file::ReadAt(HostFile file, int64_t at, uint8_t* buffer, uint32_t count, uint32_t& got) {
  ssize_t read_bytes;
  do {
    read_bytes = pread(static_cast<int>(file), buffer, count, static_cast<off_t>(at));
  } while (read_bytes < 0 && errno == EINTR);
  if (read_bytes < 0) return ECodeForErrno(errno);
  got = static_cast<uint32_t>(read_bytes);
  return 0;
}

int host_file::SizeOf(HostFile file, int64_t& size) {
  struct stat info {};
  if (fstat(static_cast<int>(file), &info) != 0) return ECodeForErrno(errno);
  size = info.st_size;
  return 0;
}

// EINTR is no failure.
int host_file::Close(HostFile file) {
  // The descriptor is gone even when close reports an error; EINTR is no failure.
  if (close(static_cast<int>(file)) != 0 && errno != EINTR) return ECodeForErrno(errno);
  return 0;
}

}  // namespace vacant
