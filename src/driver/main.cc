// VACANT: lists the files of a Wildcat 3.x board that have no description.
#include <string>

#include "driver/run_sequence.h"
#include "platform/host.h"

int main(int argc, char** argv) {
  try {
    vacant::HostPlatform host(argc, argv);
    std::string error_line;
    const int exit_status = vacant::RunVacant(host, error_line);
    // The screen first (restored, or dumped when not drawn live), then the line.
    host.Finish();
    if (!error_line.empty()) host.WriteErrorLine(error_line);
    return exit_status;
  } catch (...) {
    // Only the host's own set-up can fail here, before any screen.
    return vacant::status::kBeforeTrap;
  }
}
