/*
 * Turns DOS paths into Windows paths and back through a table of drive roots that the constructor
 * fills once. Going in, Walk picks a starting folder, applies the components as text and joins the
 * remaining names below it, without checking that the result exists; Resolve and ResolveDirectory
 * are its two ways in. Going out, Locate picks the drive and RestBelow cuts its root off the full
 * path. PathEntryToDos also fills bound_, which later walks consult, so an entry must be converted
 * before paths through it can lead to its exact folder.
 */
#include "platform/windows/dos_view.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/dos_path.h"
#include "platform/drive_map.h"
#include "platform/windows/host_text.h"

namespace vacant {

namespace {

// Only a to z fold, so roots and paths that differ in the case of an accented letter do not match.
wchar_t FoldAscii(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c; }

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The full form of a host path, without trailing separators except after
// "X:"; nothing when the system cannot form it.
std::optional<std::wstring> FullPath(const std::wstring& path) {
  DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return std::nullopt;
  std::wstring out(needed, L'\0');
  DWORD got = GetFullPathNameW(path.c_str(), needed, out.data(), nullptr);
  // The first call counts the closing NUL and the second does not, so a good result is shorter
  // than needed; an equal or larger one means the path grew between the calls and out holds no
  // usable text.
  if (got == 0 || got >= needed) return std::nullopt;
  out.resize(got);
  while (out.size() > 3 && IsSeparator(out.back())) out.pop_back();
  return out;
}

// Whether root is a prefix of path up to a separator, ASCII case ignored.
bool HoldsPath(const std::wstring& root, const std::wstring& path) {
  if (path.size() < root.size()) return false;
  for (size_t k = 0; k < root.size(); ++k)
    if (FoldAscii(root[k]) != FoldAscii(path[k])) return false;
  return path.size() == root.size() || IsSeparator(root.back()) || IsSeparator(path[root.size()]);
}

std::vector<std::string> SplitBackslashes(std::string_view rest) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find('\\', start);
    if (end == std::string_view::npos) end = rest.size();
    // Empty pieces are dropped, so an empty rest gives an empty list and not one empty name.
    if (end > start) out.emplace_back(rest.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::wstring CurrentHostDirectory() {
  DWORD needed = GetCurrentDirectoryW(0, nullptr);
  std::wstring out(needed, L'\0');
  DWORD got = needed == 0 ? 0 : GetCurrentDirectoryW(needed, out.data());
  // Failure of either call, or a directory that grew between them, gives an empty string, which
  // callers test for.
  out.resize(got < needed ? got : 0);
  return out;
}

// The names below a drive's root, '\' between them.
std::string RestBelow(const std::wstring& root, const std::wstring& full_path) {
  // The root must already be known to hold full_path, since substr throws when it starts past the
  // end. With root D:\proj, D:\proj\src leaves \src, and the loop below strips the separator.
  std::wstring rest = full_path.substr(root.size());
  while (!rest.empty() && IsSeparator(rest[0])) rest.erase(0, 1);
  for (wchar_t& c : rest)
    if (c == L'/') c = L'\\';
  return WideToDos(rest);
}

}  // namespace

std::wstring JoinHost(const std::wstring& directory, std::wstring_view name) {
  std::wstring out = directory;
  // An empty directory also gets a separator, giving \NAME; a caller building a relative path must
  // not join its first name this way.
  if (out.empty() || !IsSeparator(out.back())) out += L'\\';
  out += name;
  return out;
}

DosView::DosView() {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    // Three cases: no variable falls back to the system's drive, a non-empty one is made a full
    // path, and an empty one passes both branches and leaves root without a value.
    const std::optional<std::wstring> setting = EnvironmentWide(DriveVariable(letter));
    std::optional<std::wstring> root;
    if (!setting) {
      const std::wstring own = std::wstring(1, static_cast<wchar_t>(letter)) + L":\\";
      const UINT type = GetDriveTypeW(own.c_str());
      if (type != DRIVE_NO_ROOT_DIR && type != DRIVE_UNKNOWN) root = own;
    } else if (!setting->empty()) {
      root = FullPath(*setting);
    }
    roots_[letter - 'A'] = root;
  }
}

const std::optional<std::wstring>& DosView::Root(char drive) const {
  static const std::optional<std::wstring> kNoDrive;
  const int index = DriveIndex(drive);
  return index < 0 ? kNoDrive : roots_[index];
}

int DosView::Locate(const std::wstring& full_path) const {
  int best = -1;
  for (int i = 0; i < 26; ++i) {
    const std::optional<std::wstring>& root = roots_[i];
    if (!root || !HoldsPath(*root, full_path)) continue;
    if (best >= 0 && root->size() <= roots_[best]->size()) continue;
    best = i;
  }
  return best;
}

DosCurrent DosView::Current() const {
  DosCurrent out;
  const std::wstring cwd = CurrentHostDirectory();
  if (cwd.empty()) {
    // Error 0 would read as success, so a failure that left no system error still gets a number.
    out.Error = GetLastError() != 0 ? GetLastError() : ERROR_PATH_NOT_FOUND;
    return out;
  }
  const int best = Locate(cwd);
  if (best < 0) {
    out.Error = kNoDriveHoldsIt;
    return out;
  }
  out.Drive = static_cast<char>('A' + best);
  out.Directory = RestBelow(*roots_[best], cwd);
  return out;
}

std::optional<std::string> DosView::HostToDos(const std::wstring& host_path) const {
  const std::optional<std::wstring> full = FullPath(host_path);
  if (!full) return std::nullopt;
  const int drive = Locate(*full);
  if (drive < 0) return std::nullopt;
  return std::string(1, static_cast<char>('A' + drive)) + ":\\" + RestBelow(*roots_[drive], *full);
}

std::string DosView::PathEntryToDos(std::string_view entry) {
  if (entry.empty()) return std::string();
  const std::wstring wide = DosToWide(entry);
  const std::optional<std::wstring> full = FullPath(wide);
  std::optional<std::string> dos = HostToDos(wide);
  if (!dos || !full) return std::string();
  // Binds the DOS form to the folder itself, so Walk can start there instead of rebuilding the
  // path from its names.
  bound_.Bind(*dos, *full);
  return *dos;
}

std::optional<std::wstring> DosView::AncestorHolding(std::string_view dos_path) const {
  const DosPath parsed = ParseDosPath(dos_path.substr(0, dos_path.find('\0')));
  if (!parsed.Absolute || parsed.Components.empty()) return std::nullopt;
  std::wstring relative;
  for (const std::string& component : parsed.Components) {
    if (component == "." || component == "..") return std::nullopt;
    // The first name is taken bare, because joining it to an empty string would put a separator in
    // front.
    relative = relative.empty() ? DosToWide(component) : JoinHost(relative, DosToWide(component));
  }
  std::optional<std::wstring> folder = FullPath(CurrentHostDirectory());
  while (folder) {
    // The system matches names without regard to case, as the walk does.
    if (GetFileAttributesW(JoinHost(*folder, relative).c_str()) != INVALID_FILE_ATTRIBUTES)
      return folder;
    const size_t cut = folder->find_last_of(L"\\/");
    if (cut == std::wstring::npos || folder->size() <= 3) return std::nullopt;
    // Cutting C:\work at its separator (index 2) would leave C:, which means that drive's current
    // directory; keeping 3 characters gives C:\, and the size test above ends the climb there on
    // the next round.
    folder = folder->substr(0, cut < 3 ? 3 : cut);
  }
  return std::nullopt;
}

HostPath DosView::Walk(std::string_view dos_path, bool stop_before_last, std::string& last) const {
  dos_path = dos_path.substr(0, dos_path.find('\0'));
  const DosPath parsed = ParseDosPath(dos_path);
  last.clear();

  // The walk never goes above floor; below holds the names under it.
  std::wstring floor;
  std::vector<std::string> below;
  size_t first = 0;
  const DosCurrent current = Current();
  const bool on_current =
      parsed.Drive == 0 || (current.Error == 0 && parsed.Drive == current.Drive);
  if (!parsed.Absolute && on_current) {
    if (current.Error == DosView::kNoDriveHoldsIt) {
      // No drive holds the current directory: it is still where we are.
      floor = CurrentHostDirectory();
    } else if (current.Error != 0) {
      return HostPath{current.Error, {}};
    } else {
      // The floor is the drive's root and not the current directory, whose names go into below, so
      // ".." can climb out of it. From a\b, ..\..\..\x empties below on the second step, ignores
      // the third and ends at x under the root.
      floor = *Root(current.Drive);
      below = SplitBackslashes(current.Directory);
    }
  } else {
    const char drive = parsed.Drive == 0 ? current.Drive : parsed.Drive;
    const std::optional<std::wstring>& root = Root(drive);
    // An unmapped or absent drive is no drive at all: nothing is found on it.
    if (!root) return HostPath{ERROR_PATH_NOT_FOUND, {}};
    floor = *root;
    // A directory named through PATH is the folder the entry named, not one
    // that the system's case folding might pick beside it.
    if (const std::wstring* bound = bound_.Find(drive, parsed.Components, first)) floor = *bound;
  }

  const size_t count = parsed.Components.size();
  for (size_t i = first; i < count; ++i) {
    const std::string& component = parsed.Components[i];
    if (i + 1 == count && stop_before_last) {
      // The last component is handed back untouched, even when it is "." or "..", and the path
      // stays at the folder before it.
      last = component;
      break;
    }
    if (component == ".") continue;
    if (component == "..") {
      if (!below.empty()) below.pop_back();
      continue;
    }
    below.push_back(component);
  }
  std::wstring path = floor;
  for (const std::string& name : below) path = JoinHost(path, DosToWide(name));
  return HostPath{0, path};
}

HostPath DosView::Resolve(std::string_view dos_path) const {
  std::string unused;
  return Walk(dos_path, false, unused);
}

HostPath DosView::ResolveDirectory(std::string_view dos_path, std::string& last) const {
  return Walk(dos_path, true, last);
}

}  // namespace vacant
