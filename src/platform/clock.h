// The clock, the command line and the environment of the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vacant {

// The DOS version this program reports on a host without DOS (300 or more
// selects the shared open mode).
constexpr int16_t kReportedDosVersion = 500;

class RunEnvironment {
 public:
  virtual ~RunEnvironment() = default;

  // Seconds since local midnight, finer than a clock tick.
  virtual double ClockSeconds() = 0;
  // Local date as mm-dd-yyyy.
  virtual std::string DateText() = 0;
  // The arguments after the program name, joined by single blanks.
  virtual std::string CommandLineText() = 0;
  virtual std::optional<std::string> EnvironmentValue(std::string_view name) = 0;
  // DOS's own on DOS, kReportedDosVersion on every other host.
  int16_t DosVersion() const { return dos_version_; }

 protected:
  int16_t dos_version_ = kReportedDosVersion;
};

}  // namespace vacant
