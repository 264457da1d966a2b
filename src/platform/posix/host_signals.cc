#include "platform/posix/host_signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/second_signal.h"
#include "platform/signal_flag.h"

namespace vacant {

namespace {

// Set up before the handlers can run, read only by them.
volatile sig_atomic_t g_pending_signal = 0;
volatile sig_atomic_t g_stop_requested = 0;
volatile sig_atomic_t g_continued = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_restore_modes = 0;
volatile sig_atomic_t g_reset_length = 0;
int g_keyboard_fd = -1;
int g_screen_fd = -1;
termios g_saved_modes{};
char g_unlink_path[4096] = {};
volatile sig_atomic_t g_unlink = 0;
char g_screen_reset[64];

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kEvents[] = {SIGTSTP, SIGCONT, SIGWINCH};
// SIGXFSZ too: a file-size limit then fails the write (EFBIG), and the run
// ends as on any failed write instead of dying without a word.
constexpr int kIgnored[] = {SIGPIPE, SIGTTOU, SIGXFSZ};
constexpr size_t kSignalCount = std::size(kInterrupts) + std::size(kEvents) + std::size(kIgnored);
int g_signals[kSignalCount];
struct sigaction g_previous_actions[kSignalCount];

// Platforms that have the handlers installed; the first saves the process's
// own, the last to finish puts them back.
int g_handler_users = 0;

void OnInterrupt(int signal_number) {
  if (g_pending_signal == 0) {
    g_pending_signal = signal_number;
    signal_flag::Raise();
    return;
  }
  // The run did not stop for the first one: end now.
  // Only a temporary file still there is the unfinished output: after the
  // rename the name is gone and the new file in place.
  const bool removed = g_unlink != 0 && unlink(g_unlink_path) == 0;
  if (g_restore_modes) tcsetattr(g_keyboard_fd, TCSANOW, &g_saved_modes);
  if (g_reset_length > 0) {
    ssize_t ignored = write(g_screen_fd, g_screen_reset, static_cast<size_t>(g_reset_length));
    (void)ignored;
  }
  // The line every status but 0 writes.
  char line[kSecondSignalLineBytes];
  const size_t length = SecondSignalLine(signal_number, removed, line);
  ssize_t ignored = write(STDERR_FILENO, line, length);
  (void)ignored;
  _exit(128 + signal_number);
}

void OnEvent(int signal_number) {
  if (signal_number == SIGTSTP) g_stop_requested = 1;
  if (signal_number == SIGCONT) g_continued = 1;
  if (signal_number == SIGWINCH) g_resized = 1;
  signal_flag::Raise();
}

bool Take(volatile sig_atomic_t& flag) {
  if (flag == 0) return false;
  flag = 0;
  return true;
}

}  // namespace

int PendingSignal() { return g_pending_signal; }
bool TakeStopRequest() { return Take(g_stop_requested); }
bool TakeContinued() { return Take(g_continued); }
bool TakeResized() { return Take(g_resized); }

void StopProcess() {
  struct sigaction own {};
  struct sigaction mine {};
  own.sa_handler = SIG_DFL;
  sigemptyset(&own.sa_mask);
  sigaction(SIGTSTP, &own, &mine);
  // Delivered before raise returns: the process stops here until SIGCONT.
  raise(SIGTSTP);
  sigaction(SIGTSTP, &mine, nullptr);
}

void SetSignalRestore(int keyboard_fd, const termios* saved_modes, int screen_fd,
                      const char* screen_reset) {
  g_restore_modes = 0;
  g_reset_length = 0;
  if (saved_modes != nullptr) {
    g_saved_modes = *saved_modes;
    g_keyboard_fd = keyboard_fd;
  }
  g_screen_fd = screen_fd;
  if (screen_reset != nullptr) {
    const size_t length = std::min(std::strlen(screen_reset), sizeof g_screen_reset);
    std::memcpy(g_screen_reset, screen_reset, length);
    g_reset_length = static_cast<sig_atomic_t>(length);
  }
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
  g_reset_length = 0;
}

void InstallSignalHandlers() {
  g_pending_signal = 0;
  g_stop_requested = 0;
  g_continued = 0;
  g_resized = 0;
  if (g_handler_users++ > 0) return;
  size_t k = 0;
  auto install = [&](int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    g_signals[k] = signal_number;
    sigaction(signal_number, nullptr, &g_previous_actions[k]);
    const bool keep_ignored =
        signal_number == SIGTSTP && g_previous_actions[k].sa_handler == SIG_IGN;
    if (!keep_ignored) sigaction(signal_number, &action, nullptr);
    ++k;
  };
  for (int signal_number : kInterrupts) install(signal_number, OnInterrupt);
  for (int signal_number : kEvents) install(signal_number, OnEvent);
  for (int signal_number : kIgnored) install(signal_number, SIG_IGN);
}

void RemoveSignalHandlers() {
  if (--g_handler_users > 0) return;
  for (size_t k = 0; k < kSignalCount; ++k)
    sigaction(g_signals[k], &g_previous_actions[k], nullptr);
}

}  // namespace vacant
