// The error screens and the common exit. None of them returns: each ends
// in the common exit, which releases what the run holds and ends it.
#pragma once

#include <cstdint>

#include "run/run_state.h"

namespace vacant {

// Rows 20 to 23: FailureMessage, the traceback for failures 1 to 69, the
// device texts for 70 to 72; then the 15-second wait. failure_number 0 is
// a data file that could not be located.
[[noreturn]] void FullErrorScreen(RunState& s, int failure_number);
// For saved failure numbers above 69.
[[noreturn]] void DeviceErrorScreen(RunState& s);
// "ECode error: n, Element: e" on row 22 and an immediate end. HostReason,
// when the caller has not said more, names the ECode and the stage.
[[noreturn]] void ECodeErrorScreen(RunState& s, int16_t ECode);
// Closes the output file (discarding one that is not complete), releases the
// store, closes the database and ends the run with exit_status (RunEnded).
[[noreturn]] void CommonExit(RunState& s, int exit_status);

// Closes ALLFILES.DAT and FILEAREA.DAT where open, ignoring the outcome.
void CloseDataHandles(Platform& host, DataFilesState& s);

// A whole number as text: one blank before it, or a minus sign in its place.
std::string NumberText(int32_t value);

}  // namespace vacant
