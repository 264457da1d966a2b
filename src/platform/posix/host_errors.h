// The one table that turns a host error (errno) into the numbers the program
// knows: the DOS result code of a file routine (dos_errors.h) and the
// run-time failure number of the text file and other services (61 disk full,
// 70 to 72 the device class, 75 and 76 for path and file access).
#pragma once

#include "platform/dos_errors.h"

namespace vacant {

// The DOS result of a failed host call; never 0. Unknown errors give 256 + 31
// (general failure).
int ECodeForErrno(int error_number, PathPart part = PathPart::kLast);

// The run-time failure number of a failed host call; unknown errors give 75.
int FailureForErrno(int error_number, PathPart part = PathPart::kLast);

}  // namespace vacant
