// The DOS host's errors are DOS's own result codes (dos_errors.h); here the
// run-time failure number each gives the text file.
#pragma once

#include "platform/dos_errors.h"

namespace vacant {

// 70 for access denied and sharing, 71 for a drive not ready, 72 for other
// critical errors, 61 for a full disk, 76 for a missing path, else 75.
int FailureForResult(int result);

}  // namespace vacant
