/*
 * Answers DOS-path questions through view_, which maps drives and folders to the host. The two
 * calls that return a code pass a view error through ECodeForHost as a directory fault, so a bad
 * folder is told apart from a pattern that matches nothing. The wording calls resolve the path
 * afresh when asked, so their text describes the disk at that moment, not at the time of the
 * failure.
 */
#include "platform/host_files.h"

#include "platform/dos_path.h"
#include "platform/drive_map.h"

namespace vacant {

int HostFileSystemBase::CountMatches(std::string_view dos_pattern, uint8_t attributes, int& count) {
  count = 0;
  std::string last;
  const HostPath directory = view_.ResolveDirectory(dos_pattern, last);
  if (directory.Error != 0) return ECodeForHost(directory.Error, PathPart::kDirectory);
  // A pattern that ends at a folder, with no last component, has nothing to match; count is still
  // 0 here.
  if (last.empty()) return ecode::kFileNotFound;
  if (const int result =
          host_file::CountIn(view_, directory.Path, dos_pattern, last, attributes, count);
      result != 0)
    return result;
  // Success therefore implies a count of at least 1.
  return count > 0 ? 0 : ecode::kFileNotFound;
}

int HostFileSystemBase::CurrentDirectory(int& drive, std::string& directory) {
  DosCurrent current = view_.Current();
  // Set before the error checks, so the caller gets a drive number even on failure: 'C' - 'A' + 1
  // is 3.
  drive = current.Drive - 'A' + 1;
  if (current.Error == DosView::kNoDriveHoldsIt) return ecode::kInvalidDrive;
  if (current.Error != 0) return ECodeForHost(current.Error, PathPart::kDirectory);
  directory = current.Directory;
  return 0;
}

std::string HostFileSystemBase::HostTermsNear(std::string_view dos_path,
                                              std::string_view near_dos_path) {
  const std::string path(dos_path.substr(0, dos_path.find('\0')));
  const DosPath parsed = ParseDosPath(path);
  const char drive = parsed.Drive != 0 ? parsed.Drive : view_.Current().Drive;
  std::string out = host_path::DosToMessage(path);
  const DosCurrent current = view_.Current();
  // "FILE" and "" are relative; "\FILE" and "D:FILE" are not.
  const bool relative = parsed.Drive == 0 && (path.empty() || path[0] != '\\');
  // A relative path is walked from the current directory, on its drive's own root.
  const std::optional<HostText> root = relative ? view_.Root(drive) : view_.RootFor(drive, path);
  // Tested before the root, because a deleted current directory would otherwise be reported as a
  // drive or path fault. kNoDriveHoldsIt is excluded since it is -1, not a host error to put into
  // words.
  if (relative && current.Error != 0 && current.Error != DosView::kNoDriveHoldsIt &&
      host_path::CurrentDirectoryGone(current.Error))
    return out + ": the current directory was deleted, " + HostErrorWords(current.Error) +
           "; change to the board's folder again";
  if (!root) {
    const HostError root_error = view_.RootError(drive);
    // Three cases in order: a root that failed with an error, a setting that exists but gives no
    // root, and no setting at all.
    const std::string state = root_error != 0 ? "names a folder " + std::string(kTheSystem) +
                                                    " cannot reach: " + HostErrorWords(root_error)
                              : host_path::DriveSetting(drive)
                                  ? std::string("is empty")
                                  : std::string(host_path::UnsetDriveState());
    out += UnmappedDriveText(drive, state) + view_.DisagreementText(drive);
  } else {
    HostPath host = view_.Resolve(path);
    // Resolving can succeed on a path that still cannot be used; the probe's error then takes the
    // failure branch below.
    if (host.Error == 0) host.Error = host_path::Probe(host.Path);
    const std::string shown = host_path::ToMessage(host.Path);
    // The host path is named once, and only when it says something the DOS
    // path does not; no parentheses stand inside others.
    if (host.Error == 0) {
      const std::string kind = host_path::NotAFile(host.Path);
      const std::string on = " on " + std::string(kTheSystem);
      if (!kind.empty()) return out + " (" + shown + on + " is " + kind + ", not a file)";
      return host_path::SameAsDos(shown, out) ? out : out + " (" + shown + on + ")";
    }
    out += ": " + HostErrorWords(host.Error);
    const std::string root_shown = host_path::ToMessage(*root);
    const bool say_root = !host_path::IsOwnRoot(drive, root_shown);
    // A fault on the last component names the full path tried ("at"); a fault on the way names
    // where the search stood ("looked in").
    if (!shown.empty() && host.Part == PathPart::kLast) {
      out += " at " + shown;
      if (say_root) out += std::string(" (") + drive + ": is " + root_shown + ")";
    } else if (!shown.empty()) {
      out += " (looked in " + shown +
             (say_root ? std::string(", ") + drive + ": is " + root_shown : std::string()) + ")";
    } else if (say_root) {
      out += std::string(" (") + drive + ": is " + root_shown + ")";
    }
    out += view_.DisagreementText(drive);
  }
  std::optional<HostText> near_folder;
  if (!near_dos_path.empty()) {
    HostPath near = view_.Resolve(near_dos_path);
    // ToParent changes near.Path in place, so the folder is copied only after it succeeds. A near
    // path that does not resolve just leaves the hint without it.
    if (near.Error == 0 && host_path::ToParent(near.Path)) near_folder = near.Path;
  }
  std::optional<std::string> holder;
  if (std::optional<HostText> folder = view_.AncestorHolding(path, near_folder))
    holder = host_path::ToMessage(*folder);
  return out +
         DriveSettingHint(drive, holder, root.has_value(), host_path::PasteShell(), command_words_);
}

std::string HostFileSystemBase::ResultTextAt(int result, std::string_view dos_path) {
  // Only this code can mean a directory stands where a file was expected, so other results skip
  // the lookup.
  if (result == ecode::kAccessDenied) {
    HostPath host = view_.Resolve(dos_path.substr(0, dos_path.find('\0')));
    if (host.Error == 0)
      if (std::optional<std::string> words = host_path::DirectoryWords(host.Path)) return *words;
  }
  return ResultText(result);
}

}  // namespace vacant
