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

void HostPlatform::Redraw() {
  if (!live_ || !dirty_) return;
  const size_t before = out_.size();
  painter_.Paint(screen_, out_);
  if (out_.size() != before) below_frame_ = false;
  dirty_ = false;
}

void HostPlatform::Flush() {
  if (!live_ || finished_) return;
  Redraw();
  if (out_.empty()) return;
  WriteScreen(out_);
  out_.clear();
}

void HostPlatform::MoveBelowFrame() {
  painter_.LeaveBelow(terminal_rows_, out_);
  below_frame_ = true;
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
      Flush();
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

bool HostPlatform::TakeKey() {
  pollfd ready{options_.InputFd, POLLIN, 0};
  if (poll(&ready, 1, 0) <= 0 || !(ready.revents & POLLIN)) return false;
  // One key may come as several bytes (an escape sequence): take them all.
  char bytes[64];
  return read(options_.InputFd, bytes, sizeof bytes) > 0;
}

void HostPlatform::RingBell() {
  Redraw();  // the bell belongs after what was drawn before it
  out_ += '\a';
  Flush();
}

}  // namespace vacant
