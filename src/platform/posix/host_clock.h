// The POSIX host's pauses.
#pragma once

namespace vacant {

// Sleeps for that long, or until a signal arrives; nothing for 0 or less.
void SleepSeconds(double seconds);

}  // namespace vacant
