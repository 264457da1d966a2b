// The Windows host's clock and environment: local time from the system,
// pauses that Ctrl-C ends, the process's environment.
#include <windows.h>

#include "platform/windows/host_platform.h"
#include "platform/windows/host_signals.h"
#include "platform/windows/host_text.h"

namespace vacant {

LocalTime host_clock::ReadLocalTime() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return LocalTime{now.wYear,
                   now.wMonth,
                   now.wDay,
                   now.wHour,
                   now.wMinute,
                   now.wSecond,
                   now.wMilliseconds * int64_t{1'000'000}};
}

void host_clock::Pause(double seconds) { InterruptibleSleep(seconds); }

// The value as code page 437 bytes.
std::optional<std::string> host_clock::LookUpEnvironment(std::string_view name) {
  const std::optional<std::wstring> value = EnvironmentWide(name);
  if (!value) return std::nullopt;
  return WideToDos(*value);
}

}  // namespace vacant
