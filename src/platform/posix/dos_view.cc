/*
 * Turns DOS paths into host paths and back by matching names against the host's directories. The
 * constructor fixes the drive roots, and both directions then work from them: Walk goes down from
 * a root or the current directory one component at a time, while Locate finds the root that holds
 * a host path. PathEntryToDos also records folders in bound_, which Walk consults, so an entry
 * must be converted before its DOS form can lead back to that folder. File system failures travel
 * as error codes.
 */
#include "platform/posix/dos_view.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/cp437.h"
#include "platform/dos_path.h"
#include "platform/drive_map.h"

namespace vacant {

namespace fs = std::filesystem;

namespace {

// An absolute path with symbolic links resolved where it exists, without a
// trailing '/' (except for the root itself); nothing when the host fails.
std::optional<std::string> Canonical(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) return std::nullopt;
  fs::path canonical = fs::weakly_canonical(absolute, ec);
  if (ec) return std::nullopt;
  // Normalising can leave a trailing '/', as in "/srv/dos/". HoldsPath expects its '/' just after
  // the root's last name, so the loop below strips it.
  std::string text = canonical.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// True when path is root or lies below it, on whole names: "/srv/dos" holds "/srv/dos/a" but not
// "/srv/dosbox". The root "/" needs its own case, because the byte after it already belongs to a
// name.
bool HoldsPath(const std::string& root, const std::string& path) {
  if (root == "/") return !path.empty() && path[0] == '/';
  return path.compare(0, root.size(), root) == 0 &&
         (path.size() == root.size() || path[root.size()] == '/');
}

// Adds a '/' only where directory lacks one, so joining to "/" gives "/name" and not "//name".
std::string JoinHost(const std::string& directory, std::string_view name) {
  std::string out = directory;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

// The non-empty names of a text with separator between them.
std::vector<std::string> Split(std::string_view rest, char separator) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find(separator, start);
    if (end == std::string_view::npos) end = rest.size();
    if (end > start) out.emplace_back(rest.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Result of one FindEntry call. InDirectory separates an ENOENT for the directory from one for the
// entry, and Walk offers a path to create only for the latter. Name counts only when Error is 0.
struct Lookup {
  int Error = 0;
  bool InDirectory = false;  // the directory searched is itself the failure
  std::string Name;
};

// A DOS name with bytes of 128 and up also stands for the host name that
// holds them as UTF-8 through code page 437, as the operator sees them.
std::vector<std::string> Spellings(const std::string& name) {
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
  if (high) out.push_back(std::move(utf8));
  return out;
}

// The entry of directory that name means: exact spelling first, then the
// smallest name equal to it without regard to ASCII case.
Lookup FindEntry(const std::string& directory, const std::string& name) {
  const std::vector<std::string> spellings = Spellings(name);
  std::error_code ec;
  // symlink_status does not follow a link, so a dangling one still counts as an entry. ENOENT
  // moves on to the next spelling; another error ends the lookup.
  for (const std::string& spelling : spellings) {
    (void)fs::symlink_status(JoinHost(directory, spelling), ec);
    if (!ec) return Lookup{0, false, spelling};
    if (ec.value() != ENOENT) return Lookup{ec.value(), true, {}};
  }

  // The ENOENT seen above may also mean that directory itself is missing. Opening it tells the two
  // apart.
  fs::directory_iterator it(directory, ec);
  if (ec) return Lookup{ec.value(), true, {}};
  Lookup found{ENOENT, false, {}};
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    std::string entry = it->path().filename().string();
    const bool equal = std::any_of(spellings.begin(), spellings.end(),
                                   [&](const std::string& s) { return EqualNoCase(entry, s); });
    // The first match replaces the initial ENOENT, and later ones win only when smaller in byte
    // order: for "readme", "README" beats "Readme".
    if (equal && (found.Error != 0 || entry < found.Name)) {
      found.Error = 0;
      found.Name = std::move(entry);
    }
  }
  // A failed increment ends the loop early. The match so far is dropped, since an unread entry
  // might have been smaller.
  if (ec) return Lookup{ec.value(), true, {}};
  return found;
}

}  // namespace

char PathListSeparator() { return ':'; }

DosView::DosView() {
  const auto settings = ReadDriveSettings([](const char* name) { return std::getenv(name); });
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const DriveSetting& setting = settings[letter - 'A'];
    std::optional<std::string> root;
    // Unset, empty and filled settings differ: unset gives only C and Z the host root, empty
    // leaves the drive unmapped, and so does a value that Canonical cannot resolve.
    if (!setting) {
      if (letter == 'C' || letter == 'Z') root = "/";
    } else if (!setting->empty()) {
      root = Canonical(*setting);
    }
    roots_[letter - 'A'] = root;
  }
}

const std::optional<std::string>& DosView::Root(char drive) const {
  // The result is a reference, so the answer for a character that is no drive letter must outlive
  // the call.
  static const std::optional<std::string> kNoDrive;
  const int index = DriveIndex(drive);
  return index < 0 ? kNoDrive : roots_[index];
}

std::optional<DosView::Located> DosView::Locate(const std::string& canonical) const {
  std::optional<Located> best;
  size_t best_length = 0;
  for (int i = 0; i < 26; ++i) {
    const std::optional<std::string>& root = roots_[i];
    if (!root || !HoldsPath(*root, canonical)) continue;
    // Only a strictly longer root replaces the best one, so a tie keeps the lower letter. With C
    // and Z at "/" and D at "/srv/dos", "/srv/dos/wc" gives D and "wc", while "/tmp" gives C.
    if (best && root->size() <= best_length) continue;
    best_length = root->size();
    std::string rest = canonical.substr(root->size());
    while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    best = Located{static_cast<char>('A' + i), std::move(rest)};
  }
  return best;
}

DosCurrent DosView::Current() const {
  DosCurrent out;
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec) {
    out.Error = ec.value();
    return out;
  }
  std::optional<Located> located = Locate(cwd.string());
  if (!located) {
    out.Error = kNoDriveHoldsIt;
    return out;
  }
  out.Drive = located->Drive;
  for (char c : located->Rest) out.Directory += c == '/' ? '\\' : c;
  return out;
}

