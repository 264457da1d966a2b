// vacant_no_wait: VACANT as built, with a clock that moves on by 0.2 s at
// each reading instead of waiting for the host's, so the one-second pause
// after sorting costs nothing. The benchmark times this one when the program
// itself still pauses with no reader at the screen.
#include "driver/run_sequence.h"
#include "platform/host.h"

namespace {

class NoWaitPlatform : public vacant::HostPlatform {
 public:
  using HostPlatform::HostPlatform;
  double ClockSeconds() override { return clock_ += 0.2; }

 private:
  double clock_ = 36000.0;
};

}  // namespace

int main(int argc, char** argv) {
  NoWaitPlatform host(argc, argv);
  const int exit_status = vacant::RunVacant(host);
  host.Finish();
  return exit_status;
}
