#include "platform/dos_view.h"

#include <algorithm>

#include "platform/dos_path.h"

namespace vacant {

namespace host_path {

std::vector<HostText> Names(const HostText& path) {
  std::vector<HostText> out;
  HostText name;
  for (const HostText::value_type c : path) {
    if (!IsSeparator(c)) {
      name += c;
    } else if (!name.empty()) {
      out.push_back(std::move(name));
      name.clear();
    }
  }
  if (!name.empty()) out.push_back(std::move(name));
  return out;
}

HostText Join(const HostText& folder, const HostText& name) {
  HostText out = folder;
  if (out.empty() || !IsSeparator(out.back())) out += Separator();
  out += name;
  return out;
}

}  // namespace host_path

DosView::DosView() {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::optional<HostText> setting = host_path::DriveSetting(letter);
    std::optional<HostText> root;
    if (!setting) {
      root = host_path::DefaultRoot(letter);
    } else if (!setting->empty()) {
      root = host_path::FullPath(*setting, &root_errors_[letter - 'A']);
    }
    roots_[letter - 'A'] = root;
  }
}

const std::optional<HostText>& DosView::Root(char drive) const {
  static const std::optional<HostText> kNoDrive;
  const int index = DriveIndex(drive);
  return index < 0 ? kNoDrive : roots_[index];
}

HostError DosView::RootError(char drive) const {
  const int index = DriveIndex(drive);
  return index < 0 || roots_[index] ? 0 : root_errors_[index];
}

std::optional<DosView::Located> DosView::Locate(const HostText& full_path) const {
  std::optional<Located> best;
  size_t best_length = 0;
  for (int i = 0; i < 26; ++i) {
    const std::optional<HostText>& root = roots_[i];
    if (!root || !host_path::Holds(*root, full_path)) continue;
    if (best && root->size() <= best_length) continue;
    best_length = root->size();
    HostText rest = full_path.substr(root->size());
    while (!rest.empty() && host_path::IsSeparator(rest[0])) rest.erase(0, 1);
    best = Located{static_cast<char>('A' + i), std::move(rest)};
  }
  return best;
}

DosCurrent DosView::Current() const {
  DosCurrent out;
  HostText cwd;
  out.Error = host_path::CurrentDirectory(cwd);
  if (out.Error != 0) return out;
  std::optional<Located> located = Locate(cwd);
  if (!located) {
    out.Error = kNoDriveHoldsIt;
    return out;
  }
  out.Drive = located->Drive;
  out.Directory = host_path::ToDos(located->Rest);
  return out;
}

HostPath DosView::Walk(std::string_view dos_path, bool stop_before_last, std::string& last) const {
  dos_path = dos_path.substr(0, dos_path.find('\0'));
  const DosPath parsed = ParseDosPath(dos_path);
  last.clear();

  // The walk never goes above floor; below holds the host's names under it.
  HostText floor;
  std::vector<HostText> below;
  size_t first = 0;
  HostText cwd;
  if (const HostError error = host_path::CurrentDirectory(cwd); error != 0)
    return HostPath{error, PathPart::kDirectory, {}};
  const std::optional<Located> here_located = Locate(cwd);
  const char current_drive = here_located ? here_located->Drive : 'C';
  const bool on_current = parsed.Drive == 0 || parsed.Drive == current_drive;
  if (!parsed.Absolute && on_current) {
    // The host's own components, so a '\' inside a folder's name is a name.
    if (here_located) {
      floor = *Root(current_drive);
      below = host_path::Names(here_located->Rest);
    } else {
      // No drive holds the current directory: it is still where we are.
      host_path::UnheldStart(cwd, floor, below);
    }
  } else {
    const char drive = parsed.Drive == 0 ? current_drive : parsed.Drive;
    const std::optional<HostText>& root = Root(drive);
    // An unmapped drive is no drive at all: nothing is found on it.
    if (!root) return HostPath{host_path::NoSuchDrive(), PathPart::kDirectory, {}};
    floor = *root;
    // A directory named through PATH is the folder the entry named, not a
    // sibling spelt differently.
    if (const HostText* bound = bound_.Find(drive, parsed.Components, first)) floor = *bound;
  }

  auto here = [&] {
    HostText path = floor;
    for (const HostText& name : below) path = host_path::Join(path, name);
    return path;
  };
  const size_t count = parsed.Components.size();
  for (size_t i = first; i < count; ++i) {
    const std::string& component = parsed.Components[i];
    const bool is_last = i + 1 == count;
    if (is_last && stop_before_last) {
      last = component;
      break;
    }
    if (component == ".") continue;
    if (component == "..") {
      if (!below.empty()) below.pop_back();
      continue;
    }
    const HostText directory = here();
    host_path::Entry found = host_path::Match(directory, component);
    if (found.Error != 0) {
      const bool missing_file = is_last && !found.InDirectory;
      return HostPath{
          found.Error, missing_file ? PathPart::kLast : PathPart::kDirectory,
          missing_file ? host_path::Join(directory, host_path::FromDos(component)) : directory};
    }
    below.push_back(std::move(found.Name));
  }
  return HostPath{0, PathPart::kLast, here()};
}

