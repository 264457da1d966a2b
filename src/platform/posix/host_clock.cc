// The POSIX host's clock and environment: local time from the realtime
// clock, pauses that a signal ends, the process's environment.
#include <time.h>

#include <cstdlib>

#include "platform/posix/host_platform.h"

namespace vacant {

void host_clock::Pause(double seconds) {
  if (seconds <= 0) return;
  timespec wait{};
  wait.tv_sec = static_cast<time_t>(seconds);
  wait.tv_nsec = static_cast<long>((seconds - static_cast<double>(wait.tv_sec)) * 1e9);
  // An interrupting signal ends the pause; the caller then throws.
  nanosleep(&wait, nullptr);
}

LocalTime host_clock::ReadLocalTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                   local.tm_min,         local.tm_sec,     now.tv_nsec};
}

std::optional<std::string> host_clock::LookUpEnvironment(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace vacant
