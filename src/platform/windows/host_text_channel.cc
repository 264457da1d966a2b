#include "platform/windows/host_text_channel.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "platform/windows/host_errors.h"
#include "platform/windows/host_signals.h"
#include "platform/windows/host_text.h"

namespace vacant {

namespace {

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A handle on what a path leads to, links followed, that reads nothing.
HANDLE OpenToLook(const std::wstring& path) {
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// GetFinalPathNameByHandleW came with file links, in Windows Vista; Windows
// XP, where the 32-bit build runs too, has neither, so it is looked up, not
// imported.
using FinalPathFunction = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
FinalPathFunction FinalPathByHandle() {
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
  if (length >= final_path.size()) {
    final_path.resize(length + 1);
    length =
        final_path_by_handle(file, final_path.data(), static_cast<DWORD>(final_path.size()), 0);
  }
  ::CloseHandle(file);
  if (length == 0 || length >= final_path.size()) return std::nullopt;
  final_path.resize(length);
  return final_path;
}

}  // namespace

HostTextChannel::~HostTextChannel() { Discard(); }

TextTarget HostTextChannel::Locate(std::string_view dos_name) {
  const std::string name(dos_name);
  HostPath path = view_.Resolve(name);
  if (path.Error != 0)
    throw RuntimeFailure{FailureForWin32(path.Error), FailureDetail("create", name, path.Error)};
  TextTarget target;
  target.Name = WideToUtf8(path.Path);
  target.Path = target.Name;
  std::wstring file_path = path.Path;
  DWORD old = GetFileAttributesW(file_path.c_str());
  if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_REPARSE_POINT) &&
      !(old & FILE_ATTRIBUTE_DIRECTORY)) {
    // A link to a file is replaced where the file is; one that leads
    // nowhere is written through, as it stands.
    std::optional<std::wstring> final_path = FinalPath(file_path);
    if (!final_path) {
      target.What = TextTarget::Kind::kThrough;
      return target;
    }
    file_path = *final_path;
    target.Path = WideToUtf8(file_path);
    old = GetFileAttributesW(file_path.c_str());
  }
  if (old == INVALID_FILE_ATTRIBUTES) {
    target.Keep = FILE_ATTRIBUTE_NORMAL;
    return target;
  }
  if (old & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
    target.What = TextTarget::Kind::kThrough;
    return target;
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
  return target;
}

bool HostTextChannel::Identify(const std::string& path, FileIdentity& identity) {
  HANDLE file = OpenToLook(Utf8ToWide(path));
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info);
  ::CloseHandle(file);
  if (!known) return false;
  identity = {info.dwVolumeSerialNumber,
              (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  return true;
}

int HostTextChannel::CreateExclusive(const std::string& path, const TextTarget& old) {
  // Sharing delete lets a second Ctrl-C delete it while it is still open.
  HANDLE file =
      CreateFileW(Utf8ToWide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                  nullptr, CREATE_NEW, old.Keep, nullptr);
  if (file == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  file_ = file;
  return 0;
}

bool HostTextChannel::NameTaken(int error) const {
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

int HostTextChannel::OpenThrough(const TextTarget& target) {
  // A directory fails here.
  HANDLE file = CreateFileW(Utf8ToWide(target.Path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  if (!SetEndOfFile(file)) {
    const DWORD error = GetLastError();
    ::CloseHandle(file);
    return static_cast<int>(error);
  }
  file_ = file;
  return 0;
}

int HostTextChannel::WriteSome(const char* bytes, size_t count, size_t& written) {
  const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count, 1 << 20));
  DWORD done = 0;
  if (!WriteFile(file_, bytes, chunk, &done, nullptr)) return static_cast<int>(GetLastError());
  if (done == 0) return ERROR_DISK_FULL;
  written = done;
  return 0;
}

int HostTextChannel::SyncFile() {
  return FlushFileBuffers(file_) ? 0 : static_cast<int>(GetLastError());
}

int HostTextChannel::CloseFile() {
  HANDLE file = file_;
  file_ = nullptr;
  return ::CloseHandle(file) ? 0 : static_cast<int>(GetLastError());
}

void HostTextChannel::AbandonFile() noexcept {
  if (file_ != nullptr) ::CloseHandle(file_);
  file_ = nullptr;
}

int HostTextChannel::RenameOver(const std::string& from, const std::string& to) {
  return MoveFileExW(Utf8ToWide(from).c_str(), Utf8ToWide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : static_cast<int>(GetLastError());
}

// MoveFileExW wrote the move through; a folder has no handle to flush.
int HostTextChannel::SyncFolder(const std::string&) { return 0; }

void HostTextChannel::Delete(const std::string& path) noexcept {
  DeleteFileW(Utf8ToWide(path).c_str());
}

std::vector<std::string> HostTextChannel::ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::wstring pattern = Utf8ToWide(folder);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  WIN32_FIND_DATAW entry{};
  HANDLE listing = FindFirstFileW((pattern + L"*").c_str(), &entry);
  if (listing == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(WideToUtf8(entry.cFileName));
  } while (FindNextFileW(listing, &entry));
  FindClose(listing);
  return names;
}

bool HostTextChannel::ProcessGone(uint64_t process) {
  if (process > 0xFFFFFFFFu) return true;
  HANDLE handle =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process));
  if (handle == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool ended = GetExitCodeProcess(handle, &code) && code != STILL_ACTIVE;
  ::CloseHandle(handle);
  return ended;
}

void HostTextChannel::RemoveOnSignal(const std::string& path) noexcept {
  SetSignalDelete(path.empty() ? nullptr : Utf8ToWide(path).c_str());
}

uint64_t HostTextChannel::ProcessId() const { return GetCurrentProcessId(); }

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

int HostTextChannel::NoChannelError() const { return ERROR_INVALID_HANDLE; }

int HostTextChannel::RefusedError() const { return ERROR_ACCESS_DENIED; }

}  // namespace vacant
