// The POSIX host's clock: local time from the realtime clock, pauses that a
// signal ends.
#include <time.h>

#include "platform/posix/host_platform.h"

namespace vacant {

void HostPlatform::Pause(double seconds) {
  if (seconds <= 0) return;
  timespec wait{};
  wait.tv_sec = static_cast<time_t>(seconds);
  wait.tv_nsec = static_cast<long>((seconds - static_cast<double>(wait.tv_sec)) * 1e9);
  // An interrupting signal ends the pause; the caller then throws.
  nanosleep(&wait, nullptr);
}

LocalTime HostPlatform::ReadLocalTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                   local.tm_min,         local.tm_sec,     now.tv_nsec};
}

}  // namespace vacant
