/*
 * Reads the drive variables into a table with A: at index 0, and words what standard error says
 * when a drive's setting is at fault. The messages and the reader spell a variable's name through
 * DriveVariable, so a hint names the very variable that is read.
 */
#include "platform/drive_map.h"

namespace vacant {

std::string DriveVariable(char letter) { return std::string("VACANT_DRIVE_") + letter; }

std::array<DriveSetting, 26> ReadDriveSettings(
    const std::function<const char*(const char*)>& lookup) {
  std::array<DriveSetting, 26> settings;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const char* value = lookup(DriveVariable(letter).c_str());
    // An unset variable leaves its entry without a value, while one set to "" gives an entry that
    // holds an empty string. The two must stay apart, because only the first lets a default root
    // apply.
    if (value != nullptr) settings[letter - 'A'] = std::string(value);
  }
  return settings;
}

std::string UnmappedDriveText(char drive, std::string_view variable_state) {
  return std::string(": drive ") + drive + ": is not mapped to a " + std::string(kSystemFolder) +
         " (" + DriveVariable(drive) + " " + std::string(variable_state) + ")";
}

std::string PosixShellWord(std::string_view text) {
  constexpr std::string_view kLeftAlone =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_/.,:+=@%-";
  // An empty word must be quoted too: as '' it stays an argument, while bare it would vanish from
  // the line. A word such as it's becomes 'it'\''s'.
  if (!text.empty() && text.find_first_not_of(kLeftAlone) == std::string_view::npos)
    return std::string(text);
  std::string word = "'";
  for (char c : text) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

std::string DriveSettingHint(char drive, const std::optional<std::string>& holder, bool mapped,
                             HintShell shell, const std::vector<std::string>& command_words) {
  if (holder && shell == HintShell::kCmd)
    return "; set \"" + DriveVariable(drive) + "=" + *holder + "\"";
  if (holder) {
    // "set" in sh would only change $1: the setting goes before the command.
    std::string line = "; run again as: " + DriveVariable(drive) + "=" + PosixShellWord(*holder);
    if (command_words.empty()) line += " vacant";
    for (const std::string& word : command_words) line += " " + PosixShellWord(word);
    return line;
  }
  if (!mapped)
    return "; set " + DriveVariable(drive) + " to the " + std::string(kSystemFolder) + " that is " +
           drive + ":\\";
  return "";
}

int DriveIndex(char drive) {
  if (drive >= 'a' && drive <= 'z') return drive - 'a';
  if (drive >= 'A' && drive <= 'Z') return drive - 'A';
  return -1;
}

}  // namespace vacant
