#include "platform/dosbox_conf.h"

#include <array>

#include "platform/dos_path.h"

namespace vacant {

namespace {

// The words of a command line as DOSBox splits them: blanks between words,
// a double quote starting or ending a stretch in which blanks belong to the
// word; the quotes themselves are dropped.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, in_word = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

// The drive letter a word of MOUNT names ("c" or "C:"); 0 for any other.
char DriveWord(std::string_view word) {
  if (word.empty() || word.size() > 2 || (word.size() == 2 && word[1] != ':')) return 0;
  const char letter = AsciiUpper(word.substr(0, 1))[0];
  return letter >= 'A' && letter <= 'Z' ? letter : 0;
}

struct MountLine {
  char Drive = 0;
  bool Unmount = false;
  std::string Folder;  // "" when the line mounts no folder
};

MountLine ReadMount(const std::vector<std::string>& words) {
  MountLine out;
  std::vector<std::string> plain;
  std::string type = "DIR";
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string option = AsciiUpper(words[i]);
    if (option.empty() || option[0] != '-') {
      plain.push_back(words[i]);
      continue;
    }
    if (option == "-U") out.Unmount = true;
    // The options that take a value take the next word with them.
    if (option == "-T" || option == "-LABEL" || option == "-FREESIZE" || option == "-SIZE" ||
        option == "-USECD") {
      if (i + 1 < words.size()) {
        if (option == "-T") type = AsciiUpper(words[i + 1]);
        ++i;
      }
    }
  }
  if (plain.empty()) return out;
  out.Drive = DriveWord(plain[0]);
  if (out.Unmount || plain.size() < 2) return out;
  if (type != "DIR" && type != "CDROM" && type != "FLOPPY") return out;
  out.Folder = plain[1];
  return out;
}

}  // namespace

std::vector<DosboxMount> DosboxMounts(std::string_view conf_text) {
  std::vector<DosboxMount> mounts;
  std::array<bool, 26> mounted{};
  bool in_autoexec = false;
  size_t at = 0;
  while (at < conf_text.size()) {
    size_t end = conf_text.find('\n', at);
    if (end == std::string_view::npos) end = conf_text.size();
    std::string_view line = TrimBlanks(conf_text.substr(at, end - at));
    at = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && line.front() == '\t') line.remove_prefix(1);
    line = TrimBlanks(line);
    if (line.empty() || line[0] == '#' || line[0] == '%') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      in_autoexec = close != std::string_view::npos &&
                    EqualNoCase(TrimBlanks(line.substr(1, close - 1)), "autoexec");
      continue;
    }
    if (!in_autoexec) continue;
    if (line[0] == '@') line.remove_prefix(1);
    const std::vector<std::string> words = Words(line);
    if (words.empty() || !EqualNoCase(words[0], "mount")) continue;
    const MountLine mount = ReadMount(words);
    if (mount.Drive == 0) continue;
    bool& taken = mounted[mount.Drive - 'A'];
    if (mount.Unmount) {
      taken = false;
      std::erase_if(mounts, [&](const DosboxMount& m) { return m.Drive == mount.Drive; });
      continue;
    }
    if (mount.Folder.empty() || taken) continue;
    taken = true;
    mounts.push_back(DosboxMount{mount.Drive, mount.Folder});
  }
  return mounts;
}

}  // namespace vacant