HostPath DosView::Resolve(std::string_view dos_path) const {
  std::string unused;
  return Walk(dos_path, false, unused);
}

HostPath DosView::ResolveDirectory(std::string_view dos_path, std::string& last) const {
  return Walk(dos_path, true, last);
}

std::optional<std::string> DosView::HostToDos(const HostText& host_path) const {
  std::optional<HostText> full = host_path::FullPath(host_path);
  if (!full) return std::nullopt;
  std::optional<Located> located = Locate(*full);
  if (!located) return std::nullopt;
  return std::string(1, located->Drive) + ":\\" + host_path::ToDos(located->Rest);
}

std::string DosView::PathEntryToDos(std::string_view written) {
  std::string unquoted;
  const std::string_view entry = host_path::PathEntryAsRead(written, unquoted);
  if (entry.empty() || host_path::IsDosEntry(entry)) return std::string(entry);
  const HostText host = host_path::FromDos(entry);
  HostError error = 0;
  std::optional<HostText> full = host_path::FullPath(host, &error);
  std::optional<std::string> dos = full ? HostToDos(*full) : std::nullopt;
  if (!dos || !full) {
    // Said once for each entry, however often the search passes it.
    std::vector<std::string>& list = full ? off_drives_ : unsearched_;
    const std::string line =
        host_path::DosToMessage(written) + (full ? std::string() : ": " + HostErrorWords(error));
    if (std::find(list.begin(), list.end(), line) == list.end()) list.push_back(line);
    return std::string();
  }
  bound_.Bind(*dos, *full);
  return *dos;
}

std::string DosView::PassedOverEntries() const {
  std::string out;
  if (off_drives_.size() == 1) out = "; the PATH entry " + off_drives_[0] + " is on no drive";
  if (off_drives_.size() > 1) {
    out = "; the PATH entries ";
    for (size_t k = 0; k < off_drives_.size(); ++k)
      out += (k == 0 ? "" : k + 1 == off_drives_.size() ? " and " : ", ") + off_drives_[k];
    out += " are on no drive";
  }
  if (!off_drives_.empty())
    out += std::string(" (no VACANT_DRIVE_<letter> names a folder that holds ") +
           (off_drives_.size() == 1 ? "it)" : "them)");
  for (const std::string& line : unsearched_) out += "; the PATH entry " + line;
  return out;
}

std::optional<HostText> DosView::AncestorHolding(std::string_view dos_path,
                                                 const std::optional<HostText>& also_from) const {
  const DosPath parsed = ParseDosPath(dos_path.substr(0, dos_path.find('\0')));
  if (!parsed.Absolute || parsed.Components.empty()) return std::nullopt;
  for (const std::string& component : parsed.Components)
    if (component == "." || component == "..") return std::nullopt;
  // A cron job runs elsewhere and finds the board through PATH: the folder
  // of the file found there is the second place to start from.
  std::vector<HostText> starts;
  HostText current;
  if (host_path::CurrentDirectory(current) == 0) starts.push_back(current);
  if (also_from) starts.push_back(*also_from);
  for (HostText folder : starts) {
    while (true) {
      HostText at = folder;
      bool whole = true;
      for (const std::string& component : parsed.Components) {
        host_path::Entry found = host_path::Match(at, component);
        if (found.Error != 0) {
          whole = false;
          break;
        }
        at = host_path::Join(at, found.Name);
      }
      if (whole && host_path::Exists(at)) return folder;
      if (!host_path::ToParent(folder)) break;
    }
  }
  return std::nullopt;
}

}  // namespace vacant