// Picks a starting folder, then looks up each remaining component on disk. With stop_before_last
// the final component goes to last without a lookup, even if it is "." or "..", and the result is
// the directory before it.
HostPath DosView::Walk(std::string_view dos_path, bool stop_before_last, std::string& last) const {
  dos_path = dos_path.substr(0, dos_path.find('\0'));
  const DosPath parsed = ParseDosPath(dos_path);
  last.clear();

  // The walk never goes above floor; below holds the names under it.
  std::string floor;
  std::vector<std::string> below;
  size_t first = 0;
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  if (ec) return HostPath{ec.value(), PathPart::kDirectory, {}};
  const std::optional<Located> here_located = Locate(cwd.string());
  const char current_drive = here_located ? here_located->Drive : 'C';
  // With C current, "FILE" and "C:FILE" start at the current directory, while "\FILE" and "D:FILE"
  // start at a drive's root.
  const bool on_current = parsed.Drive == 0 || parsed.Drive == current_drive;
  if (!parsed.Absolute && on_current) {
    // The host's own components, so a '\' inside a folder's name is a name.
    if (here_located) {
      floor = *Root(current_drive);
      below = Split(here_located->Rest, '/');
    } else {
      // No drive holds the current directory: it is still where we are.
      floor.assign(1, '/');  // not = "/": GCC 12 warns falsely at -O3
      below = Split(cwd.string(), '/');
    }
  } else {
    const char drive = parsed.Drive == 0 ? current_drive : parsed.Drive;
    const std::optional<std::string>& root = Root(drive);
    // An unmapped drive is no drive at all: nothing is found on it.
    if (!root) return HostPath{ENOENT, PathPart::kDirectory, {}};
    floor = *root;
    // A directory named through PATH is the folder the entry named, not a
    // sibling spelt differently.
    if (const std::string* bound = bound_.Find(drive, parsed.Components, first)) floor = *bound;
  }

  // Rebuilt on each call, because ".." removes names from below and a lookup adds them.
  auto here = [&] {
    std::string path = floor;
    for (const std::string& name : below) path = JoinHost(path, name);
    return path;
  };
  const size_t count = parsed.Components.size();
  for (size_t i = first; i < count; ++i) {
    const std::string& component = parsed.Components[i];
    const bool is_last = i + 1 == count;
    if (is_last && stop_before_last) {
      last = component;
      break;
    }
    if (component == ".") continue;
    // Taken from the names walked so far, without asking the host. With below empty it does
    // nothing, which keeps the walk at floor.
    if (component == "..") {
      if (!below.empty()) below.pop_back();
      continue;
    }
    const std::string directory = here();
    Lookup found = FindEntry(directory, component);
    if (found.Error != 0) {
      // Only a last component absent from a readable directory yields the joined path of a file to
      // create. Other failures name the directory in which the walk stopped.
      const bool missing_file = is_last && !found.InDirectory && found.Error == ENOENT;
      return HostPath{found.Error, missing_file ? PathPart::kLast : PathPart::kDirectory,
                      missing_file ? JoinHost(directory, component) : directory};
    }
    // Keeps the spelling found on disk, not the one typed, so the next lookup opens the real
    // directory.
    below.push_back(std::move(found.Name));
  }
  return HostPath{0, PathPart::kLast, here()};
}

