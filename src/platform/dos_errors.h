// The result codes of the DOS file calls, written once: 0 success, 1 to 255 a
// DOS critical-error code, 256 + n DOS error n. Each host turns its own error
// numbers into these (host_errors.h in its folder); the words that describe a
// code are here, with the host's own words for the error behind it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vacant {

namespace ecode {
// 256 + n is DOS error n.
constexpr int kDosError = 256;
constexpr int DosError(int n) { return kDosError + n; }

constexpr int kInvalidFunction = DosError(1);
constexpr int kFileNotFound = DosError(2);
constexpr int kPathNotFound = DosError(3);
constexpr int kTooManyOpenFiles = DosError(4);
constexpr int kAccessDenied = DosError(5);
constexpr int kInvalidHandle = DosError(6);
constexpr int kInsufficientMemory = DosError(8);
constexpr int kInvalidDrive = DosError(15);
constexpr int kWriteProtect = DosError(19);
constexpr int kWriteFault = DosError(29);
constexpr int kGeneralFailure = DosError(31);
constexpr int kSharingViolation = DosError(32);
constexpr int kLockViolation = DosError(33);
constexpr int kHandleDiskFull = DosError(39);

// DOS's critical-error codes, for a device that fails.
constexpr int kWriteProtected = 0;
constexpr int kDriveNotReady = 2;
constexpr int kReadFault = 11;
}  // namespace ecode

// Where in a path an error arose. A missing directory on the way is "path
// not found"; only a missing last component is "file not found".
enum class PathPart { kLast, kDirectory };

// The host's own number for an error, as its system calls give it.
#ifdef _WIN32
using HostError = uint32_t;  // GetLastError
#else
using HostError = int;  // errno
#endif

// A row of a host's error table: what one of its errors is to the program.
struct HostErrorRow {
  HostError Error;
  int ECode;    // the DOS result of a file routine
  int Failure;  // the run-time failure number (failure:: in platform.h)
};
// The row of error in a host's table; nullptr when it has none.
const HostErrorRow* FindHostRow(std::span<const HostErrorRow> rows, HostError error);

// What a DOS result code means, with the host's words for the error that
// gives it: "access denied (Permission denied)"; "DOS result n" for a code
// the host never gives.
std::string DescribeECode(int code);

// Each host's part, in its host_errors.cc.

// The host's words for the error behind a code it gives ("" when no error of
// its stands for it); nothing for a code it never gives.
std::optional<std::string> HostWordsFor(int code);
// The DOS result of a failed host call; never 0.
int ECodeForHost(HostError error, PathPart part);
// The host's own words for one of its errors.
std::string HostErrorWords(HostError error);

}  // namespace vacant
