// Ctrl-C and Ctrl-Break on a Windows console. The handler (which Windows runs
// on a thread of its own) only records the event and wakes the waits; the
// platform's next service call throws RunInterrupted. A second one while the
// first is pending restores the console, deletes an output file not yet
// complete and ends the process at once.
#pragma once

#include <cstdint>

#include "platform/output_end.h"

namespace vacant {

// The signal number the run ends with for Ctrl-C and Ctrl-Break (SIGINT, so
// the status is 130 as on POSIX).
constexpr int kInterruptSignal = 2;

// The signal waiting to be acted on; 0 when none.
int PendingSignal();
// Whether the first event was Ctrl-Break rather than Ctrl-C.
bool InterruptWasBreak();

// What a second event must restore: the input console's mode (when saved)
// and the output console's colours (when drawn live). Handles are Win32
// handles; nullptr means nothing to restore there.
void SetSignalRestore(void* input, uint32_t input_mode, void* output, uint16_t attributes);
void ClearSignalRestore();
// What a second event does about the output before the process ends:
// deletes the file at path (nullptr: none; it must be open with delete
// shared, or closed), and ends its line with end's words on name
// (output_end.h; nullptr: no words), or with if_gone's when the file was no
// longer there. The texts are copied.
void SetSignalEnd(const wchar_t* path, OutputEnd end, OutputEnd if_gone, const char* name);

// Installs the handler, clearing any pending event; nested installs are
// counted and the last RemoveSignalHandlers takes it away.
void InstallSignalHandlers();
void RemoveSignalHandlers();

// Waits that long, or until an event arrives; nothing for 0 or less.
void InterruptibleSleep(double seconds);

}  // namespace vacant
