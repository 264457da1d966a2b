// The console and keyboard of the POSIX host: the screen model drawn on a
// terminal through TerminalPainter, keys read without echo, and what job
// control and resizes ask of them.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/host_platform.h"
#include "platform/posix/host_signals.h"

namespace vacant {

namespace {

// The process group in the terminal's foreground is this process's own. A
// terminal that is not the controlling one has no foreground to be out of.
bool InForeground(int fd) {
  const pid_t group = tcgetpgrp(fd);
  return group < 0 || group == getpgrp();
}

}  // namespace

// Appends the escapes that bring the terminal up to the screen.
void HostConsole::Redraw(HostPlatform& host) {
  if (!host.live_ || !host.dirty_) return;
  const size_t before = host.out_.size();
  host.painter_.Paint(host.screen_, host.out_);
  if (host.out_.size() != before) host.below_frame_ = false;
  host.dirty_ = false;
}

void HostConsole::Flush(HostPlatform& host) {
  if (!host.live_ || host.finished_) return;
  HostConsole::Redraw(host);
  if (host.out_.empty()) return;
  host.WriteScreen(host.out_);
  host.out_.clear();
}

// Appends the terminal's own colours and the cursor's move below the drawn
// rows.
void HostConsole::MoveBelowFrame(HostPlatform& host) {
  host.painter_.LeaveBelow(host.terminal_rows_, host.out_);
  host.below_frame_ = true;
}

void HostPlatform::WriteScreen(std::string_view bytes) {
  if (screen_gone_) return;
  if (WriteAll(options_.OutputFd, bytes)) return;
  // Nobody can see the screen any more (a closed pipe, a terminal gone):
  // the run goes on without it.
  screen_gone_ = true;
  live_ = false;
  out_.clear();
  UpdateSignalRestore();
}

bool HostPlatform::WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd ready{fd, POLLOUT, 0};
        poll(&ready, 1, 100);
        continue;
      }
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

void HostPlatform::TakeKeyboard() {
  const int fd = options_.InputFd;
  // From the background the change would stop the process (or, with SIGTTOU
  // ignored, change the modes under the shell's feet).
  if (keyboard_ || !isatty(fd) || !InForeground(fd)) return;
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) return;
  saved_modes_ = modes;
  // Keys without Enter and without echo; ISIG stays, so Ctrl-C still signals.
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  keyboard_ = tcsetattr(fd, TCSANOW, &modes) == 0;
  UpdateSignalRestore();
}

void HostPlatform::ReleaseKeyboard() {
  if (!keyboard_) return;
  tcsetattr(options_.InputFd, TCSANOW, &saved_modes_);
  keyboard_ = false;
  UpdateSignalRestore();
}

void HostPlatform::UpdateLive(bool repaint) {
  const int fd = options_.OutputFd;
  winsize size{};
  int rows = 0;
  if (can_draw_ && !screen_gone_ && InForeground(fd) && ioctl(fd, TIOCGWINSZ, &size) == 0)
    rows = LiveRows(size.ws_row, size.ws_col);
  const bool was_live = live_;
  live_ = rows > 0;
  terminal_rows_ = size.ws_row;
  if (live_) {
    style_.Rows = rows;
    painter_.SetStyle(style_);
    if (repaint) {
      out_.clear();
      painter_.Repaint(screen_, out_);
      below_frame_ = false;
      dirty_ = false;
      HostConsole::Flush(*this);
    }
  } else if (was_live) {
    // What a too small terminal made of the frame is noise; the final
    // screen comes as text at the end.
    out_.clear();
    WriteScreen("\x1b[0m\x1b[H\x1b[2J");
  }
  UpdateSignalRestore();
}

void HostPlatform::UpdateSignalRestore() {
  std::string reset;
  if (live_) {
    TerminalPainter leaving = painter_;
    leaving.LeaveBelow(terminal_rows_, reset);
  }
  SetSignalRestore(options_.InputFd, keyboard_ ? &saved_modes_ : nullptr, options_.OutputFd,
                   live_ ? reset.c_str() : nullptr);
}

void HostPlatform::Suspend() {
  if (live_) LeaveFrame(/*unless_below=*/false);
  ReleaseKeyboard();
  StopProcess();
  // Continued: the terminal may have been used, resized or handed to another
  // process group meanwhile.
  TakeContinued();
  TakeResized();
  TakeKeyboard();
  UpdateLive(/*repaint=*/true);
}

bool HostConsole::TakeKey(HostPlatform& host) {
  pollfd ready{host.options_.InputFd, POLLIN, 0};
  if (poll(&ready, 1, 0) <= 0 || !(ready.revents & POLLIN)) return false;
  // One key may come as several bytes (an escape sequence): take them all.
  char bytes[64];
  return read(host.options_.InputFd, bytes, sizeof bytes) > 0;
}

void HostConsole::RingBell(HostPlatform& host) {
  HostConsole::Redraw(host);  // the bell belongs after what was drawn before it
  host.out_ += '\a';
  HostConsole::Flush(host);
}

// One erase instead of 2,000 blanks; what was not yet drawn is gone anyway.
void HostConsole::EraseLive(HostPlatform& host) {
  host.painter_.Erase(host.screen_.Foreground(), host.screen_.Background(), host.out_);
}

// A tone needs a sound device a terminal does not give: the bell sounds.
bool HostConsole::SoundTone(HostPlatform&, int, double) { return false; }

// Code page 437 in UTF-8, or as ASCII, as the locale has the screen.
std::string HostConsole::ForTerminal(HostPlatform& host, std::string_view line) {
  return DosTextForTerminal(line, !host.style_.Ascii);
}

void HostConsole::WriteToOutput(HostPlatform& host, std::string_view bytes) {
  HostPlatform::WriteAll(host.options_.OutputFd, bytes);
}

void HostConsole::WriteToError(HostPlatform& host, std::string_view bytes) {
  HostPlatform::WriteAll(host.options_.ErrorFd, bytes);
}

DosFileSystem& HostConsole::HostFiles(HostPlatform& host) { return host.files_; }

}  // namespace vacant
