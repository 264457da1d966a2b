// SIGINT, SIGTERM and SIGHUP on a POSIX host. The handler only records the
// signal; the platform's next service call throws RunInterrupted. A second
// signal while the first is pending restores the terminal and ends the
// process at once, with async-signal-safe calls only.
#pragma once

#include <termios.h>

namespace vacant {

// The signal waiting to be acted on; 0 when none.
int PendingSignal();

// What a second signal must restore: the keyboard's modes (when saved) and
// the screen's colours (when the screen is drawn live on screen_fd).
void SetSignalRestore(int keyboard_fd, const termios* saved_modes, int screen_fd,
                      bool reset_colours);
// Nothing left to restore.
void ClearSignalRestore();

// A file that a second signal removes before it ends the process (the
// output's temporary file); nullptr for none. The path is copied.
void SetSignalUnlink(const char* path);

// Installs the handlers, clearing any pending signal; nested installs are
// counted and the last RemoveSignalHandlers puts the process's own back.
void InstallSignalHandlers();
void RemoveSignalHandlers();

}  // namespace vacant
