/*
 * Maps DOS paths to host files and back where drives are host folders. The constructor fixes each
 * letter's root from its setting or the default and gathers DOSBox mounts; BoardFound later adds a
 * place worked out from the board's own paths. PlaceFor ranks these sources, and Walk, which
 * serves Resolve and ResolveDirectory, goes down from the chosen root one component at a time.
 * PATH entries given a DOS form are bound to their host folder, which Walk tries before it asks
 * RootFor. The way back, Locate, knows only roots_, so Current and HostToDos take no account of
 * mounts or the board's place.
 */
#include "platform/dos_view.h"

#include <algorithm>

#include "platform/dos_path.h"
#include "platform/dosbox_conf.h"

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

// A folder that already ends in a separator, such as "/", gets no second one; an empty folder does
// get one, so the name then stands at the host's root.
HostText Join(const HostText& folder, const HostText& name) {
  HostText out = folder;
  if (out.empty() || !IsSeparator(out.back())) out += Separator();
  out += name;
  return out;
}

}  // namespace host_path

DosView::DosView() {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    // An unset letter takes the default root, an empty setting means no root, and other text gives
    // its full path, or no root with the host's error kept in root_errors_. In the last two cases
    // set_ is true, and PlaceFor then looks at no other source.
    const std::optional<HostText> setting = host_path::DriveSetting(letter);
    std::optional<HostText> root;
    if (!setting) {
      root = host_path::DefaultRoot(letter);
    } else if (!setting->empty()) {
      root = host_path::FullPath(*setting, &root_errors_[letter - 'A']);
    }
    roots_[letter - 'A'] = root;
    set_[letter - 'A'] = setting.has_value();
  }
  const std::optional<HostText> home = host_path::RunHome();
  if (home)
    for (const HostText& folder : host_path::DosboxConfFolders(*home))
      for (const HostText& file : host_path::ConfFiles(folder)) ReadConf(file, *home);
  // A sysop who starts DOSBox with -conf names the file here.
  if (const std::optional<HostText> named = host_path::Variable("VACANT_DOSBOX_CONF")) {
    HostText file;
    // The separator added at the end closes the last name, so the loop reads that file too: with
    // ';' as separator, "a;b" is walked as "a;b;". Doubled separators yield no empty name.
    for (const HostText::value_type c : *named + HostText(1, PathListSeparator())) {
      if (c != static_cast<HostText::value_type>(PathListSeparator())) {
        file += c;
      } else if (!file.empty()) {
        ReadConf(file, home.value_or(HostText()));
        file.clear();
      }
    }
  }
}

void DosView::ReadConf(const HostText& file, const HostText& home) {
  const std::optional<HostText> full = host_path::FullPath(file);
  if (!full) return;
  for (const HostText& read : confs_read_)
    if (read == *full) return;
  // Listed before it is read, so a file reached in two ways, or one that cannot be read, is tried
  // once.
  confs_read_.push_back(*full);
  const std::optional<std::string> text = host_path::ReadSmallFile(*full, 1 << 20);
  if (!text) return;
  for (const DosboxMount& mount : DosboxMounts(*text)) {
    HostText folder = host_path::FromConfText(mount.Folder);
    // DOSBox's "~" is the home folder, alone or before a separator.
    if (!folder.empty() && folder[0] == '~' &&
        (folder.size() == 1 || host_path::IsSeparator(folder[1]))) {
      if (home.empty()) continue;
      folder = home + folder.substr(1);
    }
    // DOSBox takes a relative folder from a working folder we cannot know.
    if (!host_path::IsAbsolute(folder)) continue;
    const std::optional<HostText> root = host_path::FullPath(folder);
    if (!root) continue;
    // One folder mounted by two files stays one Place under the first file's name, because
    // PlaceFor takes more than one Place as a disagreement. The drive letter is the index here and
    // must be 'A' to 'Z'.
    std::vector<Place>& places = mounts_[mount.Drive - 'A'];
    bool known = false;
    for (const Place& place : places) known = known || place.Root == *root;
    const std::string conf = host_path::ToMessage(*full);
    if (!known) places.push_back(Place{*root, "mount in " + conf, conf});
  }
}

