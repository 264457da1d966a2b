// The run: start-up, locating the data files, options, the scan, the sort,
// the output file and the common exit, in that fixed order.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"
#include "run/run_state.h"

namespace vacant {

// Runs the program once on the platform and returns its exit status. A
// command line of exactly --help, -h or /? (any case) writes the usage
// instead, --version or -V the version line; either shows no screen and
// touches no file; --drives writes the drive map (DosFileSystem::DriveMapText)
// for the MAKEWILD.DAT a run would find, and no screen. Nothing thrown leaves it. error_line gets
// the line for standard error ("vacant: ..."), "" for status 0 and for a failure the platform
// reported before the trap was armed.
int RunVacant(Platform& host, std::string& error_line);
// The same, writing error_line through the platform at once.
int RunVacant(Platform& host);

// The stages from start-up to the common exit; ends by throwing RunEnded.
[[noreturn]] void RunSequence(RunState& s);

// Finds MAKEWILD.DAT or FILEAREA.DAT in the current directory or through
// PATH; the full error screen when it is nowhere.
std::string LocateDataFile(RunState& s, const std::string& name);
// The same without the screen: nothing, with HostReason saying why, when
// the file is nowhere.
std::optional<std::string> FindDataFile(Platform& host, FailureState& failure,
                                        const std::string& name);

// The number picture "#.##": digit, point, two decimals, rounded.
std::string PictureNumber(double value);

}  // namespace vacant
