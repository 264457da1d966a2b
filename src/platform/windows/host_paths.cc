// The DOS view's primitives on Windows: DOS paths are Windows paths, so a
// path keeps its drive letter and names, and the system matches names
// without regard to case when the path is used.
#include <windows.h>

#include <algorithm>

#include "platform/dos_path.h"
#include "platform/dos_view.h"
#include "platform/windows/host_text.h"

namespace vacant {

namespace {

wchar_t FoldAscii(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c; }

}  // namespace

char PathListSeparator() { return ';'; }

namespace host_path {

std::optional<HostText> Variable(const char* name) { return EnvironmentWide(name); }

std::optional<HostText> DriveSetting(char letter) { return EnvironmentWide(DriveVariable(letter)); }

std::optional<HostText> RunHome() { return EnvironmentWide("USERPROFILE"); }

// A folder's owner is no user with a home here.
std::optional<HostText> OwnerHome(const HostText&) { return std::nullopt; }

// XP has no LOCALAPPDATA; its local application data is under the profile.
std::vector<HostText> DosboxConfFolders(const HostText& home) {
  const std::optional<std::wstring> local = EnvironmentWide("LOCALAPPDATA");
  const std::wstring base =
      local && !local->empty() ? *local : Join(home, L"Local Settings\\Application Data");
  return {Join(base, L"DOSBox")};
}

std::vector<HostText> SubFolders(const HostText& folder) {
  std::vector<HostText> folders;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(Join(folder, L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return folders;
  do {
    const std::wstring name = found.cFileName;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..")
      folders.push_back(Join(folder, name));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(folders.begin(), folders.end());
  return folders;
}

std::vector<HostText> ConfFiles(const HostText& folder) {
  std::vector<HostText> files;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(Join(folder, L"*.conf").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return files;
  do {
    const std::wstring name = found.cFileName;
    // A short name can match a longer extension: only names ending in ".conf".
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name.size() > 5 &&
        EqualNoCase(WideToUtf8(name.substr(name.size() - 5)), ".conf"))
      files.push_back(Join(folder, name));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(files.begin(), files.end());
  return files;
}

std::optional<std::string> ReadSmallFile(const HostText& path, size_t max_bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string text(max_bytes, '\0');
  DWORD got = 0;
  const BOOL read = ReadFile(file, text.data(), static_cast<DWORD>(max_bytes), &got, nullptr);
  CloseHandle(file);
  if (!read) return std::nullopt;
  text.resize(got);
  return text;
}

// DOSBox on Windows reads its configuration in the ANSI code page.
HostText FromConfText(std::string_view text) {
  if (text.empty()) return HostText();
  const int size = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  std::wstring out(static_cast<size_t>(needed > 0 ? needed : 0), L'\0');
  if (needed > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), size, out.data(), needed);
  return out;
}

// "D:\dosc" or "\\server\share"; "\dosc" hangs on the current drive.
bool IsAbsolute(const HostText& path) {
  if (path.size() >= 3 && path[1] == L':' && IsSeparator(path[2])) return true;
  return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

std::string_view DefaultRootWords() { return "the system's drive"; }

std::optional<HostText> DefaultRoot(char letter) {
  // Which letters the system has, asked once for the run: a letter it lacks
  // needs no GetDriveTypeW, which under Wine is a round trip of its own.
  static const DWORD kDrives = GetLogicalDrives();
  const int index = DriveIndex(letter);
  if (index < 0 || !(kDrives & (DWORD{1} << index))) return std::nullopt;
  const std::wstring own = std::wstring(1, static_cast<wchar_t>(letter)) + L":\\";
  const UINT type = GetDriveTypeW(own.c_str());
  if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN) return std::nullopt;
  return own;
}

std::string_view UnsetDriveState() { return "is unset and the system has no such drive"; }

std::optional<HostText> FullPath(const HostText& path, HostError* error) {
  DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  std::wstring out(needed, L'\0');
  DWORD got = needed == 0 ? 0 : GetFullPathNameW(path.c_str(), needed, out.data(), nullptr);
  if (got == 0 || got >= needed) {
    if (error != nullptr) *error = got == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE;
    return std::nullopt;
  }
  out.resize(got);
  // "\\?\D:\..." and "\\?\UNC\srv\..." name the folders that
  // "D:\..." and "\\srv\..." do, without the length limit.
  if (out.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    out.erase(2, 6);
  } else if (out.rfind(L"\\\\?\\", 0) == 0 && out.size() >= 6 && out[5] == L':') {
    out.erase(0, 4);
  }
  while (out.size() > 3 && IsSeparator(out.back())) out.pop_back();
  return out;
}

HostError CurrentDirectory(HostText& path) {
  DWORD needed = GetCurrentDirectoryW(0, nullptr);
  path.assign(needed, L'\0');
  DWORD got = needed == 0 ? 0 : GetCurrentDirectoryW(needed, path.data());
  path.resize(got < needed ? got : 0);
  if (!path.empty()) return 0;
  return GetLastError() != 0 ? GetLastError() : ERROR_PATH_NOT_FOUND;
}

// ASCII case ignored.
bool Holds(const HostText& root, const HostText& path) {
  if (path.size() < root.size()) return false;
  for (size_t k = 0; k < root.size(); ++k)
    if (FoldAscii(root[k]) != FoldAscii(path[k])) return false;
  return path.size() == root.size() || IsSeparator(root.back()) || IsSeparator(path[root.size()]);
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

wchar_t Separator() { return L'\\'; }

bool ToParent(HostText& folder) {
  const size_t cut = folder.find_last_of(L"\\/");
  if (cut == std::wstring::npos || folder.size() <= 3) return false;
  folder = folder.substr(0, cut < 3 ? 3 : cut);
  return true;
}

// The walk starts at the current directory and never climbs above it.
void UnheldStart(const HostText& current, HostText& floor, std::vector<HostText>& below) {
  floor = current;
  below.clear();
}

HostText FromDos(std::string_view bytes) { return DosToWide(bytes); }

std::string ToDos(const HostText& names) {
  std::wstring out = names;
  for (wchar_t& c : out)
    if (c == L'/') c = L'\\';
  return WideToDos(out);
}

std::string ToMessage(const HostText& text) { return WideToUtf8(text); }

std::string DosToMessage(std::string_view dos_path) { return WideToUtf8(DosToWide(dos_path)); }

bool IsDosEntry(std::string_view) { return false; }

// The name as written: the system finds the entry whatever its case.
Entry Match(const HostText&, const std::string& dos_name) {
  return Entry{0, false, DosToWide(dos_name)};
}

bool Exists(const HostText& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

HostError Probe(const HostText& path) { return Exists(path) ? 0 : GetLastError(); }

HostError NoSuchDrive() { return ERROR_PATH_NOT_FOUND; }

HintShell PasteShell() { return HintShell::kCmd; }

// The system says "access denied" for a directory opened as a file.
std::optional<std::string> DirectoryWords(const HostText& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  return std::string("Is a directory");
}

bool IsOwnRoot(char drive, const std::string& root_message) {
  return EqualNoCase(root_message, std::string(1, drive) + ":\\");
}

bool SameAsDos(const std::string& host_message, std::string_view dos_path) {
  return EqualNoCase(host_message, dos_path);
}

// cmd takes an entry in double quotes ("C:\My BBS\wc30") without them.
std::string_view PathEntryAsRead(std::string_view entry, std::string& unquoted) {
  if (entry.find('"') == std::string_view::npos) return entry;
  unquoted.clear();
  for (char c : entry)
    if (c != '"') unquoted += c;
  return unquoted;
}

// Devices and pipes have no names among the files of a folder.
std::string NotAFile(const HostText&) { return ""; }

// A folder that is some process's current directory cannot be deleted.
bool CurrentDirectoryGone(HostError) { return false; }

}  // namespace host_path

}  // namespace vacant
