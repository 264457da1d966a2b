#include "platform/windows/host_text_channel.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "platform/windows/host_errors.h"
#include "platform/windows/host_signals.h"
#include "platform/windows/host_text.h"

namespace vacant {

namespace {

// INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would pass
// for a directory.
bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A handle on what a path leads to, links followed, that reads nothing.
HANDLE OpenToLook(const std::wstring& path) {
  // Backup semantics are what let CreateFileW open a directory. Asking for attributes only, with
  // all sharing allowed, avoids clashing with programs that hold the file open.
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// GetFinalPathNameByHandleW came with file links, in Windows Vista; Windows
// XP, where the 32-bit build runs too, has neither, so it is looked up, not
// imported.
using FinalPathFunction = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
FinalPathFunction FinalPathByHandle() {
  // Looked up on the first call and kept; a null result is kept too, and FinalPath then gives up.
  static const FinalPathFunction function =
      reinterpret_cast<FinalPathFunction>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFinalPathNameByHandleW")));
  return function;
}

// The path a link leads to; nothing when it leads nowhere (or the system
// cannot say).
std::optional<std::wstring> FinalPath(const std::wstring& path) {
  const FinalPathFunction final_path_by_handle = FinalPathByHandle();
  if (final_path_by_handle == nullptr) return std::nullopt;
  HANDLE file = OpenToLook(path);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::wstring final_path(MAX_PATH, L'\0');
  DWORD length =
      final_path_by_handle(file, final_path.data(), static_cast<DWORD>(final_path.size()), 0);
  // A buffer too small makes the call return the size needed, terminator included; one that fits
  // makes it return the length without it. A path of 300 characters returns 301 at first, the
  // buffer grows to 302, and the second call returns 300.
  if (length >= final_path.size()) {
    final_path.resize(length + 1);
    length =
        final_path_by_handle(file, final_path.data(), static_cast<DWORD>(final_path.size()), 0);
  }
  ::CloseHandle(file);
  // Zero is a failure; a length still too large means the path grew between the two calls.
  if (length == 0 || length >= final_path.size()) return std::nullopt;
  final_path.resize(length);
  return final_path;
}

// The last name of a path, and its folder with the separator.
std::wstring LastOf(const std::wstring& path) {
  const size_t end = path.find_last_of(L"\\/");
  return end == std::wstring::npos ? path : path.substr(end + 1);
}

std::wstring FolderPart(const std::wstring& path) {
  const size_t end = path.find_last_of(L"\\/");
  return end == std::wstring::npos ? std::wstring() : path.substr(0, end + 1);
}

bool IdentityOf(HANDLE file, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return false;
  identity = {info.dwVolumeSerialNumber,
              (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  return true;
}

}  // namespace

// Discard is called here because virtual calls still reach this class's overrides; in the base
// destructor they no longer would.
HostTextChannel::~HostTextChannel() { Discard(); }

std::wstring HostTextChannel::InFolder(const std::string& entry) const {
  return folder_path_ + Utf8ToWide(entry);
}

TextTarget HostTextChannel::Locate(std::string_view dos_name) {
  ReleaseFolder();
  const std::string name(dos_name);
  HostPath path = view_.Resolve(name);
  if (path.Error != 0)
    throw RuntimeFailure{FailureForWin32(path.Error), FailureDetail("create", name, path.Error)};
  TextTarget target;
  target.Name = WideToUtf8(path.Path);
  target.Path = target.Name;
  target.OnDisk = WideToUtf8(LastOf(path.Path));
  if (std::string on_disk; Exists(name, on_disk)) target.OnDisk = on_disk;
  TargetIn(path.Path, target);
  // Held without delete shared, the folder cannot be renamed or replaced
  // by another until the channel ends; a folder that cannot be held so is
  // still written in.
  folder_path_ = FolderPart(Utf8ToWide(target.Path));
  target.Entry = WideToUtf8(LastOf(Utf8ToWide(target.Path)));
  HANDLE folder = CreateFileW(folder_path_.empty() ? L"." : folder_path_.c_str(),
                              FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  folder_ = folder == INVALID_HANDLE_VALUE ? nullptr : folder;
  if (target.What != TextTarget::Kind::kAbsent) {
    HANDLE file = OpenToLook(Utf8ToWide(target.Path));
    if (file != INVALID_HANDLE_VALUE) {
      IdentityOf(file, target.Identity);
      ::CloseHandle(file);
    }
  }
  return target;
}

void HostTextChannel::TargetIn(const std::wstring& found, TextTarget& target) {
  std::wstring file_path = found;
  DWORD old = GetFileAttributesW(file_path.c_str());
  if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_REPARSE_POINT) &&
      !(old & FILE_ATTRIBUTE_DIRECTORY)) {
    // A link to a file is replaced where the file is; one that leads
    // nowhere is written through, as it stands.
    std::optional<std::wstring> final_path = FinalPath(file_path);
    if (!final_path) {
      target.What = TextTarget::Kind::kThrough;
      return;
    }
    file_path = *final_path;
    target.Path = WideToUtf8(file_path);
    old = GetFileAttributesW(file_path.c_str());
  }
  if (old == INVALID_FILE_ATTRIBUTES) {
    target.Keep = FILE_ATTRIBUTE_NORMAL;
    return;
  }
  if (old & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
    target.What = TextTarget::Kind::kThrough;
    return;
  }
  // The old file must be replaceable, or the run would fail only at the
  // end: read-only, or held open by a program that shares no delete.
  if (old & FILE_ATTRIBUTE_READONLY) throw Failure(ERROR_ACCESS_DENIED, "create", target.Name);
  HANDLE probe =
      CreateFileW(file_path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) throw Failure(GetLastError(), "create", target.Name);
  ::CloseHandle(probe);
  target.What = TextTarget::Kind::kFile;
  target.Keep = (old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE)) |
                FILE_ATTRIBUTE_NORMAL;
}

bool HostTextChannel::Exists(std::string_view dos_name, std::string& on_disk) noexcept {
  try {
    HostPath path = view_.Resolve(dos_name);
    if (path.Error != 0) return false;
    // The system matches the name whatever its case: the entry found gives
    // its own.
    WIN32_FIND_DATAW entry{};
    HANDLE found = FindFirstFileW(path.Path.c_str(), &entry);
    if (found == INVALID_HANDLE_VALUE) return false;
    FindClose(found);
    on_disk = WideToUtf8(entry.cFileName);
    return true;
  } catch (...) {
    return false;
  }
}

bool HostTextChannel::Identify(const std::string& entry, FileIdentity& identity) {
  // The entry itself, a link not followed.
  HANDLE file =
      CreateFileW(InFolder(entry).c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = IdentityOf(file, identity);
  ::CloseHandle(file);
  return known;
}

int HostTextChannel::CreateExclusive(const std::string& entry, const TextTarget& old) {
  // Sharing delete lets a second Ctrl-C delete it while it is still open.
  HANDLE file =
      CreateFileW(InFolder(entry).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                  nullptr, CREATE_NEW, old.Keep, nullptr);
  if (file == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  // Its first byte locked while it is open: another run's cleaner cannot
  // take the lock, so it leaves the file. A file system without locks
  // still takes the file.
  OVERLAPPED at{};
  (void)LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
  file_ = file;
  return 0;
}

bool HostTextChannel::NameTaken(int error) const {
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

int HostTextChannel::OpenThrough(const TextTarget& target) {
  // A directory fails here; only a link that led nowhere may be made.
  const bool known = target.Identity != FileIdentity{};
  HANDLE file =
      CreateFileW(Utf8ToWide(target.Path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                  known ? OPEN_EXISTING : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  FileIdentity opened;
  if (known && (!IdentityOf(file, opened) || opened != target.Identity)) {
    ::CloseHandle(file);
    throw Refusal(target.Name,
                  "it was replaced while it was opened, and only what was found is written");
  }
  if (!SetEndOfFile(file)) {
    const DWORD error = GetLastError();
    ::CloseHandle(file);
    return static_cast<int>(error);
  }
  file_ = file;
  return 0;
}

// Writes at most 1,048,576 bytes a call and reports the amount in written, so the caller must go
// on with the rest: 3,000,000 bytes need at least three calls. count must be above 0, and written
// is set only on success.
int HostTextChannel::WriteSome(const char* bytes, size_t count, size_t& written) {
  const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count, 1 << 20));
  DWORD done = 0;
  if (!WriteFile(file_, bytes, chunk, &done, nullptr)) return static_cast<int>(GetLastError());
  // A write that succeeds with no bytes would keep a caller's loop going for ever, so it counts as
  // a full disk.
  if (done == 0) return ERROR_DISK_FULL;
  written = done;
  return 0;
}

int HostTextChannel::SyncFile() {
  return FlushFileBuffers(file_) ? 0 : static_cast<int>(GetLastError());
}

int HostTextChannel::CloseFile() {
  HANDLE file = file_;
  // Cleared before closing, so that AbandonFile cannot close the same handle again, even when this
  // close fails.
  file_ = nullptr;
  return ::CloseHandle(file) ? 0 : static_cast<int>(GetLastError());
}

void HostTextChannel::AbandonFile() noexcept {
  if (file_ != nullptr) ::CloseHandle(file_);
  file_ = nullptr;
}

int HostTextChannel::RenameOver(const std::string& from, const std::string& to) {
  return MoveFileExW(InFolder(from).c_str(), InFolder(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : static_cast<int>(GetLastError());
}

// MoveFileExW wrote the move through; a folder has no handle to flush.
int HostTextChannel::SyncFolder() { return 0; }

void HostTextChannel::Delete(const std::string& entry) noexcept {
  DeleteFileW(InFolder(entry).c_str());
}

void HostTextChannel::ReleaseFolder() noexcept {
  if (folder_ != nullptr) ::CloseHandle(folder_);
  folder_ = nullptr;
}

std::vector<std::string> HostTextChannel::ListFolder() {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry{};
  HANDLE listing = FindFirstFileW((folder_path_ + L"*").c_str(), &entry);
  if (listing == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(WideToUtf8(entry.cFileName));
  } while (FindNextFileW(listing, &entry));
  FindClose(listing);
  return names;
}

bool HostTextChannel::TemporaryDead(const std::string& entry) {
  // Delete shared, so that a live run's own delete is never held up.
  HANDLE file = CreateFileW(InFolder(entry).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  auto ticks = [](const FILETIME& time) {
    return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
  };
  constexpr uint64_t kTicksPerSecond = 10 * 1000 * 1000;
  bool dead =
      GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
      !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
      ticks(now) >= ticks(info.ftLastWriteTime) &&
      ticks(now) - ticks(info.ftLastWriteTime) >=
          static_cast<uint64_t>(kStaleSeconds) * kTicksPerSecond;
  if (dead) {
    // A shared lock is refused while a run holds its exclusive one.
    OVERLAPPED at{};
    dead = LockFileEx(file, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
    if (dead) UnlockFileEx(file, 0, 1, 0, &at);
  }
  ::CloseHandle(file);
  return dead;
}

void HostTextChannel::TellSignal(const std::string& temporary, OutputEnd end, OutputEnd if_gone,
                                 const std::string& name) noexcept {
  try {
    SetSignalEnd(temporary.empty() ? nullptr : InFolder(temporary).c_str(), end, if_gone,
                 name.empty() ? nullptr : name.c_str());
  } catch (...) {
    SetSignalEnd(nullptr, end, if_gone, nullptr);
  }
}

uint64_t HostTextChannel::ProcessId() const { return GetCurrentProcessId(); }

uint64_t HostTextChannel::RandomBits() {
  // Windows XP has no call for random bytes in KERNEL32: the clock, the
  // process and a count, mixed; a name that is taken is answered by another.
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  FILETIME time{};
  GetSystemTimeAsFileTime(&time);
  uint64_t bits = static_cast<uint64_t>(now.QuadPart) ^
                  ((uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime) ^
                  (uint64_t{GetCurrentProcessId()} << 40) ^ (++counter_ * 0x9E3779B97F4A7C15ull);
  bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9ull;
  bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBull;
  return bits ^ (bits >> 31);
}

RuntimeFailure HostTextChannel::Failure(int error, std::string_view action,
                                        const std::string& name) {
  // A create that meets a directory is an access failure of the path.
  const bool on_directory = action == "create" && IsDirectory(Utf8ToWide(name));
  RuntimeFailure failure{FailureForWin32(static_cast<uint32_t>(error), on_directory),
                         FailureDetail(action, name, static_cast<uint32_t>(error))};
  // The old file held open by another program (a viewer) is for the sysop
  // to end; a replace that is refused at the end of a run is that too.
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
      (action == "replace" && error == ERROR_ACCESS_DENIED)) {
    const size_t slash = name.find_last_of("\\/");
    failure.Detail = "another program has " +
                     (slash == std::string::npos ? name : name.substr(slash + 1)) +
                     " open; close it and run again";
  }
  return failure;
}

bool HostTextChannel::DiskFull(int error) const {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

bool HostTextChannel::FolderRefused(int error) const {
  return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
}

bool HostTextChannel::NameTooLong(int error) const { return error == ERROR_FILENAME_EXCED_RANGE; }

int HostTextChannel::NoChannelError() const { return ERROR_INVALID_HANDLE; }

int HostTextChannel::RefusedError() const { return ERROR_ACCESS_DENIED; }

}  // namespace vacant
