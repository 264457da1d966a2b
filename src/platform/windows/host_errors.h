// The one table that turns a Win32 error (GetLastError) into the numbers the
// program knows: the DOS result code of a file routine (dos_errors.h) and the
// run-time failure number of the text file and other services. Win32 keeps
// DOS's error numbers, so most of it is the identity.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos_errors.h"

namespace vacant {

// The DOS result of a failed Win32 call; never 0. Errors 1 to 88 are DOS's
// own (256 + n); device errors are critical-error codes (2 drive not ready,
// 11 read fault); unknown ones give 256 + 31 (general failure).
int ECodeForWin32(uint32_t error);

// The run-time failure number of a failed Win32 call; unknown errors give 75.
// on_directory: the call met a directory where it wanted a file.
int FailureForWin32(uint32_t error, bool on_directory = false);

// The system's own words for a Win32 error, in UTF-8, without the final full
// stop and line end: "The system cannot find the file specified".
std::string Win32Text(uint32_t error);

}  // namespace vacant
