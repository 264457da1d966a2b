// The drive map as the user writes it: VACANT_DRIVE_<letter> maps a DOS drive
// to a host folder. Each host's view of the files applies its own defaults
// (which drives exist when no variable says) on top of this.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_path.h"

namespace vacant {

// One drive's setting: nothing when its variable is unset, "" when it is set
// to the empty text (the drive is then unmapped), else the host folder named.
using DriveSetting = std::optional<std::string>;

// How messages name the system's side. On POSIX a DOS path and the host's
// path differ: "the host", "host folder". On Windows a user has only folders
// and drives: "Windows", "folder".
#ifdef _WIN32
inline constexpr std::string_view kTheSystem = "Windows";
inline constexpr std::string_view kSystemFolder = "folder";
#else
inline constexpr std::string_view kTheSystem = "the host";
inline constexpr std::string_view kSystemFolder = "host folder";
#endif

// The name of drive letter's variable ("VACANT_DRIVE_C"); letter 'A' to 'Z'.
std::string DriveVariable(char letter);

// Reads the 26 settings, A: first, through lookup (nullptr for an unset variable).
std::array<DriveSetting, 26> ReadDriveSettings(
    const std::function<const char*(const char*)>& lookup);

// 0 for A: to 25 for Z:, either case; -1 for any other byte.
int DriveIndex(char drive);

// What standard error says of an unmapped drive: ": drive D: is not mapped to
// a host folder (VACANT_DRIVE_D is unset)" (on Windows "a folder"), with
// variable_state after the name.
std::string UnmappedDriveText(char drive, std::string_view variable_state);
// A word as POSIX sh reads it back unchanged: as it stands when it holds
// only characters sh leaves alone, else in single quotes, each ' as '\''.
std::string PosixShellWord(std::string_view text);

// The shell a hint on standard error is pasted into.
enum class HintShell { kPosix, kCmd };

// The setting that would find a path on drive, for the end of the line on
// standard error. When a host folder holding it is known, a line that works
// pasted as it stands: "; run again as: VACANT_DRIVE_C='/home/bbs/my dosc'
// vacant /PATH" in sh, with the run's own command words (program first), or
// "; set "VACANT_DRIVE_C=D:\my dosc"" in cmd. The variable to set when the
// drive is unmapped; else "".
std::string DriveSettingHint(char drive, const std::optional<std::string>& holder, bool mapped,
                             HintShell shell, const std::vector<std::string>& command_words);

// The host folders that PATH entries named, by their DOS form: a path under
// one of them is read from that very folder, never from a sibling whose name
// differs only in case. HostText is the host's path text.
template <typename HostText>
class BoundFolders {
 public:
  // Binds a PATH entry's DOS directory ("C:\WC\") to the host folder it
  // named; a drive's root is never bound.
  void Bind(std::string_view dos_directory, HostText host_folder) {
    std::string key = AsciiUpper(dos_directory);
    while (key.size() > 3 && key.back() == '\\') key.pop_back();
    if (key.size() > 3) folders_[key] = std::move(host_folder);
  }
  // The bound folder for the most leading components of a path on drive;
  // used receives how many it stands for. Nothing when none is bound or the
  // path holds "." or "..".
  const HostText* Find(char drive, const std::vector<std::string>& components, size_t& used) const {
    const bool plain = std::none_of(components.begin(), components.end(),
                                    [](const std::string& c) { return c == "." || c == ".."; });
    for (size_t k = components.size(); plain && k >= 1; --k) {
      std::string key = std::string(1, drive) + ":";
      for (size_t i = 0; i < k; ++i) key += "\\" + AsciiUpper(components[i]);
      auto bound = folders_.find(key);
      if (bound == folders_.end()) continue;
      used = k;
      return &bound->second;
    }
    return nullptr;
  }

 private:
  std::map<std::string, HostText> folders_;
};

}  // namespace vacant
