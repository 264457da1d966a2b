#include "platform/windows/host_errors.h"

#include <windows.h>

#include "platform/platform.h"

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

}  // namespace vacant
