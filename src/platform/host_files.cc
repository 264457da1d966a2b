#include "platform/host_files.h"

#include "platform/dos_path.h"
#include "platform/drive_map.h"

namespace vacant {

int HostFileSystemBase::CurrentDirectory(int& drive, std::string& directory) {
  DosCurrent current = view_.Current();
  drive = current.Drive - 'A' + 1;
  if (current.Error == DosView::kNoDriveHoldsIt) return ecode::kInvalidDrive;
  if (current.Error != 0) return ECodeForHost(current.Error, PathPart::kDirectory);
  directory = current.Directory;
  return 0;
}

std::string HostFileSystemBase::HostTerms(std::string_view dos_path) {
  const std::string path(dos_path.substr(0, dos_path.find('\0')));
  const DosPath parsed = ParseDosPath(path);
  const char drive = parsed.Drive != 0 ? parsed.Drive : view_.Current().Drive;
  std::string out = path;
  const std::optional<HostText>& root = view_.Root(drive);
  if (!root) {
    out += UnmappedDriveText(
        drive, host_path::DriveSetting(drive) ? "is empty" : host_path::UnsetDriveState());
  } else {
    HostPath host = view_.Resolve(path);
    if (host.Error == 0) host.Error = host_path::Probe(host.Path);
    const std::string shown = host_path::ToMessage(host.Path);
    if (host.Error == 0) return out + " (" + shown + " on the host)";
    out += ": " + HostErrorWords(host.Error);
    if (!shown.empty())
      out += (host.Part == PathPart::kLast ? " at " : " (looked in ") + shown +
             (host.Part == PathPart::kLast ? "" : ")");
    out += std::string(" (") + drive + ": is " + host_path::ToMessage(*root) + ")";
  }
  std::optional<std::string> holder;
  if (std::optional<HostText> folder = view_.AncestorHolding(path))
    holder = host_path::ToMessage(*folder);
  return out + DriveSettingHint(drive, holder, root.has_value());
}

}  // namespace vacant
