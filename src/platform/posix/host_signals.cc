#include "platform/posix/host_signals.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <iterator>

namespace vacant {

namespace {

// Set up before the handlers can run, read only by them.
volatile sig_atomic_t g_pending_signal = 0;
volatile sig_atomic_t g_restore_modes = 0;
volatile sig_atomic_t g_reset_colours = 0;
int g_keyboard_fd = -1;
int g_screen_fd = -1;
termios g_saved_modes{};
char g_unlink_path[4096] = {};
volatile sig_atomic_t g_unlink = 0;

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous_actions[std::size(kHandledSignals)];

// Platforms that have the handlers installed; the first saves the process's
// own, the last to finish puts them back.
int g_handler_users = 0;

void OnSignal(int signal_number) {
  if (g_pending_signal == 0) {
    g_pending_signal = signal_number;
    return;
  }
  // The run did not stop for the first one: end now.
  if (g_unlink) unlink(g_unlink_path);
  if (g_restore_modes) tcsetattr(g_keyboard_fd, TCSANOW, &g_saved_modes);
  if (g_reset_colours) {
    ssize_t ignored = write(g_screen_fd, "\x1b[0m", 4);
    (void)ignored;
  }
  _exit(128 + signal_number);
}

}  // namespace

int PendingSignal() { return g_pending_signal; }

void SetSignalRestore(int keyboard_fd, const termios* saved_modes, int screen_fd,
                      bool reset_colours) {
  g_restore_modes = 0;
  if (saved_modes != nullptr) {
    g_saved_modes = *saved_modes;
    g_keyboard_fd = keyboard_fd;
  }
  g_screen_fd = screen_fd;
  g_reset_colours = reset_colours;
  g_restore_modes = saved_modes != nullptr;
}

void SetSignalUnlink(const char* path) {
  g_unlink = 0;
  if (path == nullptr || std::strlen(path) >= sizeof g_unlink_path) return;
  std::strcpy(g_unlink_path, path);
  g_unlink = 1;
}

void ClearSignalRestore() {
  g_restore_modes = 0;
  g_reset_colours = 0;
}

void InstallSignalHandlers() {
  g_pending_signal = 0;
  if (g_handler_users++ > 0) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kHandledSignals); ++i)
    sigaction(kHandledSignals[i], &action, &g_previous_actions[i]);
}

void RemoveSignalHandlers() {
  if (--g_handler_users > 0) return;
  for (size_t i = 0; i < std::size(kHandledSignals); ++i)
    sigaction(kHandledSignals[i], &g_previous_actions[i], nullptr);
}

}  // namespace vacant
