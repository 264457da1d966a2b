// What the POSIX and Windows hosts' files do alike: the calls that only use
// the DOS view (dos_view.h), over the open files and the text channel of
// windowed_files.h. Each of those hosts' HostDosFileSystem derives from this
// and adds its opens and its text channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_view.h"
#include "platform/windowed_files.h"

namespace vacant {

// The host's primitive on its folders, in its host_files.cc.
namespace host_file {

// Counts the entries of folder (the one dos_pattern's folder leads to in
// view) that match last, dos_pattern's last component, under a DOS search
// attribute.
int CountIn(const DosView& view, const HostText& folder, std::string_view dos_pattern,
            const std::string& last, uint8_t attributes, int& count);
}  // namespace host_file

// The files of a host seen through the DOS view (dos_view.h): the current
// directory, the PATH entries, the searches and the words for standard error,
// over the open files of windowed_files.h.
class HostFileSystemBase : public WindowedFileSystem {
 public:
  // The drive map is read from the environment now (see dos_view.h). The
  // PATH separator is the host's, and a directory as long as the system's
  // longest path.
  explicit HostFileSystemBase(uint32_t window_bytes = kWindowBytes)
      : WindowedFileSystem(window_bytes) {
    path_separator_ = PathListSeparator();
    directory_room_ = kLongestHostPath;
  }

  const DosView& View() const { return view_; }

  // Nothing matching is 258.
  int CountMatches(std::string_view dos_pattern, uint8_t attributes, int& count) override;

  // 256 + 15 (invalid drive) when no mapped drive holds the host's current
  // directory; drive is then C: (3).
  int CurrentDirectory(int& drive, std::string& directory) override;

  std::string PathEntryToDos(std::string_view entry) override {
    return view_.PathEntryToDos(entry);
  }
  std::string PassedOverEntries() const override { return view_.PassedOverEntries(); }

  // The drive map of the DOS view (dos_view.h).
  void BoardFound(std::string_view makewild_dos_path, std::string_view allfiles_dos_path) override {
    view_.BoardFound(makewild_dos_path, allfiles_dos_path);
  }
  std::string DriveMapText(std::string_view sought_dos_path) override {
    return view_.MapText(sought_dos_path);
  }

  // The host path a DOS path leads to, or why it leads nowhere: the host's
  // words for the error and the path tried, an unmapped drive's variable,
  // and the setting that an ancestor of the current directory holding the
  // path would need.
  std::string HostTerms(std::string_view dos_path) override { return HostTermsNear(dos_path, ""); }
  // Also an ancestor of the folder that holds near_dos_path.
  std::string HostTermsNear(std::string_view dos_path, std::string_view near_dos_path) override;
  std::string ResultText(int result) override { return DescribeECode(result); }
  // A directory in place of the file is said in the host's words.
  std::string ResultTextAt(int result, std::string_view dos_path) override;

  // The words that ran the program (its name as run, then its arguments),
  // for the hint that runs it again.
  void SetCommandWords(std::vector<std::string> words) { command_words_ = std::move(words); }

 protected:
  DosView view_;
  std::vector<std::string> command_words_;
};

}  // namespace vacant
