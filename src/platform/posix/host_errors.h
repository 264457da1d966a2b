// The one table that turns a host error (errno) into the numbers the program
// knows: the DOS result code of a file routine (ECode: 256 + DOS error, or a
// DOS critical-error code below 256) and the run-time failure number of the
// text file and other services (61 disk full, 70 to 72 the device class, 75
// and 76 for path and file access).
#pragma once

#include <string>

namespace vacant {

// Where in a path an error arose. A missing directory on the way is "path
// not found"; only a missing last component is "file not found".
enum class PathPart { kLast, kDirectory };

// The DOS result of a failed host call; never 0. Unknown errors give 256 + 31
// (general failure).
int ECodeForErrno(int error_number, PathPart part = PathPart::kLast);

// What a DOS result code means, with the host's words for the error that
// gives it: "access denied (Permission denied)".
std::string DescribeECode(int ecode);

// The run-time failure number of a failed host call; unknown errors give 75.
int FailureForErrno(int error_number, PathPart part = PathPart::kLast);

}  // namespace vacant
