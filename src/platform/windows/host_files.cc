#include "platform/windows/host_files.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "platform/dos_path.h"
#include "platform/windows/host_errors.h"
#include "platform/windows/host_signals.h"
#include "platform/windows/host_text.h"

namespace vacant {

namespace {

constexpr uint8_t kDenyNone = 0x40;

std::string FailureDetail(std::string_view action, std::string_view name, uint32_t error) {
  return std::string(action) + " " + std::string(name) + ": " + Win32Text(error);
}

std::string FailureDetail(std::string_view action, const std::wstring& path, uint32_t error) {
  return FailureDetail(action, WideToUtf8(path), error);
}

std::string_view BeforeNul(std::string_view text) { return text.substr(0, text.find('\0')); }

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether a listed entry counts under a DOS search attribute. A link is
// followed, so one that leads nowhere is no entry.
bool CountsUnder(const WIN32_FIND_DATAW& entry, const std::wstring& path, uint8_t attributes) {
  DWORD found = entry.dwFileAttributes;
  if (found & FILE_ATTRIBUTE_REPARSE_POINT) {
    found = GetFileAttributesW(path.c_str());
    if (found == INVALID_FILE_ATTRIBUTES) return false;
  }
  if ((found & FILE_ATTRIBUTE_HIDDEN) && !(attributes & attribute::kHidden)) return false;
  if ((found & FILE_ATTRIBUTE_SYSTEM) && !(attributes & attribute::kSystem)) return false;
  if (found & FILE_ATTRIBUTE_DIRECTORY) return (attributes & attribute::kDirectory) != 0;
  return true;
}

}  // namespace

HostDosFileSystem::~HostDosFileSystem() {
  // The program did not close its text file (an interrupted run): it is not
  // complete, so the old one stays.
  DiscardText();
  for (OpenHandle& open : handles_)
    if (open.System != nullptr) ::CloseHandle(open.System);
}

HostDosFileSystem::OpenHandle* HostDosFileSystem::Find(int handle) {
  const int index = handle - kFirstHandle;
  if (index < 0 || index >= kMaxHandles || handles_[index].System == nullptr) return nullptr;
  return &handles_[index];
}

int HostDosFileSystem::CountMatches(std::string_view dos_pattern, uint8_t attributes, int& count) {
  count = 0;
  std::string last;
  HostPath directory = view_.ResolveDirectory(dos_pattern, last);
  if (directory.Error != 0) return ECodeForWin32(directory.Error);
  if (last.empty()) return ecode::kFileNotFound;

  // One name is looked up as it is; a pattern lists the whole directory,
  // so that only DOS's wildcard rules decide.
  const std::wstring search =
      host_path::Join(directory.Path, HasWildcard(last) ? std::wstring(L"*") : DosToWide(last));
  WIN32_FIND_DATAW entry{};
  HANDLE listing = FindFirstFileW(search.c_str(), &entry);
  if (listing == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_NO_MORE_FILES ? ecode::kFileNotFound : ECodeForWin32(error);
  }
  do {
    const std::wstring_view wide_name = entry.cFileName;
    if (wide_name == L"." || wide_name == L"..") continue;
    const std::string name = WideToDos(wide_name);
    if (HasWildcard(last) && !WildcardMatch(last, name)) continue;
    if (CountsUnder(entry, host_path::Join(directory.Path, std::wstring(wide_name)), attributes))
      ++count;
  } while (FindNextFileW(listing, &entry));
  FindClose(listing);
  return count > 0 ? 0 : ecode::kFileNotFound;
}

int HostDosFileSystem::OpenRead(std::string_view dos_path, int& handle) {
  return OpenWithMode(dos_path, kDenyNone, handle);
}

int HostDosFileSystem::OpenWithMode(std::string_view dos_path, uint8_t mode, int& handle) {
  HostPath path = view_.Resolve(dos_path);
  if (path.Error != 0) return ECodeForWin32(path.Error);
  auto free_slot = std::find_if(handles_.begin(), handles_.end(),
                                [](const OpenHandle& open) { return open.System == nullptr; });
  if (free_slot == handles_.end()) return ecode::kTooManyOpenFiles;

  const DWORD sharing = (mode & 0x70) == kDenyNone
                            ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                            : FILE_SHARE_READ;
  HANDLE file = CreateFileW(path.Path.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ECodeForWin32(GetLastError());
  // A device or a pipe is no data file: a read from it could wait for ever.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    return ECodeForWin32(ERROR_ACCESS_DENIED);
  }
  *free_slot = OpenHandle{file, 0};
  handle = kFirstHandle + static_cast<int>(free_slot - handles_.begin());
  return 0;
}

int HostDosFileSystem::CloseHandle(int handle) {
  OpenHandle* open = Find(handle);
  if (open == nullptr) return ecode::kInvalidHandle;
  HANDLE file = open->System;
  *open = OpenHandle{};
  if (!::CloseHandle(file)) return ECodeForWin32(GetLastError());
  return 0;
}

int HostDosFileSystem::FileSize(int handle, int64_t& size) {
  OpenHandle* open = Find(handle);
  if (open == nullptr) return ecode::kInvalidHandle;
  LARGE_INTEGER bytes{};
  if (!GetFileSizeEx(open->System, &bytes)) return ECodeForWin32(GetLastError());
  size = bytes.QuadPart;
  open->Pointer = 0;
  return 0;
}

int HostDosFileSystem::ReadAt(int handle, int64_t position, uint8_t* buffer, uint32_t count,
                              uint32_t& got) {
  OpenHandle* open = Find(handle);
  if (open == nullptr) return ecode::kInvalidHandle;
  const int64_t at = position < 0 ? open->Pointer : position;
  // The offset goes with the read, so no separate seek can fail in between.
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(static_cast<uint64_t>(at) & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(at) >> 32);
  DWORD read_bytes = 0;
  if (!ReadFile(open->System, buffer, count, &read_bytes, &where)) {
    const DWORD error = GetLastError();
    if (error != ERROR_HANDLE_EOF) return ECodeForWin32(error);
    read_bytes = 0;  // at or beyond the end: a short read, no error
  }
  got = read_bytes;
  open->Pointer = at + read_bytes;
  return 0;
}

void HostDosFileSystem::CreateText(std::string_view dos_name) {
  if (text_ != nullptr) CloseText();
  const std::string name(BeforeNul(dos_name));
  HostPath path = view_.Resolve(name);
  if (path.Error != 0)
    throw RuntimeFailure{FailureForWin32(path.Error), FailureDetail("create", name, path.Error)};
  text_name_ = WideToUtf8(path.Path);  // failures name the host's file
  text_buffer_.clear();
  text_temporary_.clear();
  text_target_.clear();
  auto refuse = [&](DWORD error) {
    throw RuntimeFailure{FailureForWin32(error, IsDirectory(path.Path)),
                         FailureDetail("create", path.Path, error)};
  };
  const DWORD old = GetFileAttributesW(path.Path.c_str());
  if (old != INVALID_FILE_ATTRIBUTES &&
      (old & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    // A link is written through, as it stands; a directory fails here.
    HANDLE file = CreateFileW(path.Path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) refuse(GetLastError());
    if (!SetEndOfFile(file)) {
      const DWORD error = GetLastError();
      ::CloseHandle(file);
      refuse(error);
    }
    text_ = file;
    return;
  }
  if (old != INVALID_FILE_ATTRIBUTES) {
    // The old file must be replaceable, or the run would fail only at the
    // end: read-only, or held open by a program that shares no delete.
    if (old & FILE_ATTRIBUTE_READONLY) refuse(ERROR_ACCESS_DENIED);
    HANDLE probe = CreateFileW(path.Path.c_str(), DELETE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) refuse(GetLastError());
    ::CloseHandle(probe);
  }
  // The new file grows under a name of its own beside the old one and takes
  // the old one's place only when complete. Sharing delete lets a second
  // Ctrl-C delete it while it is still open.
  const size_t slash = path.Path.find_last_of(L"\\/");
  const std::wstring directory =
      slash == std::wstring::npos ? std::wstring() : path.Path.substr(0, slash + 1);
  const std::wstring last = slash == std::wstring::npos ? path.Path : path.Path.substr(slash + 1);
  const DWORD keep =
      old == INVALID_FILE_ATTRIBUTES
          ? FILE_ATTRIBUTE_NORMAL
          : (old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE)) |
                FILE_ATTRIBUTE_NORMAL;
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_FILE_EXISTS;
  for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < 100 &&
                        (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
       ++attempt) {
    text_temporary_ = directory + L"." + last + L"." + std::to_wstring(GetCurrentProcessId()) +
                      L"-" + std::to_wstring(attempt) + L".tmp";
    file = CreateFileW(text_temporary_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                       nullptr, CREATE_NEW, keep, nullptr);
    error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  }
  if (file == INVALID_HANDLE_VALUE) {
    text_temporary_.clear();
    refuse(error);
  }
  text_ = file;
  text_target_ = path.Path;
  SetSignalDelete(text_temporary_.c_str());
}

void HostDosFileSystem::WriteText(std::string_view bytes) {
  if (text_ == nullptr)
    throw RuntimeFailure{FailureForWin32(ERROR_INVALID_HANDLE), "write: no text file is open"};
  text_buffer_.append(bytes);
  if (text_buffer_.size() >= kTextBufferBytes) FlushText();
}

void HostDosFileSystem::CloseText() {
  if (text_ == nullptr) return;
  FlushText();
  HANDLE file = text_;
  text_ = nullptr;
  if (!::CloseHandle(file)) DropText(GetLastError(), "close");
  if (!text_temporary_.empty()) {
    if (!MoveFileExW(text_temporary_.c_str(), text_target_.c_str(), MOVEFILE_REPLACE_EXISTING))
      DropText(GetLastError(), "replace");
    text_temporary_.clear();
    SetSignalDelete(nullptr);
  }
}

void HostDosFileSystem::DiscardText() noexcept {
  if (text_ != nullptr) ::CloseHandle(text_);
  text_ = nullptr;
  text_buffer_.clear();
  if (!text_temporary_.empty()) {
    DeleteFileW(text_temporary_.c_str());
    text_temporary_.clear();
    SetSignalDelete(nullptr);
  }
}

void HostDosFileSystem::FlushText() {
  size_t done = 0;
  while (done < text_buffer_.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text_buffer_.size() - done, 1 << 20));
    DWORD written = 0;
    if (!WriteFile(text_, text_buffer_.data() + done, chunk, &written, nullptr))
      DropText(GetLastError(), "write");
    if (written == 0) DropText(ERROR_DISK_FULL, "write");
    done += written;
  }
  text_buffer_.clear();
}

void HostDosFileSystem::DropText(uint32_t error, std::string_view action) {
  DiscardText();
  throw RuntimeFailure{FailureForWin32(error), FailureDetail(action, text_name_, error)};
}

}  // namespace vacant
