#include "platform/posix/host_errors.h"

#include <cerrno>

#include "platform/platform.h"

namespace vacant {

namespace {

constexpr int kDosError = 256;
constexpr int kGeneralFailure = kDosError + 31;

struct ErrnoRow {
  int Errno;
  int ECode;
  int Failure;
};

// ECode is 256 + the DOS error that matches; device errors use DOS's
// critical-error codes (2 drive not ready, 11 read fault).
constexpr ErrnoRow kRows[] = {
    {ENOENT, kDosError + 2, failure::kPathOrFileAccess},
    {ENOTDIR, kDosError + 3, failure::kPathNotFound},
    {ELOOP, kDosError + 3, failure::kPathOrFileAccess},
    {ENAMETOOLONG, kDosError + 3, failure::kPathOrFileAccess},
    {EMFILE, kDosError + 4, failure::kPathOrFileAccess},
    {ENFILE, kDosError + 4, failure::kPathOrFileAccess},
    {EACCES, kDosError + 5, failure::kPermissionDenied},
    {EPERM, kDosError + 5, failure::kPermissionDenied},
    {EISDIR, kDosError + 5, failure::kPathOrFileAccess},
    {EBADF, kDosError + 6, failure::kPathOrFileAccess},
    {EROFS, kGeneralFailure, failure::kPermissionDenied},
    {ENXIO, 2, failure::kDriveNotReady},
    {ENODEV, 2, failure::kDriveNotReady},
#ifdef ENOMEDIUM
    {ENOMEDIUM, 2, failure::kDriveNotReady},
#endif
    {EIO, 11, failure::kDiskMediaError},
    {ENOSPC, kGeneralFailure, failure::kDiskFull},
#ifdef EDQUOT
    {EDQUOT, kGeneralFailure, failure::kDiskFull},
#endif
};

const ErrnoRow* FindRow(int error_number, PathPart part) {
  // A missing directory on the way reads as "path not found", like ENOTDIR.
  if (error_number == ENOENT && part == PathPart::kDirectory) error_number = ENOTDIR;
  for (const ErrnoRow& row : kRows)
    if (row.Errno == error_number) return &row;
  return nullptr;
}

}  // namespace

int ECodeForErrno(int error_number, PathPart part) {
  const ErrnoRow* row = FindRow(error_number, part);
  return row ? row->ECode : kGeneralFailure;
}

int FailureForErrno(int error_number, PathPart part) {
  const ErrnoRow* row = FindRow(error_number, part);
  return row ? row->Failure : failure::kPathOrFileAccess;
}

}  // namespace vacant
