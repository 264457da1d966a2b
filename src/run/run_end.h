// How a run ends: its exit statuses, and the exception that carries one from
// the common exit up to RunVacant. (An interrupt is the machine's news, so
// RunInterrupted is the platform's, in platform/platform.h.)
#pragma once

#include <cstdint>
#include <string>

namespace vacant {

// Exit statuses of a run; an interrupted run ends with 128 + the signal.
namespace status {
constexpr int kComplete = 0;
constexpr int kIncomplete = 1;   // output written, not every selected file listed
constexpr int kNotLocated = 2;   // a data file could not be located
constexpr int kFileOrStore = 3;  // ECode screen, or a data file that is not valid
constexpr int kTrapped = 4;      // trapped run-time failure
constexpr int kBeforeTrap = 5;   // failure before the trap was armed
}  // namespace status

// Thrown by the common exit: unwinds every stage to RunVacant, which returns
// Status.
struct RunEnded {
  int Status;
};

// Thrown where a file or store routine of a stage that is given only its
// groups returns ECode > 0: the run sequence shows the ECode error screen
// for it. Reason, when not empty, becomes HostReason.
struct ECodeFailure {
  int16_t ECode;
  std::string Reason;
};

// Thrown where a stage that is given only its groups ends the run after its
// own line on the screen: the run sequence sets HostReason to Reason and
// goes to the common exit with Status.
struct StageEnded {
  int Status;
  std::string Reason;
};

}  // namespace vacant
