// VACANT: lists the files of a Wildcat 3.x board that have no description.
#include "driver/run_sequence.h"
#include "platform/host.h"

int main(int argc, char** argv) {
  vacant::HostPlatform host(argc, argv);
  const int exit_status = vacant::RunVacant(host);
  host.Finish();
  return exit_status;
}
