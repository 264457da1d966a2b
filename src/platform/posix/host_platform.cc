#include "platform/posix/host_platform.h"

#include <sys/resource.h>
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

  // Comes before the keyboard is taken, so a signal arriving afterwards finds the handlers in
  // place.
  InstallSignalHandlers();
  TakeKeyboard();
  // Nothing is drawn yet: the run's first clear erases the terminal.
  UpdateLive(/*repaint=*/false);
}

// Called here because virtual calls from the base's destructor would no longer reach these
// overrides.
HostPlatform::~HostPlatform() { Finish(); }

void HostConsole::DumpScreen(HostPlatform& host) {
  // Written while SIGPIPE is still ignored: a closed pipe only fails it.
  if (!host.screen_gone_) host.WriteScreen(ScreenDump(host.screen_, host.style_.Ascii));
}

void HostConsole::ReleaseConsole(HostPlatform& host) {
  host.ReleaseKeyboard();
  ClearSignalRestore();
  RemoveSignalHandlers();
}

// Acts first on the job-control and resize signals that came.
int HostConsole::TakeSignal(HostPlatform& host) {
  if (!host.finished_) {
    if (TakeStopRequest()) host.Suspend();
    if (TakeContinued()) {
      host.TakeKeyboard();
      host.UpdateLive(/*repaint=*/true);
    }
    if (TakeResized()) host.UpdateLive(/*repaint=*/true);
  }
  return PendingSignal();
}

// NO_COLOR is set or TERM is unset or "dumb".
bool HostConsole::Monochrome(HostPlatform&) {
  const char* term = std::getenv("TERM");
  return std::getenv("NO_COLOR") != nullptr || term == nullptr || std::string_view(term) == "dumb";
}

std::string host_memory::LimitText() {
  struct Limit {
    int Resource;
    const char* Name;
  };
  for (const Limit& limit : {Limit{RLIMIT_AS, "ulimit -v"}, Limit{RLIMIT_DATA, "ulimit -d"}}) {
    rlimit value{};
    if (getrlimit(limit.Resource, &value) != 0 || value.rlim_cur == RLIM_INFINITY) continue;
    return std::string("the memory limit (") + limit.Name + ") is " +
           std::to_string(value.rlim_cur / 1024) + " KiB";
  }
  return "";
}

}  // namespace vacant