// Climbs from MAKEWILD.DAT's host folder, one level for each directory in the database's path, to
// reach the root of the database's drive. With the folder /srv/dos/WC30 and the database
// D:\WC30\ALLFILES.DAT, one step makes D: /srv/dos. A name that does not fit returns before board_
// changes, but mounts read from the owner's configuration stay.
void DosView::BoardFound(std::string_view makewild_dos_path, std::string_view allfiles_dos_path) {
  HostPath makewild = Resolve(makewild_dos_path);
  if (makewild.Error != 0) return;
  HostText folder = makewild.Path;
  if (!host_path::ToParent(folder)) return;
  // Root's cron job on a board that another user runs in DOSBox.
  if (const std::optional<HostText> owner = host_path::OwnerHome(folder))
    for (const HostText& conf_folder : host_path::DosboxConfFolders(*owner))
      for (const HostText& file : host_path::ConfFiles(conf_folder)) ReadConf(file, *owner);

  const std::string allfiles(allfiles_dos_path.substr(0, allfiles_dos_path.find('\0')));
  const DosPath database = ParseDosPath(allfiles);
  if (database.Components.empty() || (database.Drive == 0 && !database.Absolute)) return;
  const char drive = database.Drive != 0 ? database.Drive : Current().Drive;
  // The folder above the names of the database's folder is that drive's root.
  HostText root = folder;
  std::string dos_folder = std::string(1, drive) + ":";
  // Starts at the last directory, past the file name, and goes outwards: D:\BBS\WC\ALLFILES.DAT
  // gives WC, then BBS.
  for (size_t k = database.Components.size() - 1; k-- > 0;) {
    const std::string& name = database.Components[k];
    if (name == "." || name == "..") return;
    const std::vector<HostText> names = host_path::Names(root);
    if (names.empty()) return;
    HostText parent = root;
    if (!host_path::ToParent(parent)) return;
    // Looking the DOS name up from the parent must lead back to the folder just climbed from; were
    // it to find a sibling, later walks from this root would miss the board.
    const host_path::Entry found = host_path::Match(parent, name);
    if (found.Error != 0 || found.Name.size() != names.back().size() ||
        !host_path::Holds(found.Name, names.back()))
      return;
    root = parent;
    // Names arrive innermost first, so each goes in right behind the drive's colon: "D:\WC"
    // becomes "D:\BBS\WC".
    dos_folder.insert(2, "\\" + AsciiUpper(name));
  }
  if (database.Components.size() == 1) dos_folder += "\\";
  const std::optional<HostText> full = host_path::FullPath(root);
  if (!full) return;
  board_[drive - 'A'] =
      Place{*full, "the board's folder " + host_path::ToMessage(folder) + " is " + dos_folder};
}

bool DosView::Holds(const HostText& root, std::string_view dos_path) const {
  std::string unused;
  // Handing Walk the root keeps it from calling RootFor, which would come back here through
  // PlaceFor without end. The probe is still needed: "C:\" has no component to look up, so Walk
  // succeeds on it even when the root folder is missing.
  const HostPath found = Walk(dos_path, false, unused, &root);
  return found.Error == 0 && host_path::Probe(found.Path) == 0;
}

// The first source that fits wins: the letter's own setting, the board's place, a mount, the
// default root. For a sought path, the board or a mount counts only if the path exists beneath it;
// the setting and the default are taken untested.
std::optional<DosView::Place> DosView::PlaceFor(char drive, std::string_view dos_path) const {
  const int index = DriveIndex(drive);
  if (index < 0) return std::nullopt;
  const std::optional<HostText>& fallback = roots_[index];
  if (set_[index]) {
    if (!fallback) return std::nullopt;
    return Place{*fallback, DriveVariable(static_cast<char>('A' + index))};
  }
  // With nothing sought, each source stands as it is.
  const bool sought = !dos_path.empty();
  const std::optional<Place>& board = board_[index];
  if (board && (!sought || Holds(board->Root, dos_path))) return board;
  const std::vector<Place>& mounts = mounts_[index];
  if (mounts.size() == 1 && (!sought || Holds(mounts[0].Root, dos_path))) return mounts[0];
  // Rival mounts settle the drive only when exactly one holds the path. With no holder, with two,
  // or with nothing sought, the default root is used.
  if (mounts.size() > 1 && sought) {
    const Place* holder = nullptr;
    int holders = 0;
    for (const Place& place : mounts) {
      if (!Holds(place.Root, dos_path)) continue;
      holder = &place;
      ++holders;
    }
    if (holders == 1) return *holder;
  }
  if (!fallback) return std::nullopt;
  return Place{*fallback, std::string(host_path::DefaultRootWords())};
}

std::optional<HostText> DosView::RootFor(char drive, std::string_view dos_path) const {
  std::optional<Place> place = PlaceFor(drive, dos_path);
  if (!place) return std::nullopt;
  return std::move(place->Root);
}

std::string DosView::DisagreementText(char drive) const {
  const int index = DriveIndex(drive);
  if (index < 0 || set_[index] || mounts_[index].size() < 2) return "";
  std::string out = std::string(" (DOSBox's configuration mounts ") + drive + ":";
  for (size_t k = 0; k < mounts_[index].size(); ++k) {
    const Place& place = mounts_[index][k];
    out += std::string(k == 0 ? " at " : " and at ") + host_path::ToMessage(place.Root) + " in " +
           place.Conf;
  }
  return out + ")";
}

