#include "platform/posix/host_clock.h"

#include <time.h>

#include <cstdio>

#include "platform/posix/host_platform.h"

namespace vacant {

void SleepSeconds(double seconds) {
  if (seconds <= 0) return;
  timespec wait{};
  wait.tv_sec = static_cast<time_t>(seconds);
  wait.tv_nsec = static_cast<long>((seconds - static_cast<double>(wait.tv_sec)) * 1e9);
  // An interrupting signal ends the pause; the caller then throws.
  nanosleep(&wait, nullptr);
}

double HostPlatform::ClockSeconds() {
  CheckSignal();
  Flush();
  // Sleeping to the next hundredth keeps a polling loop from spinning a core.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  constexpr long kHundredthNs = 10'000'000;
  SleepSeconds(static_cast<double>(kHundredthNs - now.tv_nsec % kHundredthNs) / 1e9);
  CheckSignal();
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         static_cast<double>(now.tv_nsec) / 1e9;
}

std::string HostPlatform::DateText() {
  CheckSignal();
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  return text;
}

}  // namespace vacant
