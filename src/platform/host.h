// The host's implementation of the platform, for the operating system built for.
#pragma once

#ifdef _WIN32
#include "platform/windows/host_platform.h"
#elif defined(VACANT_DOS)
#include "platform/dos/host_platform.h"
#else
#include "platform/posix/host_platform.h"
#endif
