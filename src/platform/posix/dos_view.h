// The DOS view of the host's files: which host file a DOS path names, and
// how a host directory is written as a DOS path. Every path the program's
// logic sees or builds is a DOS path; this module is the one place where the
// two meet.
//
// Contract:
// - Drives. VACANT_DRIVE_<letter> (read when the view is made) maps a drive
//   to a host directory; a relative value is taken from the current
//   directory. C: and Z: are the host root "/" unless their variable is set;
//   a variable set to "" leaves its drive unmapped, as every other drive is.
//   An unmapped drive does not exist: nothing is found on it (ENOENT on the
//   directory part, "path not found").
// - The current drive is the mapped drive whose root (symbolic links
//   resolved) is the longest prefix of the host's current directory, the
//   lowest letter on a tie. When none holds it, the current drive is C:.
// - Parsing. '\' and '/' both separate components; empty components and "."
//   are skipped; ".." goes up one level, by the text of the path, never above
//   the drive's root. Only the text before a NUL counts. An absolute path
//   starts at its drive's root (the current drive's when it has no letter);
//   a relative one at the host's current directory, or, with a letter that
//   is not the current drive ("D:FILE"), at that drive's root. A relative
//   path on the current drive starts from the host's own components of the
//   current directory. A directory that PathEntryToDos gave out leads to the
//   very folder of that PATH entry.
// - Matching. Each component names the directory entry spelt exactly so if
//   there is one (a dangling symbolic link included); otherwise the entry
//   equal to it without regard to ASCII case; of several such entries, the
//   smallest name in byte order, so the choice never depends on the order
//   the host lists a directory in.
// - Failures come back as an errno value and the part of the path it
//   concerns, for host_errors.h to turn into an ECode or failure number: a
//   missing last component is ENOENT on the last part, a missing or
//   unreadable directory on the way is reported on the directory part.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive_map.h"
#include "platform/posix/host_errors.h"

namespace vacant {

// The separator of the entries of the host's PATH variable.
char PathListSeparator();

// Where a DOS path leads on the host.
struct HostPath {
  int Error = 0;                    // errno; 0 when every component was found
  PathPart Part = PathPart::kLast;  // the part of the path Error concerns
  // The host path. When only the last component is missing (ENOENT on the
  // last part) it is the directory joined with that component as written:
  // the file to create.
  std::string Path;
};

// The current directory in DOS terms.
struct DosCurrent {
  int Error = 0;          // errno, or kNoDriveHoldsIt; 0 on success
  char Drive = 'C';       // set even on failure
  std::string Directory;  // below the drive's root, '\' between names; "" at the root
};

class DosView {
 public:
  // DosCurrent::Error when no mapped drive holds the current directory.
  static constexpr int kNoDriveHoldsIt = -1;

  // Reads the drive map from the environment.
  DosView();

  // The host directory of drive 'A' to 'Z' (either case; symbolic links
  // resolved), or nothing when unmapped or not a drive letter.
  const std::optional<std::string>& Root(char drive) const;

  HostPath Resolve(std::string_view dos_path) const;
  // Resolves all but the last component; last receives that component as
  // written ("" when the path has none).
  HostPath ResolveDirectory(std::string_view dos_path, std::string& last) const;

  DosCurrent Current() const;
  // A host path in DOS form on the drive that holds it ("C:\tmp\x\wc", the
  // letter upper case, the names as on disk); nothing when no drive holds it.
  std::optional<std::string> HostToDos(const std::string& host_path) const;
  // A PATH entry of the host in DOS form: one that already starts with a
  // drive letter and colon stays as written, a relative one is taken from
  // the current directory, and one that no drive holds is "". The DOS form
  // (in any case) leads to that entry's folder from then on.
  std::string PathEntryToDos(std::string_view entry);

  // The nearest folder, from the current directory upwards, under which an
  // absolute DOS path's components all exist (matched as every path is):
  // what its drive's variable would have to name. Nothing when none holds it.
  std::optional<std::string> AncestorHolding(std::string_view dos_path) const;

 private:
  struct Located {
    char Drive = 0;
    std::string Rest;  // below the root, '/' between names; "" at the root
  };
  // The drive whose resolved root is the longest prefix of a canonical path.
  std::optional<Located> Locate(const std::string& canonical) const;
  HostPath Walk(std::string_view dos_path, bool stop_before_last, std::string& last) const;

  // Each drive's root, symbolic links resolved where it exists.
  std::array<std::optional<std::string>, 26> roots_;
  BoundFolders<std::string> bound_;
};

}  // namespace vacant
