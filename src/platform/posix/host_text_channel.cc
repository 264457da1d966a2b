#include "platform/posix/host_text_channel.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <deque>

#include "platform/posix/host_errors.h"
#include "platform/posix/host_signals.h"

namespace vacant {

namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

std::string OwnerText(uid_t owner) {
  std::string text = "uid " + std::to_string(owner);
  if (const passwd* entry = getpwuid(owner)) text = std::string(entry->pw_name) + " (" + text + ")";
  return text;
}

// The folder of a path without its last separator; "." for a bare name.
std::string Parent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LastName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The names of a link's text, in their order ("" for a final '/').
std::deque<std::string> Components(const std::string& text) {
  std::deque<std::string> names;
  size_t at = 0;
  for (;;) {
    const size_t slash = text.find('/', at);
    const std::string name = text.substr(at, slash == std::string::npos ? slash : slash - at);
    if (!name.empty() || slash == std::string::npos) names.push_back(name);
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  return names;
}

// The folder descriptor is replaced by next, which it owns.
void Hold(int& folder, int next) {
  if (folder >= 0) close(folder);
  folder = next;
}

RuntimeFailure ErrnoFailure(int error, const std::string& name) {
  return RuntimeFailure{FailureForErrno(error), TextChannel::FailureDetail("create", name, error)};
}

}  // namespace

HostTextChannel::~HostTextChannel() { Discard(); }

TextTarget HostTextChannel::Locate(std::string_view dos_name) {
  ReleaseFolder();
  const std::string name(dos_name);
  HostPath path = view_.Resolve(name);
  const bool to_create = path.Error == ENOENT && path.Part == PathPart::kLast;
  if (path.Error != 0 && !to_create)
    throw RuntimeFailure{FailureForErrno(path.Error, path.Part),
                         FailureDetail("create", path.Path.empty() ? name : path.Path, path.Error)};
  TextTarget target;
  target.Name = path.Path;
  target.Path = path.Path;
  target.Entry = LastName(path.Path);
  target.OnDisk = target.Entry;
  // The output stands in the current folder, whatever its name is now.
  folder_fd_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd_ < 0) folder_fd_ = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd_ < 0) throw ErrnoFailure(errno, path.Path);
  Walk(path.Path, target.Entry, Parent(path.Path), target);
  return target;
}

