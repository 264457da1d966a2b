#include "platform/drive_map.h"

namespace vacant {

std::string DriveVariable(char letter) { return std::string("VACANT_DRIVE_") + letter; }

std::array<DriveSetting, 26> ReadDriveSettings(
    const std::function<const char*(const char*)>& lookup) {
  std::array<DriveSetting, 26> settings;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const char* value = lookup(DriveVariable(letter).c_str());
    if (value != nullptr) settings[letter - 'A'] = std::string(value);
  }
  return settings;
}

int DriveIndex(char drive) {
  if (drive >= 'a' && drive <= 'z') return drive - 'a';
  if (drive >= 'A' && drive <= 'Z') return drive - 'A';
  return -1;
}

}  // namespace vacant
