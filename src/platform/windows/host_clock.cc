// The Windows host's clock: local time from the system, waits that Ctrl-C ends.
#include <windows.h>

#include <cstdio>

#include "platform/windows/host_platform.h"
#include "platform/windows/host_signals.h"

namespace vacant {

double HostPlatform::ClockSeconds() {
  CheckSignal();
  Flush();
  // Sleeping to the next hundredth keeps a polling loop from spinning a core.
  SYSTEMTIME now{};
  GetLocalTime(&now);
  InterruptibleSleep((10 - now.wMilliseconds % 10) / 1000.0);
  CheckSignal();
  GetLocalTime(&now);
  return now.wHour * 3600.0 + now.wMinute * 60.0 + now.wSecond + now.wMilliseconds / 1000.0;
}

std::string HostPlatform::DateText() {
  CheckSignal();
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.wMonth, now.wDay, now.wYear);
  return text;
}

}  // namespace vacant
