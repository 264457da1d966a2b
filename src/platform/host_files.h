// What the host's files do alike on every host: the numbering of handles
// and the calls that only use the DOS view (dos_view.h): the current
// directory, the PATH entries, and the words for standard error. Each host's
// HostDosFileSystem derives from this and adds its handles, its search and
// its text channel.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_view.h"
#include "platform/handle_table.h"
#include "platform/platform.h"

namespace vacant {

class HostFileSystemBase : public DosFileSystem {
 public:
  // Handles are numbered as handle_table.h says.
  static constexpr int kFirstHandle = kFirstDosHandle;
  static constexpr int kMaxHandles = kMaxDosHandles;

  // The drive map is read from the environment now (see dos_view.h).
  HostFileSystemBase() = default;
  HostFileSystemBase(const HostFileSystemBase&) = delete;
  HostFileSystemBase& operator=(const HostFileSystemBase&) = delete;

  const DosView& View() const { return view_; }

  // 256 + 15 (invalid drive) when no mapped drive holds the host's current
  // directory; drive is then C: (3).
  int CurrentDirectory(int& drive, std::string& directory) override;

  char PathSeparator() const override { return PathListSeparator(); }
  std::string PathEntryToDos(std::string_view entry) override {
    return view_.PathEntryToDos(entry);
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
