// The console and keyboard of the POSIX host: the screen model drawn on a
// terminal through TerminalPainter, keys read without echo.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/host_clock.h"
#include "platform/posix/host_platform.h"

namespace vacant {

void HostPlatform::MoveCursor(int row, int column) {
  CheckSignal();
  Platform::MoveCursor(row, column);
  dirty_ = true;
}

void HostPlatform::SetColours(int foreground, int background) {
  CheckSignal();
  Platform::SetColours(foreground, background);
}

void HostPlatform::ClearScreen() {
  CheckSignal();
  Platform::ClearScreen();
  dirty_ = true;
  if (!live_) return;
  // One erase instead of 2,000 blanks; what was not yet drawn is gone anyway.
  painter_.Erase(screen_.Foreground(), screen_.Background(), out_);
}

void HostPlatform::WriteText(std::string_view text) {
  CheckSignal();
  Platform::WriteText(text);
  dirty_ = true;
}

void HostPlatform::WriteLine(std::string_view text) {
  CheckSignal();
  Platform::WriteLine(text);
  dirty_ = true;
}

void HostPlatform::Redraw() {
  if (!live_ || !dirty_) return;
  painter_.Paint(screen_, out_);
  dirty_ = false;
}

void HostPlatform::Flush() {
  if (!live_ || finished_) return;
  Redraw();
  WriteAll(options_.OutputFd, out_);
  out_.clear();
}

void HostPlatform::WriteAll(int fd, std::string_view bytes) const {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd ready{fd, POLLOUT, 0};
        poll(&ready, 1, 100);
        continue;
      }
      return;  // the terminal is gone; there is no one left to tell
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

DisplayProbe HostPlatform::ProbeDisplay() {
  CheckSignal();
  DisplayProbe probe;
  probe.Mode = 3;
  probe.Columns = Screen::kColumns;
  probe.Rows = Screen::kRows;
  probe.VideoMemory = 256;
  const char* term = std::getenv("TERM");
  const bool monochrome =
      std::getenv("NO_COLOR") != nullptr || term == nullptr || std::string_view(term) == "dumb";
  probe.DisplayFlags = monochrome ? 0 : 0x81;
  return probe;
}

bool HostPlatform::PollKey() {
  CheckSignal();
  Flush();
  if (!keyboard_) return false;
  pollfd ready{options_.InputFd, POLLIN, 0};
  if (poll(&ready, 1, 0) <= 0 || !(ready.revents & POLLIN)) return false;
  // One key may come as several bytes (an escape sequence): take them all.
  char bytes[64];
  return read(options_.InputFd, bytes, sizeof bytes) > 0;
}

void HostPlatform::PlayTone(int /*hertz*/, int ticks) {
  CheckSignal();
  if (live_ && !finished_) {
    Redraw();  // the bell belongs after what was drawn before it
    out_ += '\a';
  }
  Flush();
  SleepSeconds(ticks / 18.2);
  CheckSignal();
}

}  // namespace vacant
