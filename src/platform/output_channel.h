// Text file channel 1: the run's one output file, CR LF line ends, bytes
// written as they are; and beneath it, the text file on the host's files.
#pragma once

#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/output_end.h"

namespace vacant {

// The text file channel on the host's files, beneath OutputChannel.
class TextFiles {
 public:
  virtual ~TextFiles() = default;

  // The text file channel: created anew in place of an existing file of the
  // same DOS name. These throw RuntimeFailure; a failed write or close drops
  // the channel, so a later CloseText does nothing.
  virtual void CreateText(std::string_view dos_name) = 0;
  virtual void WriteText(std::string_view bytes) = 0;
  virtual void CloseText() = 0;
  // A data file the run found, opened or not (a DOS path): the text file
  // may never be it, by any link.
  virtual void NoteDataFile(std::string_view dos_path) { (void)dos_path; }
  // The text file the run will make: what a second signal says from now on
  // speaks of it.
  virtual void ExpectText(std::string_view dos_name) { (void)dos_name; }
  // What a run that ends now leaves of the text file of dos_name (an open
  // one discarded), and the name to say it with (output_end.h). Never throws.
  virtual OutputEnd TextEnd(std::string_view dos_name, std::string& name) noexcept {
    name = std::string(dos_name);
    return OutputEnd::kAsBefore;
  }
  // Ends a text file that is not complete: where the host can, the file it
  // was to replace stays as it was. Never throws.
  virtual void DiscardText() noexcept {
    try {
      CloseText();
    } catch (const RuntimeFailure&) {
    }
  }
};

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
