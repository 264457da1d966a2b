// The drives a DOSBox configuration file mounts: the MOUNT lines of its
// [autoexec] section, read as DOSBox runs them. Only text here; where the
// files are and whether a folder exists is the DOS view's business.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vacant {

// One drive a configuration mounts: its letter ('A' to 'Z') and the host
// folder as written (a "~" in it is for the reader to expand).
struct DosboxMount {
  char Drive = 0;
  std::string Folder;
};

// The drives that the [autoexec] section of a configuration's text mounts,
// in the order of their lines. "mount c ~/dosc", "MOUNT D "/srv/bbs uploads"
// -t cdrom": the command and its options in any case, a folder in double
// quotes, -t dir, cdrom or floppy. A drive mounted once stays so until a
// "mount -u" of it; a second mount of it is refused, as DOSBox refuses it.
// Lines of other sections, comments, REM, IMGMOUNT, "-t overlay" and a
// mount without a folder give nothing.
std::vector<DosboxMount> DosboxMounts(std::string_view conf_text);

}  // namespace vacant
