// DOS's own files behind the program's DOS paths and handles, and the text
// file channel, on DOS.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/host_text_channel.h"
#include "platform/windowed_files.h"

namespace vacant {

// Every call is DOS's own (INT 21h), its result code as DOS gives it
// (host_calls.h): the paths are DOS's, and so are the current drive and
// directory, the searches and the sharing of an open. A device error comes
// back as its critical-error code, answered Fail, never as DOS's prompt.
// Files are read through the read-ahead windows of windowed_files.h, in the
// heap above 1 MB, each refill read in pieces of the transfer buffer.
class HostDosFileSystem : public WindowedFileSystem {
 public:
  HostDosFileSystem() { SetText(text_); }
  ~HostDosFileSystem();

  int CurrentDirectory(int& drive, std::string& directory) override;
  // Nothing matching is 258.
  int CountMatches(std::string_view dos_pattern, uint8_t attributes, int& count) override;
  // Read access, denying nothing where DOS has sharing (3.00 and later).
  int OpenRead(std::string_view dos_path, int& handle) override;
  // A device (CON, NUL) is no data file: 261, access denied.
  int OpenWithMode(std::string_view dos_path, uint8_t mode, int& handle) override;
  // The file as DOS names it after SUBST and JOIN (TRUENAME).
  void NoteDataFile(std::string_view dos_path) override;
  // Where DOS looked, for a path that leads nowhere: "MAKEWILD.DAT: file not
  // found at C:\EMPTY\MAKEWILD.DAT".
  std::string HostTerms(std::string_view dos_path) override;

 private:
  HostTextChannel text_;
};

}  // namespace vacant
