// The DOS view's primitives on a POSIX host: paths are bytes with '/'
// between names, and each name is matched here, since the host's names are
// case-sensitive.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/cp437.h"
#include "platform/dos_path.h"
#include "platform/dos_view.h"

namespace vacant {

namespace fs = std::filesystem;

namespace {

// A DOS name with bytes of 128 and up also stands for the host name that
// holds them as UTF-8 through code page 437, as the operator sees them.
std::vector<std::string> Spellings(const std::string& name) {
  // The name as written stays first, so a caller that tries the spellings in order prefers a host
  // name holding the raw bytes. The name "M\x81LL" also yields "MüLL", with byte 0x81 turned into
  // the two UTF-8 bytes of "ü".
  std::vector<std::string> out{name};
  std::string utf8;
  bool high = false;
  for (char c : name) {
    const auto byte = static_cast<uint8_t>(c);
    high = high || byte >= 128;
    if (byte >= 128) {
      utf8 += Cp437ToUtf8(byte);
    } else {
      utf8 += c;
    }
  }
  // Without a high byte both spellings would be the same, and a plain ASCII name would be looked
  // up twice.
  if (high) out.push_back(std::move(utf8));
  return out;
}

}  // namespace

char PathListSeparator() { return ':'; }

namespace host_path {

std::optional<HostText> Variable(const char* name) {
  // A variable that is set but empty comes back as an empty string; only an unset one gives
  // nullopt.
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<HostText> DriveSetting(char letter) {
  return Variable(DriveVariable(letter).c_str());
}

namespace {

std::optional<HostText> HomeOf(uid_t user) {
  // getpwuid returns storage that a later call may overwrite, so the home is copied out before
  // returning. An entry without an absolute home counts as none.
  const passwd* entry = getpwuid(user);
  if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] != '/') return std::nullopt;
  return std::string(entry->pw_dir);
}

}  // namespace

// cron and "env -i" leave HOME unset: the user's entry then says.
std::optional<HostText> RunHome() {
  // An empty or relative HOME is passed over like an unset one, and the entry of the real user id
  // decides.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
    return std::string(home);
  return HomeOf(getuid());
}

std::optional<HostText> OwnerHome(const HostText& folder) {
  struct stat info {};
  // stat follows links, so a linked folder gives the home of its target's owner.
  if (stat(folder.c_str(), &info) != 0) return std::nullopt;
  return HomeOf(info.st_uid);
}

std::vector<HostText> DosboxConfFolders(const HostText& home) {
  return {Join(home, ".dosbox"), Join(home, ".config/dosbox")};
}

std::vector<HostText> SubFolders(const HostText& folder) {
  std::vector<HostText> folders;
  std::error_code ec;
  // A folder that cannot be opened gives an empty list, and a listing that breaks off keeps what
  // was found so far.
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec))
    if (it->is_directory(ec)) folders.push_back(it->path().string());
  // Directory order is unspecified; sorting makes the result the same on every run.
  std::sort(folders.begin(), folders.end());
  return folders;
}

std::vector<HostText> ConfFiles(const HostText& folder) {
  std::vector<HostText> files;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The size test leaves out a file named just ".conf". The suffix must match in case, and a
    // link to a regular file counts.
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".conf") == 0 &&
        it->is_regular_file(ec))
      files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Plain read(2): iostreams would double the program's size.
std::optional<std::string> ReadSmallFile(const HostText& path, size_t max_bytes) {
  // O_NONBLOCK keeps the open from waiting when the path is a FIFO without a writer.
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (file < 0) return std::nullopt;
  std::string text(max_bytes, '\0');
  size_t got = 0;
  while (got < max_bytes) {
    const ssize_t read_now = read(file, text.data() + got, max_bytes - got);
    if (read_now < 0 && errno == EINTR) continue;
    if (read_now <= 0) {
      // A count past the limit marks a failed read, so the check after the loop returns nothing
      // instead of the part already read.
      if (read_now < 0) got = max_bytes + 1;
      break;
    }
    got += static_cast<size_t>(read_now);
  }
  close(file);
  if (got > max_bytes) return std::nullopt;
  text.resize(got);
  return text;
}

HostText FromConfText(std::string_view text) { return std::string(text); }

bool IsAbsolute(const HostText& path) { return !path.empty() && path[0] == '/'; }

std::string_view DefaultRootWords() { return "the host's root"; }

std::optional<HostText> DefaultRoot(char letter) {
  if (letter == 'C' || letter == 'Z') return std::string("/");
  return std::nullopt;
}

std::string_view UnsetDriveState() { return "is unset"; }

std::optional<HostText> FullPath(const HostText& path, HostError* error) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  // Links are resolved in the leading part that exists and the rest is only normalised, so the
  // path itself need not exist yet.
  if (!ec) absolute = fs::weakly_canonical(absolute, ec);
  if (ec) {
    if (error != nullptr) *error = ec.value();
    return std::nullopt;
  }
  const fs::path& canonical = absolute;
  // Trailing slashes go, since Holds expects the slash to come after the root's own text; "/"
  // alone is kept.
  std::string text = canonical.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

