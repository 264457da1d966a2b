#include "platform/posix/host_platform.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string_view>

#include "platform/posix/host_signals.h"

namespace vacant {

HostPlatform::HostPlatform(int argc, char** argv, HostOptions options)
    : options_(options), pool_(options.FarPoolBytes) {
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line_ += ' ';
    command_line_ += argv[i];
  }
  // Without cursor control (no TERM, or "dumb") the screen is only dumped.
  const char* term = std::getenv("TERM");
  can_draw_ = isatty(options_.OutputFd) && term != nullptr && *term != '\0' &&
              std::string_view(term) != "dumb";
  style_.Ascii = !LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  style_.Monochrome = std::getenv("NO_COLOR") != nullptr;

  InstallSignalHandlers();
  TakeKeyboard();
  // Nothing is drawn yet: the run's first clear erases the terminal.
  UpdateLive(/*repaint=*/false);
}

HostPlatform::~HostPlatform() { Finish(); }

void HostPlatform::Finish() {
  if (finished_) return;
  if (live_ && !information_only_) {
    Redraw();
    // Also after an interrupted run, which skipped the common exit: the
    // shell's prompt goes below the frame, not into it.
    if (!below_frame_) MoveBelowFrame();
    WriteScreen(out_);
    out_.clear();
  } else if (!screen_gone_ && !information_only_) {
    // Written while SIGPIPE is still ignored: a closed pipe only fails it.
    WriteScreen(ScreenDump(screen_, style_.Ascii));
  }
  ReleaseKeyboard();
  ClearSignalRestore();
  RemoveSignalHandlers();
  finished_ = true;
}

void HostPlatform::CheckSignal() {
  if (!finished_) {
    if (TakeStopRequest()) Suspend();
    if (TakeContinued()) {
      TakeKeyboard();
      UpdateLive(/*repaint=*/true);
    }
    if (TakeResized()) UpdateLive(/*repaint=*/true);
  }
  if (const int signal_number = PendingSignal(); signal_number != 0)
    throw RunInterrupted{signal_number};
}

std::string HostPlatform::CommandLineText() {
  CheckSignal();
  return command_line_;
}

std::optional<std::string> HostPlatform::EnvironmentValue(std::string_view name) {
  CheckSignal();
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

int32_t HostPlatform::ResizeFarPool(int32_t delta_bytes) {
  CheckSignal();
  return pool_.Resize(delta_bytes);
}

uint8_t* HostPlatform::AllocateParagraphs(uint32_t paragraphs, uint32_t& largest) {
  CheckSignal();
  return pool_.Allocate(paragraphs, largest);
}

bool HostPlatform::FreeParagraphs(uint8_t* block) {
  // No signal check: the store's destructor releases through here, and a
  // throw out of it after an interrupted run would abort the program.
  return pool_.Free(block);
}

DosFileSystem& HostPlatform::Files() {
  CheckSignal();
  // A file operation may block: what the screen says is shown first.
  Flush();
  return files_;
}

void HostPlatform::ReportUntrappedFailure(const RuntimeFailure& failure) {
  if (live_ && !finished_) {
    // Put the line below the screen, not into it.
    Redraw();
    MoveBelowFrame();
    WriteScreen(out_);
    out_.clear();
  }
  WriteAll(options_.ErrorFd, UntrappedFailureLine(failure));
}

}  // namespace vacant

namespace vacant {

void HostPlatform::WriteErrorLine(std::string_view line) {
  WriteAll(options_.ErrorFd, std::string(line) + "\n");
}

void HostPlatform::WriteInformation(std::string_view text) {
  information_only_ = true;
  WriteAll(options_.OutputFd, text);
}

}  // namespace vacant
