// The DOS view of the host's files: which host file a DOS path names, and
// how a host directory is written as a DOS path. Every path the program's
// logic sees or builds is a DOS path; this module is the one place where the
// two meet. The walk is written once here; each host fills in the few
// primitives at the end (host_paths.cc in its folder).
//
// Contract:
// - Drives. VACANT_DRIVE_<letter> (read when the view is made) maps a drive
//   to a host directory; a relative value is taken from the current
//   directory; a variable set to "" leaves its drive unmapped. A drive
//   without a variable is, on POSIX, the host root "/" for C: and Z: and
//   unmapped for every other letter; on Windows, the system's own drive of
//   that letter when it has one (GetDriveTypeW finds a root). An unmapped
//   drive does not exist: nothing is found on it (on the directory part:
//   "path not found").
// - Drives found without a variable. A drive whose variable is unset may
//   also be placed by the board's folder (BoardFound: the folder of
//   MAKEWILD.DAT ends in the names of the database folder it names, so the
//   folder above them is that drive's root) and by the MOUNT lines of
//   DOSBox's configuration files (DosboxConfFiles: where DOSBox keeps them
//   for the user who runs the program and for the owner of the board's
//   folder, and the files VACANT_DOSBOX_CONF names, separated as PATH is).
//   An absolute path on such a drive is walked from the board's folder's
//   root, else from the one place the configuration files mount it, else
//   from the default root, each taken only when the whole path is found
//   under it; two places that both or neither hold it are not taken. When
//   none holds it, the walk is from the default root (or nothing is found).
//   Which drive holds the current directory, and a PATH entry's DOS form,
//   come from the variables and the default roots alone.
// - The current drive is the mapped drive whose root (POSIX: symbolic links
//   resolved; Windows: ASCII case ignored) is the longest prefix of the
//   host's current directory, the lowest letter on a tie. When none holds
//   it, the current drive is C:.
// - Parsing (dos_path.h). '\' and '/' both separate components; empty
//   components and "." are skipped; ".." goes up one level, by the text of
//   the path, never above the drive's root. Only the text before a NUL
//   counts. An absolute path starts at its drive's root (the current
//   drive's when it has no letter); a relative one at the host's current
//   directory, or, with a letter that is not the current drive ("D:FILE"),
//   at that drive's root. A relative path on the current drive starts from
//   the host's own components of the current directory (when no drive holds
//   it: on POSIX from the host root, so ".." may climb it; on Windows at the
//   current directory itself). A directory that PathEntryToDos gave out
//   leads to the very folder of that PATH entry.
// - Matching. On POSIX each component names the directory entry spelt
//   exactly so if there is one (a dangling symbolic link included);
//   otherwise the entry equal to it without regard to ASCII case; of several
//   such entries, the smallest name in byte order, so the choice never
//   depends on the order the host lists a directory in. A name with bytes of
//   128 and up also stands for the name that holds them as UTF-8 through code
//   page 437. On Windows the system matches names, without regard to case,
//   when the path is used; the walk itself finds no missing component.
// - Failures come back as the host's error number (errno, or a Win32 error)
//   and the part of the path it concerns, for host_errors.h to turn into an
//   ECode or failure number: a missing last component is "file not found" on
//   the last part, a missing or unreadable directory on the way is reported
//   on the directory part.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/drive_map.h"

namespace vacant {

// The host's own text of a path, as its system calls take it.
// The longest path the system takes, which a PATH entry's DOS form may be.
#ifdef _WIN32
using HostText = std::wstring;
inline constexpr size_t kLongestHostPath = 32768;
#else
using HostText = std::string;
inline constexpr size_t kLongestHostPath = 4096;  // Linux's PATH_MAX
#endif

// Where a DOS path leads on the host.
struct HostPath {
  HostError Error = 0;              // 0 when every component was found
  PathPart Part = PathPart::kLast;  // the part of the path Error concerns
  // The host path. When only the last component is missing (on the last
  // part) it is the directory joined with that component as written: the
  // file to create.
  HostText Path;
};

// The current directory in DOS terms.
struct DosCurrent {
  HostError Error = 0;    // the host's error, or kNoDriveHoldsIt; 0 on success
  char Drive = 'C';       // set even on failure
  std::string Directory;  // below the drive's root, '\' between names; "" at the root
};

class DosView {
 public:
  // DosCurrent::Error when no mapped drive holds the current directory.
  static constexpr HostError kNoDriveHoldsIt = static_cast<HostError>(-1);

  // Reads the drive map from the environment (and, on Windows, which drives
  // the system has).
  DosView();

