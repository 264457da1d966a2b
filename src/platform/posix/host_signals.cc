#include "platform/posix/host_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "platform/host_base.h"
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
int g_folder_fd = -1;
char g_unlink_entry[4096] = {};
volatile sig_atomic_t g_unlink = 0;
char g_end_name[4096] = {};
volatile sig_atomic_t g_has_end = 0;
volatile sig_atomic_t g_end = 0;
volatile sig_atomic_t g_end_if_gone = 0;
char g_screen_reset[64];

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kEvents[] = {SIGTSTP, SIGCONT, SIGWINCH};
// SIGXFSZ too: a file-size limit then fails the write (EFBIG), and the run
// ends as on any failed write instead of dying without a word.
constexpr int kIgnored[] = {SIGPIPE, SIGTTOU, SIGXFSZ};
constexpr size_t kSignalCount = std::size(kInterrupts) + std::size(kEvents) + std::size(kIgnored);
int g_signals[kSignalCount];
struct sigaction g_previous_actions[kSignalCount];

sigset_t InterruptSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kInterrupts) sigaddset(&set, signal_number);
  return set;
}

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
  OutputEnd end = static_cast<OutputEnd>(g_end);
  if (g_unlink != 0 && unlinkat(g_folder_fd, g_unlink_entry, 0) != 0 && errno == ENOENT)
    end = static_cast<OutputEnd>(g_end_if_gone);
  if (g_restore_modes) tcsetattr(g_keyboard_fd, TCSANOW, &g_saved_modes);
  if (g_reset_length > 0) {
    ssize_t ignored = write(g_screen_fd, g_screen_reset, static_cast<size_t>(g_reset_length));
    (void)ignored;
  }
  // The line every status but 0 writes.
  char line[kSecondSignalLineBytes];
  const size_t length =
      SecondSignalLine(signal_number, end, g_has_end != 0 ? g_end_name : nullptr, line);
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

void SetSignalEnd(int folder_fd, const char* temporary, OutputEnd end, OutputEnd if_gone,
                  const char* name) {
  // Each text is whole before its flag says it may be read.
  g_unlink = 0;
  g_has_end = 0;
  g_end = static_cast<sig_atomic_t>(end);
  g_end_if_gone = static_cast<sig_atomic_t>(if_gone);
  if (name != nullptr && std::strlen(name) < sizeof g_end_name) {
    std::strcpy(g_end_name, name);
    g_has_end = 1;
  }
  if (temporary == nullptr || std::strlen(temporary) >= sizeof g_unlink_entry) return;
  g_folder_fd = folder_fd;
  std::strcpy(g_unlink_entry, temporary);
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
  // An interrupt is not restarted: a write that waits (a FIFO whose reader
  // stopped reading) ends with EINTR, and the run with the signal.
  auto install = [&](int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = handler == OnInterrupt ? 0 : SA_RESTART;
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
  // A platform before this one in the process left them blocked.
  const sigset_t interrupts = InterruptSet();
  pthread_sigmask(SIG_UNBLOCK, &interrupts, nullptr);
}

void RemoveSignalHandlers() {
  if (--g_handler_users > 0) return;
  // The run has ended: an interrupt from now on changes nothing, and one
  // that met a handler already put back would kill the process without its
  // line and with another status. It waits, blocked, and goes with the
  // process; a later platform in the same process unblocks it.
  const sigset_t interrupts = InterruptSet();
  pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
  // SIGXFSZ stays ignored to the very end: the line on standard error comes
  // after this, and a file-size limit must fail that write too, not kill.
  for (size_t k = 0; k < kSignalCount; ++k)
    if (g_signals[k] != SIGXFSZ) sigaction(g_signals[k], &g_previous_actions[k], nullptr);
}

// A signal is named by its number.
std::string host_signal::InterruptWords(int signal_number) {
  (void)signal_number;
  return "";
}

}  // namespace vacant
