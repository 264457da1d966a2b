#include "platform/posix/host_errors.h"

#include <cerrno>
#include <cstring>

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

namespace vacant {

std::string DescribeECode(int ecode) {
  struct Meaning {
    int ECode;
    const char* Text;
    int Errno;  // the host error that stands for it
  };
  static constexpr Meaning kMeanings[] = {
      {2, "drive not ready", ENXIO},
      {11, "read fault", EIO},
      {kDosError + 2, "file not found", ENOENT},
      {kDosError + 3, "path not found", ENOENT},
      {kDosError + 4, "too many open files", EMFILE},
      {kDosError + 5, "access denied", EACCES},
      {kDosError + 6, "invalid handle", EBADF},
      {kDosError + 15, "invalid drive", ENODEV},
      {kGeneralFailure, "general failure", 0},
  };
  for (const Meaning& meaning : kMeanings) {
    if (meaning.ECode != ecode) continue;
    std::string text = meaning.Text;
    if (meaning.Errno != 0) text += std::string(" (") + std::strerror(meaning.Errno) + ")";
    return text;
  }
  return "DOS result " + std::to_string(ecode);
}

}  // namespace vacant
