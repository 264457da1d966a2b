// Where DOS paths lead on the host, and the host's words for it: the PATH
// entries, the drive map, the lines on standard error about a path.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vacant {

class DosPlaces {
 public:
  virtual ~DosPlaces() = default;

  // The separator of the PATH variable's entries (';' on DOS).
  char PathSeparator() const { return path_separator_; }
  // A PATH entry in DOS form ("C:\WC"), as LocateFile reports it; "" when
  // no drive holds it, so that the search passes it over.
  virtual std::string PathEntryToDos(std::string_view entry) { return std::string(entry); }
  // The characters of the directory text the run gives LocateFile: DOS's 67.
  // A host's PATH entry is a host path, searched whatever its length.
  size_t DirectoryRoom() const { return directory_room_; }
  // The PATH entries PathEntryToDos could give no DOS form, each with why,
  // for the line that says the file is in no PATH directory ("" for none).
  virtual std::string PassedOverEntries() const { return ""; }

  // MAKEWILD.DAT was found at makewild_dos_path and names the database at
  // allfiles_dos_path: a host whose drives are folders may place that drive
  // from the board's folder. DOS has its drives already.
  virtual void BoardFound(std::string_view makewild_dos_path, std::string_view allfiles_dos_path) {
    (void)makewild_dos_path;
    (void)allfiles_dos_path;
  }
  // The drive map, one drive a line with where each came from, as a path to
  // sought_dos_path would use it ("" when nothing is sought); DOS has no map.
  virtual std::string DriveMapText(std::string_view sought_dos_path) {
    (void)sought_dos_path;
    return "";
  }

  // For the line on standard error: where a DOS path leads in the host's
  // terms and, when it leads nowhere, what setting would find it.
  virtual std::string HostTerms(std::string_view dos_path) { return std::string(dos_path); }
  // The same for a path that another file named: the setting is also looked
  // for from that file's folder (near_dos_path) upwards.
  virtual std::string HostTermsNear(std::string_view dos_path, std::string_view near_dos_path) {
    (void)near_dos_path;
    return HostTerms(dos_path);
  }
  // The host's own words for a result code of these calls.
  virtual std::string ResultText(int result) { return "DOS result " + std::to_string(result); }
  // The same for a call on dos_path, in the host's terms where the code
  // stands for more than one thing (261 for a directory).
  virtual std::string ResultTextAt(int result, std::string_view dos_path) {
    (void)dos_path;
    return ResultText(result);
  }

 protected:
  // Set by a host whose PATH and paths are its own, not DOS's.
  char path_separator_ = ';';
  size_t directory_room_ = 67;
};

}  // namespace vacant
