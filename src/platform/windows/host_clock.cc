// The Windows host's clock: local time from the system.
#include <windows.h>

#include "platform/windows/host_platform.h"

namespace vacant {

LocalTime HostPlatform::ReadLocalTime() {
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

}  // namespace vacant