std::string DosView::MapText(std::string_view sought_dos_path) const {
  const std::string sought(sought_dos_path.substr(0, sought_dos_path.find('\0')));
  const DosPath parsed = ParseDosPath(sought);
  const char sought_drive = sought.empty() ? 0 : parsed.Drive != 0 ? parsed.Drive : Current().Drive;
  std::string out;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const int index = letter - 'A';
    // Only the sought path's drive is tested against that path; the other letters show their
    // sources as they stand. When nothing is sought, sought_drive is 0 and equals no letter.
    const std::optional<Place> place = PlaceFor(letter, letter == sought_drive ? sought : "");
    std::string line = std::string(1, letter) + ": ";
    if (place) {
      line += host_path::ToMessage(place->Root) + "  (" + place->From + ")";
    } else if (set_[index]) {
      const std::string variable = DriveVariable(letter);
      line += "no folder  (" + variable +
              (root_errors_[index] != 0
                   ? " names a folder the host cannot reach: " + HostErrorWords(root_errors_[index])
                   : std::string(" is empty")) +
              ")";
    } else if (mounts_[index].size() > 1) {
      line += "no folder";
    } else {
      continue;
    }
    // Only a place taken from a mount carries a Conf, and then the choice is made; in the other
    // cases rival mounts are still worth telling.
    if (!place || place->Conf.empty()) line += DisagreementText(letter);
    out += line + "\n";
  }
  return out;
}

const std::optional<HostText>& DosView::Root(char drive) const {
  // Static, because the function returns a reference that must outlive the call.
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
    // The deepest root wins: with C: at /dos and D: at /dos/games, /dos/games/x is x on D:. Two
    // letters on the same folder give the earlier one.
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

// Finds the host path for a DOS path, matching each name in the folder reached so far. With
// stop_before_last the final component is handed back in last without a lookup, so it need not
// exist, and the result is its directory. from_root replaces the drive's root, but a relative path
// on the current drive still starts at the current directory.
HostPath DosView::Walk(std::string_view dos_path, bool stop_before_last, std::string& last,
                       const HostText* from_root) const {
  dos_path = dos_path.substr(0, dos_path.find('\0'));
  const DosPath parsed = ParseDosPath(dos_path);
  last.clear();

  // The walk never goes above floor; below holds the host's names under it.
  HostText floor;
  std::vector<HostText> below;
  // Components before first are already covered by floor: with C:\WC30 bound, C:\WC30\MAKEWILD.DAT
  // has only its file name left to match.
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
      // Locate returns only letters that have a root, so the dereference holds.
      floor = *Root(current_drive);
      below = host_path::Names(here_located->Rest);
    } else {
      // No drive holds the current directory: it is still where we are.
      host_path::UnheldStart(cwd, floor, below);
    }
  } else {
    const char drive = parsed.Drive == 0 ? current_drive : parsed.Drive;
    if (from_root != nullptr) {
      floor = *from_root;
    } else if (const HostText* bound = bound_.Find(drive, parsed.Components, first)) {
      // A directory named through PATH is the folder the entry named, not a
      // sibling spelt differently.
      floor = *bound;
    } else {
      const std::optional<HostText> root = RootFor(drive, dos_path);
      // An unmapped drive is no drive at all: nothing is found on it.
      if (!root) return HostPath{host_path::NoSuchDrive(), PathPart::kDirectory, {}};
      floor = *root;
    }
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
      // At the floor ".." stays put, so C:\WC30\..\..\X is X in the drive's root.
      if (!below.empty()) below.pop_back();
      continue;
    }
    const HostText directory = here();
    host_path::Entry found = host_path::Match(directory, component);
    if (found.Error != 0) {
      // A missing last name reports the path it would have had, as kLast; a missing folder on the
      // way, or trouble in the directory itself, reports that directory, as kDirectory.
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

// Besides translating, this binds the DOS form to the entry's host folder, so a later Walk through
// that form starts in the very folder. An entry that is empty or already in DOS form passes
// through unbound.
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
    // Three entries read "a, b and c".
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

// Finds a folder under which all the path's components exist, whatever its drive letter: for
// D:\FILES\A.DAT, /srv/bbs if /srv/bbs/files/a.dat matches. Relative paths and those with dots
// give nothing.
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
  auto holds = [&](const HostText& folder) {
    HostText at = folder;
    for (const std::string& component : parsed.Components) {
      host_path::Entry found = host_path::Match(at, component);
      if (found.Error != 0) return false;
      at = host_path::Join(at, found.Name);
    }
    return host_path::Exists(at);
  };
  // Each start is climbed to the top before the next is tried, so the nearest folder above the
  // current directory comes first. folder is a copy, which leaves starts whole for the second
  // pass.
  for (HostText folder : starts) {
    while (true) {
      if (holds(folder)) return folder;
      if (!host_path::ToParent(folder)) break;
    }
  }
  // Another drive's folder often stands beside the board's drive: only the
  // failing run's hint looks there.
  for (HostText folder : starts) {
    while (host_path::ToParent(folder)) {
      std::optional<HostText> beside;
      for (const HostText& sub : host_path::SubFolders(folder)) {
        if (!holds(sub)) continue;
        // Two matching folders at one level leave no single answer, so the search ends with none
        // instead of climbing on.
        if (beside) return std::nullopt;
        beside = sub;
      }
      if (beside) return beside;
    }
  }
  return std::nullopt;
}

}  // namespace vacant
