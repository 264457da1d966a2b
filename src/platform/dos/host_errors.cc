#include "platform/dos/host_errors.h"

#include "platform/failure.h"

namespace vacant {

int FailureForResult(int result) {
  switch (result) {
    case ecode::kAccessDenied:
    case ecode::kSharingViolation:
    case ecode::kLockViolation:
    case ecode::kWriteProtect:
      return failure::kPermissionDenied;
    case ecode::kDriveNotReady:
      return failure::kDriveNotReady;
    case ecode::kHandleDiskFull:
      return failure::kDiskFull;
    case ecode::kPathNotFound:
      return failure::kPathNotFound;
    case ecode::kInsufficientMemory:
      return failure::kOutOfMemory;
    default:
      // Below 256 a critical error of the device itself.
      return result < ecode::kDosError ? failure::kDiskMediaError : failure::kPathOrFileAccess;
  }
}

// DOS's codes are the host's: the words of dos_errors.cc are all there is.
std::optional<std::string> HostWordsFor(int code) {
  (void)code;
  return std::string();
}

int ECodeForHost(HostError error, PathPart part) {
  if (error == ecode::kFileNotFound && part == PathPart::kDirectory) return ecode::kPathNotFound;
  return error != 0 ? error : ecode::kGeneralFailure;
}

std::string HostErrorWords(HostError error) { return DescribeECode(error); }

}  // namespace vacant