HostError CurrentDirectory(HostText& path) {
  std::error_code ec;
  // On failure current_path gives an empty path, so the caller's string is emptied as well.
  path = fs::current_path(ec).string();
  return ec ? ec.value() : 0;
}

bool Holds(const HostText& root, const HostText& path) {
  // Every other root must be followed by a slash or the end: "/srv/dos" holds "/srv/dos/a" but not
  // "/srv/dos2". For "/" the byte after the root is already a name's first, so that test would
  // fail. The comparison is textual and resolves neither ".." nor links.
  if (root == "/") return !path.empty() && path[0] == '/';
  return path.compare(0, root.size(), root) == 0 &&
         (path.size() == root.size() || path[root.size()] == '/');
}

bool IsSeparator(char c) { return c == '/'; }

char Separator() { return '/'; }

bool ToParent(HostText& folder) {
  const fs::path path(folder);
  // "/" and an empty path have no parent: the folder stays unchanged and false ends a caller's
  // climb.
  if (!path.has_relative_path()) return false;
  folder = path.parent_path().string();
  return true;
}

void UnheldStart(const HostText& current, HostText& floor, std::vector<HostText>& below) {
  floor.assign(1, '/');  // not = "/": GCC 12 warns falsely at -O3
  below = Names(current);
}

HostText FromDos(std::string_view bytes) { return std::string(bytes); }

std::string ToDos(const HostText& names) {
  std::string out = names;
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

std::string ToMessage(const HostText& text) { return text; }

std::string DosToMessage(std::string_view dos_path) { return std::string(dos_path); }

bool IsDosEntry(std::string_view entry) {
  // Only the first two bytes count, so "C:" alone passes as well as "C:\GAMES".
  return entry.size() >= 2 && entry[1] == ':' && DriveIndex(entry[0]) >= 0;
}

// Exact spelling first, then the smallest name equal to it without regard
// to ASCII case.
Entry Match(const HostText& directory, const std::string& dos_name) {
  const std::vector<std::string> spellings = Spellings(dos_name);
  std::error_code ec;
  for (const std::string& spelling : spellings) {
    (void)fs::symlink_status(Join(directory, spelling), ec);
    // The status is that of the link itself, so a dangling link is found here too.
    if (!ec) return Entry{0, false, spelling};
    // Only ENOENT lets the search go on. The entry's second field is true when the lookup itself
    // failed, and false for a match or a name that is simply absent.
    if (ec.value() != ENOENT) return Entry{ec.value(), true, {}};
  }

  fs::directory_iterator it(directory, ec);
  if (ec) return Entry{ec.value(), true, {}};
  Entry found{ENOENT, false, {}};
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    std::string entry = it->path().filename().string();
    const bool equal = std::any_of(spellings.begin(), spellings.end(),
                                   [&](const std::string& s) { return EqualNoCase(entry, s); });
    // The smallest name in byte order wins whatever the listing order: for "readme", "README"
    // beats "ReadMe" because 'E' sorts before 'e'.
    if (equal && (found.Error != 0 || entry < found.Name)) {
      found.Error = 0;
      found.Name = std::move(entry);
    }
  }
  // A failed increment also ends the loop, so the error is checked before found is trusted: an
  // unread entry might have been the smaller match.
  if (ec) return Entry{ec.value(), true, {}};
  return found;
}

bool Exists(const HostText& path) {
  std::error_code ec;
  (void)fs::symlink_status(path, ec);
  // A dangling link exists by this test, since the link is not followed.
  return !ec;
}

// The walk has found every component already.
HostError Probe(const HostText&) { return 0; }

HostError NoSuchDrive() { return ENOENT; }

HintShell PasteShell() { return HintShell::kPosix; }

std::optional<std::string> DirectoryWords(const HostText& path) {
  std::error_code ec;
  if (!fs::is_directory(path, ec)) return std::nullopt;
  return HostErrorWords(EISDIR);
}

// A POSIX path never reads as a DOS one, nor as a drive's own root.
bool IsOwnRoot(char, const std::string&) { return false; }
bool SameAsDos(const std::string&, std::string_view) { return false; }

// A '"' is a character of a POSIX folder's name like any other.
std::string_view PathEntryAsRead(std::string_view entry, std::string&) { return entry; }

std::string NotAFile(const HostText& path) {
  struct stat info {};
  // Links are followed. A missing path, a regular file and a directory all give the empty text.
  if (stat(path.c_str(), &info) != 0) return "";
  if (S_ISFIFO(info.st_mode)) return "a FIFO";
  if (S_ISSOCK(info.st_mode)) return "a socket";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device";
  return "";
}

// ENOENT is what asking for the working directory reports once that directory has been removed.
bool CurrentDirectoryGone(HostError error) { return error == ENOENT; }

}  // namespace host_path

}  // namespace vacant
