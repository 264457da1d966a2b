#include "platform/windows/host_errors.h"

#include <windows.h>

#include "platform/platform.h"
#include "platform/windows/host_text.h"

namespace vacant {

namespace {

constexpr int kDosError = 256;
constexpr int kGeneralFailure = kDosError + 31;
constexpr int kPathNotFound = kDosError + 3;
// The highest error number DOS itself knew (88: network write fault).
constexpr uint32_t kLastDosError = 88;

struct Win32Row {
  uint32_t Error;
  int ECode;
  int Failure;
};

// Errors whose ECode is not 256 + the number itself, or whose failure number
// is not the default.
constexpr Win32Row kRows[] = {
    {ERROR_FILE_NOT_FOUND, kDosError + 2, failure::kPathOrFileAccess},
    {ERROR_PATH_NOT_FOUND, kPathNotFound, failure::kPathNotFound},
    {ERROR_ACCESS_DENIED, kDosError + 5, failure::kPermissionDenied},
    {ERROR_INVALID_DRIVE, kDosError + 15, failure::kPathNotFound},
    {ERROR_WRITE_PROTECT, kDosError + 19, failure::kPermissionDenied},
    {ERROR_NOT_READY, 2, failure::kDriveNotReady},
    {ERROR_CRC, 11, failure::kDiskMediaError},
    {ERROR_SECTOR_NOT_FOUND, 11, failure::kDiskMediaError},
    {ERROR_READ_FAULT, 11, failure::kDiskMediaError},
    {ERROR_WRITE_FAULT, kDosError + 29, failure::kDiskMediaError},
    {ERROR_SHARING_VIOLATION, kDosError + 32, failure::kPermissionDenied},
    {ERROR_LOCK_VIOLATION, kDosError + 33, failure::kPermissionDenied},
    {ERROR_HANDLE_DISK_FULL, kDosError + 39, failure::kDiskFull},
    {ERROR_DISK_FULL, kGeneralFailure, failure::kDiskFull},
    {ERROR_INVALID_NAME, kPathNotFound, failure::kPathOrFileAccess},
    {ERROR_BAD_PATHNAME, kPathNotFound, failure::kPathOrFileAccess},
    {ERROR_FILENAME_EXCED_RANGE, kPathNotFound, failure::kPathOrFileAccess},
    {ERROR_DIRECTORY, kPathNotFound, failure::kPathNotFound},
    {ERROR_CANT_RESOLVE_FILENAME, kPathNotFound, failure::kPathOrFileAccess},  // a link loop
};

const Win32Row* FindRow(uint32_t error) {
  for (const Win32Row& row : kRows)
    if (row.Error == error) return &row;
  return nullptr;
}

}  // namespace

int ECodeForWin32(uint32_t error) {
  if (const Win32Row* row = FindRow(error)) return row->ECode;
  if (error >= 1 && error <= kLastDosError) return kDosError + static_cast<int>(error);
  return kGeneralFailure;
}

int FailureForWin32(uint32_t error, bool on_directory) {
  // Windows refuses a directory as "access denied"; that is no permission
  // problem, and POSIX's EISDIR gives 75 too.
  if (on_directory && error == ERROR_ACCESS_DENIED) return failure::kPathOrFileAccess;
  if (const Win32Row* row = FindRow(error)) return row->Failure;
  return failure::kPathOrFileAccess;
}

std::string Win32Text(uint32_t error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
  if (text != nullptr) LocalFree(text);
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' ||
                            words.back() == L' ' || words.back() == L'.'))
    words.pop_back();
  if (words.empty()) return "Windows error " + std::to_string(error);
  return WideToUtf8(words);
}

std::string DescribeECode(int ecode) {
  struct Meaning {
    int ECode;
    const char* Text;
    uint32_t Error;  // the Win32 error that stands for it
  };
  static constexpr Meaning kMeanings[] = {
      {2, "drive not ready", ERROR_NOT_READY},
      {11, "read fault", ERROR_READ_FAULT},
      {kDosError + 2, "file not found", ERROR_FILE_NOT_FOUND},
      {kDosError + 3, "path not found", ERROR_PATH_NOT_FOUND},
      {kDosError + 4, "too many open files", ERROR_TOO_MANY_OPEN_FILES},
      {kDosError + 5, "access denied", ERROR_ACCESS_DENIED},
      {kDosError + 6, "invalid handle", ERROR_INVALID_HANDLE},
      {kDosError + 15, "invalid drive", ERROR_INVALID_DRIVE},
      {kDosError + 32, "sharing violation", ERROR_SHARING_VIOLATION},
      {kDosError + 33, "lock violation", ERROR_LOCK_VIOLATION},
      {kGeneralFailure, "general failure", 0},
  };
  for (const Meaning& meaning : kMeanings) {
    if (meaning.ECode != ecode) continue;
    std::string text = meaning.Text;
    if (meaning.Error != 0) text += " (" + Win32Text(meaning.Error) + ")";
    return text;
  }
  // Win32 keeps DOS's numbers: the system has words for the others too.
  if (ecode > kDosError && ecode <= kDosError + static_cast<int>(kLastDosError))
    return "DOS error " + std::to_string(ecode - kDosError) + " (" +
           Win32Text(static_cast<uint32_t>(ecode - kDosError)) + ")";
  return "DOS result " + std::to_string(ecode);
}

}  // namespace vacant
