/*
 * Translates an errno into a DOS result code and a run-time failure number, using one constant
 * table whose rows carry both. The two lookups share a row search that first adjusts a missing
 * directory, so both numbers for one failure come from the same row. The reverse direction, from a
 * code back to the host's words, scans the same table from the top, so the order of rows matters
 * there.
 */
#include "platform/posix/host_errors.h"

#include <cerrno>
#include <cstring>

#include "platform/platform.h"

namespace vacant {

namespace {

// ECode is the DOS error that matches; device errors use DOS's critical-error
// codes.
constexpr HostErrorRow kRows[] = {
    {ENOENT, ecode::kFileNotFound, failure::kPathOrFileAccess},
    {ENOTDIR, ecode::kPathNotFound, failure::kPathNotFound},
    {ELOOP, ecode::kPathNotFound, failure::kPathOrFileAccess},
    {ENAMETOOLONG, ecode::kPathNotFound, failure::kPathOrFileAccess},
    {EMFILE, ecode::kTooManyOpenFiles, failure::kPathOrFileAccess},
    {ENFILE, ecode::kTooManyOpenFiles, failure::kPathOrFileAccess},
    {EACCES, ecode::kAccessDenied, failure::kPermissionDenied},
    {EPERM, ecode::kAccessDenied, failure::kPermissionDenied},
    {EISDIR, ecode::kAccessDenied, failure::kPathOrFileAccess},
    {EBADF, ecode::kInvalidHandle, failure::kPathOrFileAccess},
    {ENOMEM, ecode::kInsufficientMemory, failure::kOutOfMemory},
    {EROFS, ecode::kGeneralFailure, failure::kPermissionDenied},
    {ENXIO, ecode::kDriveNotReady, failure::kDriveNotReady},
    {ENODEV, ecode::kDriveNotReady, failure::kDriveNotReady},
#ifdef ENOMEDIUM
    {ENOMEDIUM, ecode::kDriveNotReady, failure::kDriveNotReady},
#endif
    {EIO, ecode::kReadFault, failure::kDiskMediaError},
    {ENOSPC, ecode::kGeneralFailure, failure::kDiskFull},
#ifdef EDQUOT
    {EDQUOT, ecode::kGeneralFailure, failure::kDiskFull},
#endif
};

const HostErrorRow* FindRow(int error_number, PathPart part) {
  // A missing directory on the way reads as "path not found", like ENOTDIR.
  if (error_number == ENOENT && part == PathPart::kDirectory) error_number = ENOTDIR;
  return FindHostRow(kRows, error_number);
}

}  // namespace

// ENOENT gives kFileNotFound for the last part of a path but kPathNotFound for a directory part,
// since FindRow swaps in ENOTDIR.
int ECodeForErrno(int error_number, PathPart part) {
  const HostErrorRow* row = FindRow(error_number, part);
  return row ? row->ECode : ecode::kGeneralFailure;
}

int FailureForErrno(int error_number, PathPart part) {
  const HostErrorRow* row = FindRow(error_number, part);
  return row ? row->Failure : failure::kPathOrFileAccess;
}

int ECodeForHost(HostError error, PathPart part) { return ECodeForErrno(error, part); }

std::string HostErrorWords(HostError error) { return std::strerror(error); }

// An empty string means the code is known but has no words of its own; nullopt means no errno
// stands for it.
std::optional<std::string> HostWordsFor(int code) {
  // The errno that stands for a code is the first row's that gives it, but
  // for these three.
  if (code == ecode::kPathNotFound) return std::strerror(ENOENT);
  if (code == ecode::kInvalidDrive) return std::strerror(ENODEV);
  // The first row with this code is EROFS, whose words would mislead: unknown errors get the code
  // too.
  if (code == ecode::kGeneralFailure) return std::string();
  // kAccessDenied, for example, reads as EACCES, which precedes EPERM and EISDIR.
  for (const HostErrorRow& row : kRows)
    if (row.ECode == code) return std::strerror(row.Error);
  return std::nullopt;
}

}  // namespace vacant
