// The drive map as the user writes it: VACANT_DRIVE_<letter> maps a DOS drive
// to a host folder. Each host's view of the files applies its own defaults
// (which drives exist when no variable says) on top of this.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace vacant {

// One drive's setting: nothing when its variable is unset, "" when it is set
// to the empty text (the drive is then unmapped), else the host folder named.
using DriveSetting = std::optional<std::string>;

// The name of drive letter's variable ("VACANT_DRIVE_C"); letter 'A' to 'Z'.
std::string DriveVariable(char letter);

// Reads the 26 settings, A: first, through lookup (nullptr for an unset variable).
std::array<DriveSetting, 26> ReadDriveSettings(
    const std::function<const char*(const char*)>& lookup);

// 0 for A: to 25 for Z:, either case; -1 for any other byte.
int DriveIndex(char drive);

}  // namespace vacant