HostPath DosView::Resolve(std::string_view dos_path) const {
  std::string unused;
  return Walk(dos_path, false, unused);
}

HostPath DosView::ResolveDirectory(std::string_view dos_path, std::string& last) const {
  return Walk(dos_path, true, last);
}

std::optional<std::string> DosView::HostToDos(const std::string& host_path) const {
  // The roots have their links resolved, so the path must too before prefixes can be compared.
  // With D at "/srv/dos", "/srv/dos/a/b" becomes "D:\a\b" and the root itself "D:\".
  std::optional<std::string> canonical = Canonical(host_path);
  if (!canonical) return std::nullopt;
  std::optional<Located> located = Locate(*canonical);
  if (!located) return std::nullopt;
  std::string out = std::string(1, located->Drive) + ":\\";
  for (char c : located->Rest) out += c == '/' ? '\\' : c;
  return out;
}

std::string DosView::PathEntryToDos(std::string_view entry) {
  const bool has_drive = entry.size() >= 2 && entry[1] == ':' && DriveIndex(entry[0]) >= 0;
  if (entry.empty() || has_drive) return std::string(entry);
  std::optional<std::string> canonical = Canonical(std::string(entry));
  std::optional<std::string> dos = HostToDos(std::string(entry));
  if (!dos || !canonical) return std::string();
  // Without this, an entry "/opt/Wc" whose DOS form comes back in upper case could lead to a
  // sibling "/opt/WC", since an exact spelling wins.
  bound_.Bind(*dos, *canonical);
  return *dos;
}

// The drive letter plays no part, only the components. For "C:\WC30\A.DAT" from "/home/games", the
// folders tried are "/home/games", "/home" and "/", and the first with WC30/A.DAT below it is
// returned.
std::optional<std::string> DosView::AncestorHolding(std::string_view dos_path) const {
  const DosPath parsed = ParseDosPath(dos_path.substr(0, dos_path.find('\0')));
  if (!parsed.Absolute || parsed.Components.empty()) return std::nullopt;
  std::error_code ec;
  fs::path folder = fs::current_path(ec);
  if (ec) return std::nullopt;
  while (true) {
    std::string at = folder.string();
    bool whole = true;
    for (const std::string& component : parsed.Components) {
      if (component == "." || component == "..") return std::nullopt;
      Lookup found = FindEntry(at, component);
      // An unreadable directory counts like a missing name here: the search goes on one folder up.
      if (found.Error != 0) {
        whole = false;
        break;
      }
      at = JoinHost(at, found.Name);
    }
    if (whole) return folder.string();
    // The host root has no relative part, so it is tried last and then ends the loop; its
    // parent_path would be itself.
    if (!folder.has_relative_path()) return std::nullopt;
    folder = folder.parent_path();
  }
}

}  // namespace vacant
