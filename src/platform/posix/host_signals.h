// The signals of a POSIX host. SIGINT, SIGTERM, SIGHUP and SIGQUIT are only
// recorded; the platform's next service call throws RunInterrupted. A second
// one while the first is pending restores the terminal and ends the process
// at once, with async-signal-safe calls only. SIGTSTP, SIGCONT and SIGWINCH
// are recorded for the console to act on at its next call; SIGPIPE and
// SIGTTOU are ignored, so a closed pipe is an error of the write and a run in
// the background never stops itself by writing to the terminal.
#pragma once

#include <termios.h>

#include "platform/output_end.h"

namespace vacant {

// The interrupting signal waiting to be acted on; 0 when none.
int PendingSignal();
// Whether SIGTSTP, SIGCONT or SIGWINCH arrived since the last call; each call
// takes its event.
bool TakeStopRequest();
bool TakeContinued();
bool TakeResized();
// Stops the process as SIGTSTP's own action does; returns once it is
// continued (at once when the process group is orphaned and may not stop).
void StopProcess();

// What a second signal must restore: the keyboard's modes (when saved) and
// the screen (screen_reset written to screen_fd, when not nullptr; at most
// 63 bytes).
void SetSignalRestore(int keyboard_fd, const termios* saved_modes, int screen_fd,
                      const char* screen_reset);
// Nothing left to restore.
void ClearSignalRestore();

// What a second signal does about the output before it ends the process:
// removes the entry temporary of the folder descriptor (nullptr: none), and
// ends its line with end's words on name (output_end.h; nullptr: no words),
// or with if_gone's when the entry was no longer there. The texts are copied.
void SetSignalEnd(int folder_fd, const char* temporary, OutputEnd end, OutputEnd if_gone,
                  const char* name);

// Installs the handlers, clearing any pending signal and event; nested
// installs are counted and the last RemoveSignalHandlers puts the process's
// own back, but for SIGXFSZ, which stays ignored so that every later write
// past a file-size limit fails instead of ending the process. A SIGTSTP the
// process was started ignoring stays ignored.
void InstallSignalHandlers();
void RemoveSignalHandlers();

}  // namespace vacant
