#include "platform/windows/host_files.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "platform/dos_path.h"
#include "platform/windows/host_errors.h"
#include "platform/windows/host_text.h"

namespace vacant {

namespace {

constexpr uint8_t kDenyNone = 0x40;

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
  CloseAll();
}

// Entries are matched by the DOS wildcards (dos_path.h), not the system's,
// which also match short names. Directories need the directory attribute,
// hidden and system files theirs; a link that leads nowhere matches
// nothing.
int host_file::CountIn(const DosView&, const HostText& folder, std::string_view,
                       const std::string& last, uint8_t attributes, int& count) {
  // One name is looked up as it is; a pattern lists the whole directory,
  // so that only DOS's wildcard rules decide.
  const std::wstring search =
      host_path::Join(folder, HasWildcard(last) ? std::wstring(L"*") : DosToWide(last));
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
    if (CountsUnder(entry, host_path::Join(folder, std::wstring(wide_name)), attributes)) ++count;
  } while (FindNextFileW(listing, &entry));
  FindClose(listing);
  return 0;
}

int HostDosFileSystem::OpenRead(std::string_view dos_path, int& handle) {
  return OpenWithMode(dos_path, kDenyNone, handle);
}

int HostDosFileSystem::OpenWithMode(std::string_view dos_path, uint8_t mode, int& handle) {
  HostPath path = view_.Resolve(dos_path);
  if (path.Error != 0) return ECodeForWin32(path.Error);
  OpenHandle* free_slot = FreeSlot();
  if (free_slot == nullptr) return ecode::kTooManyOpenFiles;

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
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(file, &info))
    text_.NoteDataFile(
        {info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow},
        WideToUtf8(path.Path));
  // A disk file is read through its window (host_files.h): a record per
  // ReadFile is a round trip per record on a network share, and slow even
  // on a local disk.
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) {
    const DWORD error = GetLastError();
    ::CloseHandle(file);
    return ECodeForWin32(error);
  }
  handle = Adopt(*free_slot, reinterpret_cast<HostFile>(file), size.QuadPart, true);
  return 0;
}

void HostDosFileSystem::NoteDataFile(std::string_view dos_path) {
  HostPath path = view_.Resolve(dos_path);
  if (path.Error != 0) return;
  HANDLE file = CreateFileW(path.Path.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(file, &info))
    text_.NoteDataFile(
        {info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow},
        WideToUtf8(path.Path));
  ::CloseHandle(file);
}

int host_file::Close(HostFile file) {
  if (!::CloseHandle(reinterpret_cast<HANDLE>(file))) return ECodeForWin32(GetLastError());
  return 0;
}

int host_file::SizeOf(HostFile file, int64_t& size) {
  LARGE_INTEGER bytes{};
  if (!GetFileSizeEx(reinterpret_cast<HANDLE>(file), &bytes)) return ECodeForWin32(GetLastError());
  size = bytes.QuadPart;
  return 0;
}

int host_file::ReadAt(HostFile file, int64_t at, uint8_t* buffer, uint32_t count, uint32_t& got) {
  // The offset goes with the read, so no separate seek can fail in between.
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(static_cast<uint64_t>(at) & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(at) >> 32);
  DWORD read_bytes = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(file), buffer, count, &read_bytes, &where)) {
    const DWORD error = GetLastError();
    if (error != ERROR_HANDLE_EOF) return ECodeForWin32(error);
    read_bytes = 0;  // at or beyond the end: a short read, no error
  }
  got = read_bytes;
  return 0;
}

}  // namespace vacant
