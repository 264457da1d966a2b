#include "platform/posix/host_platform.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "platform/posix/host_signals.h"

namespace vacant {

HostPlatform::HostPlatform(int argc, char** argv, HostOptions options)
    : HostBase(argc, argv, options.FarPoolBytes), options_(options) {
  files_.SetCommandWords(command_words_);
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

void HostPlatform::DumpScreen() {
  // Written while SIGPIPE is still ignored: a closed pipe only fails it.
  if (!screen_gone_) WriteScreen(ScreenDump(screen_, style_.Ascii));
}

void HostPlatform::ReleaseConsole() {
  ReleaseKeyboard();
  ClearSignalRestore();
  RemoveSignalHandlers();
}

int HostPlatform::TakeSignal() {
  if (!finished_) {
    if (TakeStopRequest()) Suspend();
    if (TakeContinued()) {
      TakeKeyboard();
      UpdateLive(/*repaint=*/true);
    }
    if (TakeResized()) UpdateLive(/*repaint=*/true);
  }
  return PendingSignal();
}

std::optional<std::string> HostPlatform::LookUpEnvironment(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool HostPlatform::Monochrome() {
  const char* term = std::getenv("TERM");
  return std::getenv("NO_COLOR") != nullptr || term == nullptr || std::string_view(term) == "dumb";
}

}  // namespace vacant
