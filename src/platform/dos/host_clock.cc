// DOS's clock and environment: the date and time of day from DOS, pauses on
// the BIOS tick, the variables of the program's environment block.
#include "platform/dos/host_calls.h"
#include "platform/dos/host_platform.h"

namespace vacant {

using dos_call::Low;

void host_clock::Pause(double seconds) {
  if (seconds <= 0) return;
  const uint32_t ticks = static_cast<uint32_t>(seconds * 18.2) + 1;
  const uint32_t start = dos_call::BiosTicks();
  // The count starts again at midnight.
  while (dos_call::BiosTicks() - start < ticks && dos_call::BiosTicks() >= start) {
  }
}

LocalTime host_clock::ReadLocalTime() {
  dos::Registers date;
  date.Eax = 0x2A00;
  dos_call::Call21(date);
  dos::Registers time;
  time.Eax = 0x2C00;
  dos_call::Call21(time);
  LocalTime now;
  now.Year = static_cast<int>(date.Ecx & 0xFFFF);
  now.Month = static_cast<int>(date.Edx >> 8 & 0xFF);
  now.Day = static_cast<int>(date.Edx & 0xFF);
  now.Hour = static_cast<int>(time.Ecx >> 8 & 0xFF);
  now.Minute = static_cast<int>(time.Ecx & 0xFF);
  now.Second = static_cast<int>(time.Edx >> 8 & 0xFF);
  now.Nanoseconds = static_cast<int64_t>(time.Edx & 0xFF) * 10'000'000;
  return now;
}

// The block at the segment in PSP:2Ch: NAME=value strings, an empty one last.
std::optional<std::string> host_clock::LookUpEnvironment(std::string_view name) {
  const uintptr_t psp = static_cast<uintptr_t>(dos::gLoader->PspSegment) * 16;
  const uint16_t segment = *Low<uint16_t>(psp + 0x2C);
  if (segment == 0) return std::nullopt;
  const volatile char* at = Low<char>(static_cast<uintptr_t>(segment) * 16);
  // A block is at most 32 KiB.
  for (size_t k = 0; k < 32768 && at[k] != 0;) {
    std::string entry;
    while (k < 32768 && at[k] != 0) entry.push_back(at[k++]);
    ++k;
    if (entry.size() > name.size() && entry[name.size()] == '=' &&
        std::string_view(entry).substr(0, name.size()) == name)
      return entry.substr(name.size() + 1);
  }
  return std::nullopt;
}

}  // namespace vacant