  // The host directory of drive 'A' to 'Z' (either case), in the full form
  // of host_path::FullPath; nothing when unmapped or not a drive letter.
  const std::optional<HostText>& Root(char drive) const;
  // Why a drive whose variable is set has no root: the host's error in
  // forming the path it names (a loop of links, a path too long); 0 when
  // the variable is empty or unset, or the drive has its root.
  HostError RootError(char drive) const;

  // The board's MAKEWILD.DAT was found at makewild_dos_path and names the
  // database at allfiles_dos_path: the board's folder may place that drive,
  // and the DOSBox configuration of the folder's owner is read (see above).
  void BoardFound(std::string_view makewild_dos_path, std::string_view allfiles_dos_path);

  // The drive map as a run would use it, one drive a line ("C: /home/bbs/dosc
  // (mount in /home/bbs/.dosbox/dosbox-0.74-3.conf)"), each drive placed as
  // a path to sought_dos_path would place it ("" when nothing is sought).
  std::string MapText(std::string_view sought_dos_path) const;
  // The root an absolute path on drive is walked from (see above); nothing
  // when the drive has none.
  std::optional<HostText> RootFor(char drive, std::string_view dos_path) const;
  // The places that the DOSBox configurations mount drive in when they
  // disagree, for standard error: " (DOSBox's configuration mounts D: at /a
  // in X.conf and at /b in Y.conf)"; "" when they agree, say nothing, or the
  // drive's variable is set.
  std::string DisagreementText(char drive) const;

  HostPath Resolve(std::string_view dos_path) const;
  // Resolves all but the last component; last receives that component as
  // written ("" when the path has none).
  HostPath ResolveDirectory(std::string_view dos_path, std::string& last) const;

  DosCurrent Current() const;
  // A host path in DOS form on the drive that holds it ("C:\tmp\x\wc", the
  // letter upper case, the names as the host has them); nothing when no
  // drive holds it.
  std::optional<std::string> HostToDos(const HostText& host_path) const;
  // A PATH entry of the host in DOS form: a relative one is taken from the
  // current directory, and one that no drive holds is "". On POSIX one that
  // already starts with a drive letter and colon stays as written. The DOS
  // form (in any case) leads to that entry's folder from then on.
  std::string PathEntryToDos(std::string_view entry);
  // The entries PathEntryToDos gave "" for, as written, and why ("; the
  // PATH entry \\srv\bbs is on no drive (...)"); "" when none.
  std::string PassedOverEntries() const;

  // The nearest folder, from the current directory upwards and then from
  // also_from upwards, under which an absolute DOS path's components all
  // exist (matched as every path is): what its drive's variable would have
  // to name. When none does, the one folder beside such a folder that holds
  // it (~/dosd for a D: beside the board's ~/dosc), nearest first; nothing
  // when none holds it or two beside the same folder do.
  std::optional<HostText> AncestorHolding(
      std::string_view dos_path, const std::optional<HostText>& also_from = std::nullopt) const;

 private:
  struct Located {
    char Drive = 0;
    HostText Rest;  // below the root, without leading separators; "" at the root
  };
  // The drive whose root is the longest prefix of a full host path, the
  // lowest letter on a tie.
  std::optional<Located> Locate(const HostText& full_path) const;
  // from_root, when given, is the root of the path's drive for this walk.
  HostPath Walk(std::string_view dos_path, bool stop_before_last, std::string& last,
                const HostText* from_root = nullptr) const;

  // A root found without a variable, and where it came from, for MapText.
  struct Place {
    HostText Root;
    std::string From;
    std::string Conf = {};  // the configuration file that mounts it, if one does
  };
  // What a path on drive is walked from, with where it came from; nothing
  // when the drive has no root.
  std::optional<Place> PlaceFor(char drive, std::string_view dos_path) const;
  // Whether every component of an absolute path is found under root.
  bool Holds(const HostText& root, std::string_view dos_path) const;
  // Reads the mounts of a configuration file, "~" being home; each file once.
  void ReadConf(const HostText& file, const HostText& home);

