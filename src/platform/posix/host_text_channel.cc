#include "platform/posix/host_text_channel.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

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

}  // namespace

HostTextChannel::~HostTextChannel() { Discard(); }

void HostTextChannel::Follow(const std::string& name, const std::string& path,
                             std::string& resolved, struct stat& found, int& found_error) {
  resolved = path;
  const uid_t user = geteuid();
  for (int links = 0;; ++links) {
    found_error = lstat(resolved.c_str(), &found) == 0 ? 0 : errno;
    if (found_error != 0 || !S_ISLNK(found.st_mode)) return;
    if (found.st_uid != user && found.st_uid != 0)
      throw Refusal(name, (links == 0 ? std::string("the symbolic link")
                                      : "the symbolic link " + resolved + " it leads through") +
                              " belongs to " + OwnerText(found.st_uid) +
                              ", neither to the user who runs vacant nor to root: not followed");
    if (links == kMaxLinks) {
      found_error = ELOOP;
      return;
    }
    std::string target(static_cast<size_t>(found.st_size > 0 ? found.st_size : PATH_MAX) + 1, '\0');
    const ssize_t length = readlink(resolved.c_str(), target.data(), target.size());
    if (length < 0) {
      found_error = errno;
      return;
    }
    target.resize(static_cast<size_t>(length));
    // The links that lead to the target's folder are the kernel's to
    // follow; the folder is named by its real path so that the next link
    // is read where it stands.
    const std::string folder = Parent(target[0] == '/' ? target : Parent(resolved) + "/" + target);
    const size_t slash = target.find_last_of('/');
    const std::string last = slash == std::string::npos ? target : target.substr(slash + 1);
    char* real = realpath(folder.c_str(), nullptr);
    if (real == nullptr) {
      // Nothing is made there: the create in a missing folder fails.
      found_error = errno;
      resolved = folder + "/" + last;
      return;
    }
    resolved = std::string(real) + (std::strcmp(real, "/") == 0 ? "" : "/") + last;
    std::free(real);
  }
}

TextTarget HostTextChannel::Locate(std::string_view dos_name) {
  const std::string name(dos_name);
  HostPath path = view_.Resolve(name);
  const bool to_create = path.Error == ENOENT && path.Part == PathPart::kLast;
  if (path.Error != 0 && !to_create)
    throw RuntimeFailure{FailureForErrno(path.Error, path.Part),
                         FailureDetail("create", path.Path.empty() ? name : path.Path, path.Error)};
  TextTarget target;
  target.Name = path.Path;
  target.Path = path.Path;
  if (to_create) return target;
  struct stat found {};
  int error = 0;
  Follow(path.Path, path.Path, target.Path, found, error);
  if (error == ENOENT) return target;  // a link to nothing yet: made where it points
  if (error != 0)
    throw RuntimeFailure{FailureForErrno(error), FailureDetail("create", path.Path, error)};
  if (S_ISREG(found.st_mode)) {
    target.What = TextTarget::Kind::kFile;
    target.Keep = found.st_mode & 07777;
    old_ = found;
  } else {
    target.What = TextTarget::Kind::kThrough;
  }
  return target;
}

bool HostTextChannel::Identify(const std::string& path, FileIdentity& identity) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  return true;
}

int HostTextChannel::CreateExclusive(const std::string& path, const TextTarget& old) {
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd_ < 0) return errno;
  if (old.What == TextTarget::Kind::kFile) {
    // The board's user must still read the file a root run replaces: its
    // owner and group go with it where the user may give them (a change of
    // owner drops the set-id bits, so the mode comes after).
    if (old_.st_uid != geteuid() || old_.st_gid != getegid())
      (void)fchown(fd_, old_.st_uid, old_.st_gid);
    (void)fchmod(fd_, static_cast<mode_t>(old.Keep));
  }
  return 0;
}

bool HostTextChannel::NameTaken(int error) const { return error == EEXIST; }

int HostTextChannel::OpenThrough(const TextTarget& target) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY;
  struct stat kind {};
  const bool fifo = stat(target.Path.c_str(), &kind) == 0 && S_ISFIFO(kind.st_mode);
  if (!fifo) {
    fd_ = open(target.Path.c_str(), kFlags, 0644);
    return fd_ < 0 ? errno : 0;
  }
  // An open that waits for a reader is restarted after a signal: without
  // one it is tried again while no signal has come.
  for (;;) {
    fd_ = open(target.Path.c_str(), kFlags | O_NONBLOCK, 0644);
    if (fd_ >= 0) break;
    if (errno != ENXIO) return errno;
    if (int signal_number = PendingSignal(); signal_number != 0)
      throw RunInterrupted{signal_number};
    const timespec pause{0, 50 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  return 0;
}

int HostTextChannel::WriteSome(const char* bytes, size_t count, size_t& written) {
  ssize_t result;
  do {
    result = write(fd_, bytes, count);
  } while (result < 0 && errno == EINTR);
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
  return rename(from.c_str(), to.c_str()) != 0 ? errno : 0;
}

int HostTextChannel::SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int result;
  do {
    result = fsync(fd);
  } while (result != 0 && errno == EINTR);
  const int error = result == 0 ? 0 : errno;
  close(fd);
  // A file system that cannot flush a folder on its own has nothing to add.
  return error == EINVAL || error == ENOTSUP ? 0 : error;
}

void HostTextChannel::Delete(const std::string& path) noexcept { unlink(path.c_str()); }

std::vector<std::string> HostTextChannel::ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = readdir(listing)) names.emplace_back(entry->d_name);
  closedir(listing);
  return names;
}

bool HostTextChannel::ProcessGone(uint64_t process) {
  if (process > static_cast<uint64_t>(INT_MAX)) return true;
  return kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH;
}

void HostTextChannel::RemoveOnSignal(const std::string& path) noexcept {
  SetSignalUnlink(path.empty() ? nullptr : path.c_str());
}

uint64_t HostTextChannel::ProcessId() const { return static_cast<uint64_t>(getpid()); }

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

int HostTextChannel::NoChannelError() const { return EBADF; }

int HostTextChannel::RefusedError() const { return EACCES; }

}  // namespace vacant
