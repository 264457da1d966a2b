// Text file channel 1: the run's one output file, CR LF line ends, bytes
// written as they are.
#pragma once

#include <string>
#include <string_view>

#include "platform/output_end.h"

namespace vacant {

class OutputChannel {
 public:
  virtual ~OutputChannel() = default;

  // Creates the file anew in place of an existing one of the same DOS name.
  // These throw RuntimeFailure.
  virtual void OpenTextFile(std::string_view dos_name) = 0;
  virtual void FileWriteText(std::string_view text) = 0;
  virtual void FileWriteLine(std::string_view text) = 0;
  virtual void CloseFiles() = 0;
  // What is on the disk of the text file if the run ends now, and the name
  // to say it with (output_end.h); asked also after a signal, so it never
  // throws.
  virtual OutputEnd TextEnd(std::string_view dos_name, std::string& name) noexcept = 0;
  // Closes the channel on a run that fails: an output file not yet complete
  // leaves the old one in place.
  virtual void DiscardFiles() = 0;
};

}  // namespace vacant