void HostTextChannel::Walk(const std::string& name, const std::string& entry,
                           std::string folder_path, TextTarget& target) {
  const uid_t user = geteuid();
  std::deque<std::string> names{entry};
  int links = 0;
  while (!names.empty()) {
    const std::string next = names.front();
    names.pop_front();
    const bool last = names.empty();
    if (next.empty() || next == "." || next == "..") {
      // A link whose text ends in a folder leads to no file.
      if (last) throw ErrnoFailure(EISDIR, name);
      if (next == "..") {
        const int up = openat(folder_fd_, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (up < 0) throw ErrnoFailure(errno, name);
        Hold(folder_fd_, up);
        folder_path = Parent(folder_path);
      }
      continue;
    }
    const std::string here = Join(folder_path, next);
    const int fd = openat(folder_fd_, next.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      // Nothing there yet: made where the name (or the link) points.
      if (errno == ENOENT && last) {
        target.What = TextTarget::Kind::kAbsent;
        target.Path = here;
        target.Entry = next;
        break;
      }
      throw ErrnoFailure(errno, name);
    }
    struct stat found {};
    if (fstat(fd, &found) != 0) {
      const int error = errno;
      close(fd);
      throw ErrnoFailure(error, name);
    }
    if (S_ISLNK(found.st_mode)) {
      // The link read is the very one whose owner was checked: both by its
      // descriptor.
      if (found.st_uid != user && found.st_uid != 0) {
        close(fd);
        throw Refusal(name, (links == 0 ? std::string("the symbolic link")
                                        : "the symbolic link " + here + " it leads through") +
                                " belongs to " + OwnerText(found.st_uid) +
                                ", neither to the user who runs vacant nor to root: not followed");
      }
      if (++links > kMaxLinks) {
        close(fd);
        throw ErrnoFailure(ELOOP, name);
      }
      std::string text(PATH_MAX + 1, '\0');
      const ssize_t length = readlinkat(fd, "", text.data(), text.size());
      const int error = errno;
      close(fd);
      if (length < 0) throw ErrnoFailure(error, name);
      text.resize(static_cast<size_t>(length));
      if (text.empty()) throw ErrnoFailure(ENOENT, name);
      std::deque<std::string> more = Components(text);
      names.insert(names.begin(), more.begin(), more.end());
      if (text[0] == '/') {
        const int root = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (root < 0) throw ErrnoFailure(errno, name);
        Hold(folder_fd_, root);
        folder_path = "/";
      }
      continue;
    }
    if (!last) {
      if (!S_ISDIR(found.st_mode)) {
        close(fd);
        throw ErrnoFailure(ENOTDIR, name);
      }
      Hold(folder_fd_, fd);
      folder_path = here;
      continue;
    }
    // What is written through stays held until it is opened: its inode
    // cannot be freed and its number given to another file meanwhile.
    if (S_ISREG(found.st_mode)) {
      close(fd);
    } else {
      Hold(found_fd_, fd);
    }
    target.Path = here;
    target.Entry = next;
    target.Identity = {static_cast<uint64_t>(found.st_dev), static_cast<uint64_t>(found.st_ino)};
    found_ = found;
    if (S_ISREG(found.st_mode)) {
      target.What = TextTarget::Kind::kFile;
      // Set-id and sticky bits are never given to a new file (as install
      // and cp do).
      target.Keep = found.st_mode & 0777;
    } else {
      target.What = TextTarget::Kind::kThrough;
    }
  }
  // A folder reached by a walk is opened so that it can be listed and
  // flushed; one that cannot be read is still made in.
  const int readable = openat(folder_fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (readable >= 0) Hold(folder_fd_, readable);
}

bool HostTextChannel::Exists(std::string_view dos_name, std::string& on_disk) noexcept {
  try {
    HostPath path = view_.Resolve(dos_name);
    if (path.Error != 0) return false;
    on_disk = LastName(path.Path);
    return true;
  } catch (...) {
    return false;
  }
}

bool HostTextChannel::Identify(const std::string& entry, FileIdentity& identity) {
  struct stat info {};
  if (fstatat(folder_fd_, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  return true;
}

int HostTextChannel::CreateExclusive(const std::string& entry, const TextTarget& old) {
  fd_ = openat(folder_fd_, entry.c_str(),
               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd_ < 0) return errno;
  // A file system without locks still takes the file; its temporary is
  // then removed only when old.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  (void)fcntl(fd_, F_OFD_SETLK, &lock);
  if (old.What == TextTarget::Kind::kFile) {
    // The board's user must still read the file a root run replaces: its
    // owner and group go with it where the user may give them (a change of
    // owner drops the set-id bits, so the mode comes after).
    if (found_.st_uid != geteuid() || found_.st_gid != getegid())
      (void)fchown(fd_, found_.st_uid, found_.st_gid);
    (void)fchmod(fd_, static_cast<mode_t>(old.Keep));
  }
  return 0;
}

bool HostTextChannel::NameTaken(int error) const { return error == EEXIST; }

int HostTextChannel::OpenThrough(const TextTarget& target) {
  // Never made, emptied or followed: only the entry found is opened.
  constexpr int kFlags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  const bool fifo = S_ISFIFO(found_.st_mode);
  // An open that waits for a reader is restarted after a signal: without
  // one it is tried again while no signal has come.
  for (;;) {
    fd_ = openat(folder_fd_, target.Entry.c_str(), kFlags | (fifo ? O_NONBLOCK : 0));
    if (fd_ >= 0) break;
    if (!fifo || errno != ENXIO) return errno;
    if (int signal_number = PendingSignal(); signal_number != 0)
      throw RunInterrupted{signal_number};
    const timespec pause{0, 50 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  struct stat opened {};
  const bool same = fstat(fd_, &opened) == 0 && opened.st_dev == found_.st_dev &&
                    opened.st_ino == found_.st_ino &&
                    (opened.st_mode & S_IFMT) == (found_.st_mode & S_IFMT);
  Hold(found_fd_, -1);
  if (!same) {
    AbandonFile();
    throw Refusal(target.Name,
                  "it was replaced while it was opened, and only what was found is written");
  }
  if (fifo) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  return 0;
}

int HostTextChannel::WriteSome(const char* bytes, size_t count, size_t& written) {
  ssize_t result;
  for (;;) {
    result = write(fd_, bytes, count);
    if (result >= 0 || errno != EINTR) break;
    if (int signal_number = PendingSignal(); signal_number != 0)
      throw RunInterrupted{signal_number};
  }
  if (result < 0) return errno;
  written = static_cast<size_t>(result);
  return 0;
}

int HostTextChannel::SyncFile() {
  int result;
  do {
    result = fsync(fd_);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

int HostTextChannel::CloseFile() {
  const int fd = fd_;
  fd_ = -1;
  // The descriptor is gone even when close reports an error; EINTR is no failure.
  if (close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

void HostTextChannel::AbandonFile() noexcept {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

int HostTextChannel::RenameOver(const std::string& from, const std::string& to) {
  return renameat(folder_fd_, from.c_str(), folder_fd_, to.c_str()) != 0 ? errno : 0;
}

int HostTextChannel::SyncFolder() {
  int result;
  do {
    result = fsync(folder_fd_);
  } while (result != 0 && errno == EINTR);
  const int error = result == 0 ? 0 : errno;
  // A file system that cannot flush a folder on its own has nothing to add;
  // nor has a folder that could not be opened for reading.
  return error == EINVAL || error == ENOTSUP || error == EBADF ? 0 : error;
}

void HostTextChannel::Delete(const std::string& entry) noexcept {
  unlinkat(folder_fd_, entry.c_str(), 0);
}

void HostTextChannel::ReleaseFolder() noexcept {
  Hold(folder_fd_, -1);
  Hold(found_fd_, -1);
}

std::vector<std::string> HostTextChannel::ListFolder() {
  std::vector<std::string> names;
  const int fd = openat(folder_fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* listing = fdopendir(fd);
  if (listing == nullptr) {
    close(fd);
    return names;
  }
  while (const dirent* entry = readdir(listing)) names.emplace_back(entry->d_name);
  closedir(listing);
  return names;
}

bool HostTextChannel::TemporaryDead(const std::string& entry) {
  // Looked at before it is opened: a device planted under the name is never
  // opened, and a file with another name (a hard link to a data file) keeps
  // that one.
  struct stat found {};
  if (fstatat(folder_fd_, entry.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(found.st_mode) || found.st_nlink != 1)
    return false;
  const int fd =
      openat(folder_fd_, entry.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat info {};
  bool dead = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
              info.st_dev == found.st_dev && info.st_ino == found.st_ino &&
              std::time(nullptr) - info.st_mtime >= kStaleSeconds;
  if (dead) {
    // A read lock is refused while any run holds its write lock; opened for
    // reading only, the file is never changed.
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    dead = fcntl(fd, F_OFD_SETLK, &lock) == 0;
  }
  close(fd);
  return dead;
}

void HostTextChannel::TellSignal(const std::string& temporary, OutputEnd end, OutputEnd if_gone,
                                 const std::string& name) noexcept {
  SetSignalEnd(folder_fd_, temporary.empty() ? nullptr : temporary.c_str(), end, if_gone,
               name.empty() ? nullptr : name.c_str());
}

uint64_t HostTextChannel::ProcessId() const { return static_cast<uint64_t>(getpid()); }

uint64_t HostTextChannel::RandomBits() {
  uint64_t bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits))
    return bits;
  // Without the kernel's: the clock, the process and a count, mixed.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  bits = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
         (static_cast<uint64_t>(getpid()) << 20) ^ (++counter_ * 0x9E3779B97F4A7C15ull);
  bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9ull;
  bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBull;
  return bits ^ (bits >> 31);
}

RuntimeFailure HostTextChannel::Failure(int error, std::string_view action,
                                        const std::string& name) {
  return RuntimeFailure{FailureForErrno(error), FailureDetail(action, name, error)};
}

bool HostTextChannel::DiskFull(int error) const {
#ifdef EDQUOT
  if (error == EDQUOT) return true;
#endif
  return error == ENOSPC;
}

bool HostTextChannel::FolderRefused(int error) const {
  return error == EACCES || error == EPERM || error == EROFS;
}

bool HostTextChannel::NameTooLong(int error) const { return error == ENAMETOOLONG; }

int HostTextChannel::NoChannelError() const { return EBADF; }

int HostTextChannel::RefusedError() const { return EACCES; }

}  // namespace vacant