  std::array<std::optional<HostText>, 26> roots_;
  // PATH entries passed over, as written: those on no drive, and those the
  // host could not form a path of (each with its error's words).
  std::vector<std::string> off_drives_, unsearched_;
  std::array<bool, 26> set_{};  // the drive's variable is set
  std::array<std::optional<Place>, 26> board_;
  std::array<std::vector<Place>, 26> mounts_;  // one Place per distinct root
  std::vector<HostText> confs_read_;
  std::array<HostError, 26> root_errors_{};
  BoundFolders<HostText> bound_;
};

// The separator of the entries of the host's PATH variable.
char PathListSeparator();

// The primitives each host fills in for the view, in its host_paths.cc.
namespace host_path {

// A variable of the environment in the host's text; nothing when unset.
std::optional<HostText> Variable(const char* name);
// The home folder of the user who runs the program; nothing when unknown.
std::optional<HostText> RunHome();
// The home folder of the owner of folder; nothing when unknown (or the
// host has no such owner).
std::optional<HostText> OwnerHome(const HostText& folder);
// The folders where DOSBox keeps its configuration for a home folder.
std::vector<HostText> DosboxConfFolders(const HostText& home);
// The folders in a folder, in byte order of their names; none when it
// cannot be read.
std::vector<HostText> SubFolders(const HostText& folder);
// The *.conf files of a folder, in byte order of their names; none when it
// cannot be read.
std::vector<HostText> ConfFiles(const HostText& folder);
// A small text file's bytes (at most max_bytes); nothing when unreadable.
std::optional<std::string> ReadSmallFile(const HostText& path, size_t max_bytes);
// A configuration file's text (its own character set) as host text.
HostText FromConfText(std::string_view text);
// Whether a host path is absolute, as DOSBox needs a mount's folder to be.
bool IsAbsolute(const HostText& path);
// Where a drive without a variable or another source comes from, for
// the drive map ("the host's root").
std::string_view DefaultRootWords();

// The value of drive letter's variable in the host's text; nothing when unset.
std::optional<HostText> DriveSetting(char letter);
// The root of a drive that has no variable; nothing when there is none.
std::optional<HostText> DefaultRoot(char letter);
// What the variable of a drive without a root is, for standard error.
std::string_view UnsetDriveState();
// The shell its sysop pastes a line of standard error into.
HintShell PasteShell();
// The host's words for a directory where a file was to be, when path is one.
std::optional<std::string> DirectoryWords(const HostText& path);
// Whether a drive's root, as a message, only says the drive's own root
// ("C:\\" for C:), so that naming it would say nothing new.
bool IsOwnRoot(char drive, const std::string& root_message);
// Whether a host path, as a message, is the DOS path itself (as DosToMessage
// gives it).
bool SameAsDos(const std::string& host_message, std::string_view dos_path);
// A PATH entry as the host's shell reads it (cmd drops double quotes).
std::string_view PathEntryAsRead(std::string_view entry, std::string& unquoted);

// The full form of a path (a relative one from the current directory; on
// POSIX symbolic links resolved where it exists), without trailing
// separators except for a root; nothing when the host cannot form it, with
// the host's error in error when given.
std::optional<HostText> FullPath(const HostText& path, HostError* error = nullptr);
// The current directory as the host gives it; 0 or the host's error.
HostError CurrentDirectory(HostText& path);
// Whether root is a prefix of path that ends at a separator.
bool Holds(const HostText& root, const HostText& path);
// The separators of host paths, and the one the host writes.
bool IsSeparator(HostText::value_type c);
HostText::value_type Separator();
// The folder above; false at a root.
bool ToParent(HostText& folder);
// Where a walk from a current directory that no drive holds starts: the
// floor it never goes above and the names below it.
void UnheldStart(const HostText& current, HostText& floor, std::vector<HostText>& below);

// DOS bytes (code page 437) as host text, and host names in DOS form with
// '\' between them.
HostText FromDos(std::string_view bytes);
std::string ToDos(const HostText& names);
// Host text for a message on standard error (UTF-8).
std::string ToMessage(const HostText& text);
// A DOS path for the same message: on Windows its code page 437 bytes as
// UTF-8, so that a line holds one encoding; on POSIX the bytes as they are.
std::string DosToMessage(std::string_view dos_path);
// Whether a PATH entry is already written in DOS form and stays as it is.
bool IsDosEntry(std::string_view entry);

// The entry of a directory that a DOS name means, or why there is none.
struct Entry {
  HostError Error = 0;
  bool InDirectory = false;  // the directory searched is itself the failure
  HostText Name;
};
Entry Match(const HostText& directory, const std::string& dos_name);
// Whether an entry of that path exists (a dangling link does).
bool Exists(const HostText& path);
// 0 when the entry a walk found exists, or the host's error for it.
HostError Probe(const HostText& path);
// The error of a path on an unmapped drive, on its directory part.
HostError NoSuchDrive();
// What an entry that is neither a file nor a folder is ("a FIFO", "a
// socket", "a device"); "" for a file, a folder or nothing.
std::string NotAFile(const HostText& path);
// Whether the error of reading the current directory means that it was
// deleted.
bool CurrentDirectoryGone(HostError error);

// Written once over the primitives (dos_view.cc).

// The non-empty names between the separators of a host path.
std::vector<HostText> Names(const HostText& path);
// A folder and a name with one separator between them.
HostText Join(const HostText& folder, const HostText& name);

}  // namespace host_path

}  // namespace vacant
