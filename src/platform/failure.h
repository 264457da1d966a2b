// How a run-time service fails, and the numbers of those failures.
#pragma once

#include <string>

namespace vacant {

// A run-time service failed. Number keeps the classes of the error screens:
// 1 to 69 ordinary failures, 70 to 72 device failures, 73 and up the rest.
struct RuntimeFailure {
  int Number;
  std::string Detail;
};

// The one line on standard error for a failure before the trap is armed.
inline std::string UntrappedFailureLine(const RuntimeFailure& failure) {
  return "vacant: " + (failure.Detail.empty() ? std::string("run-time failure") : failure.Detail) +
         " (failure " + std::to_string(failure.Number) + ")\n";
}

// Thrown when SIGINT, SIGTERM or SIGHUP arrived; main exits 128 + Signal.
struct RunInterrupted {
  int Signal;
};

// Failure numbers for the host's errors; host_errors.cc maps errno onto them.
namespace failure {
constexpr int kOutOfMemory = 7;
constexpr int kInternalError = 51;  // the run's own: an exception no stage means to throw
constexpr int kDiskFull = 61;
constexpr int kPermissionDenied = 70;
constexpr int kDriveNotReady = 71;
constexpr int kDiskMediaError = 72;
constexpr int kPathOrFileAccess = 75;
constexpr int kPathNotFound = 76;
}  // namespace failure

}  // namespace vacant
