// The DOS view of the host's files on Windows: DOS paths are Windows paths,
// so a path keeps its drive letter and names, and the system matches names
// without regard to case.
//
// Contract:
// - Drives. VACANT_DRIVE_<letter> (read when the view is made) maps a drive
//   to a host folder (a relative value is taken from the current directory);
//   a variable set to "" leaves its drive unmapped. A drive without a
//   variable is the system's own drive of that letter when it has one
//   (GetDriveTypeW finds a root). An unmapped or absent drive holds nothing:
//   every path on it is "path not found".
// - The current drive is the drive whose root is the longest prefix of the
//   current directory (ASCII case ignored), the lowest letter on a tie; when
//   none holds it, the current drive is C:.
// - Parsing as everywhere (dos_path.h): '\' and '/' separate, empty
//   components and "." are skipped, ".." goes up one level by the text of
//   the path and never above the drive's root. Only the text before a NUL
//   counts. A relative path on the current drive starts at the current
//   directory, one on another drive ("D:FILE") at that drive's root. A
//   directory that PathEntryToDos gave out leads to the very folder of that
//   PATH entry.
// - Failures are Win32 error numbers, for host_errors.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/drive_map.h"

namespace vacant {

// Where a DOS path leads on the host.
struct HostPath {
  uint32_t Error = 0;  // a Win32 error; 0 when the path could be formed
  std::wstring Path;
};

// The current directory in DOS terms.
struct DosCurrent {
  uint32_t Error = 0;     // a Win32 error, or kNoDriveHoldsIt; 0 on success
  char Drive = 'C';       // set even on failure
  std::string Directory;  // below the drive's root, '\' between names; "" at the root
};

class DosView {
 public:
  // DosCurrent::Error when no drive holds the current directory.
  static constexpr uint32_t kNoDriveHoldsIt = 0xFFFFFFFF;

  // Reads the drive map from the environment and which drives the system has.
  DosView();

  // The host folder of drive 'A' to 'Z' (either case), without a trailing
  // separator except in "X:\"; nothing when unmapped, absent or not a letter.
  const std::optional<std::wstring>& Root(char drive) const;

  HostPath Resolve(std::string_view dos_path) const;
  // Resolves all but the last component; last receives that component as
  // written ("" when the path has none).
  HostPath ResolveDirectory(std::string_view dos_path, std::string& last) const;

  DosCurrent Current() const;
  // A host path in DOS form on the drive whose root is its longest prefix
  // ("C:\wc30", the letter upper case, the names as written); nothing when no
  // drive holds it.
  std::optional<std::string> HostToDos(const std::wstring& host_path) const;
  // A PATH entry of the host (a Windows path, relative ones taken from the
  // current directory) in DOS form; "" when no drive holds it. The DOS form
  // (in any case) leads to that entry's folder from then on.
  std::string PathEntryToDos(std::string_view entry);

  // The nearest folder, from the current directory upwards, under which an
  // absolute DOS path's components all exist: what its drive's variable
  // would have to name. Nothing when none holds it.
  std::optional<std::wstring> AncestorHolding(std::string_view dos_path) const;

 private:
  HostPath Walk(std::string_view dos_path, bool stop_before_last, std::string& last) const;
  // The drive whose root is the longest prefix of a full host path, the
  // lowest letter on a tie; -1 when none.
  int Locate(const std::wstring& full_path) const;

  std::array<std::optional<std::wstring>, 26> roots_;
  BoundFolders<std::wstring> bound_;
};

// Joins a host folder and a name with one '\'.
std::wstring JoinHost(const std::wstring& directory, std::wstring_view name);

}  // namespace vacant
