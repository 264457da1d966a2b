// The one seam between VACANT's logic and the machine it runs on.
//
// The logic sees a PC of the old kind, one concern to a header: the screen
// and keys (console.h), the clock and environment (clock.h), files named by
// DOS paths (dos_files.h), one text file channel (output_channel.h), and
// memory with a far-memory pool (memory.h). Platform is the one object that
// holds them. Two implementations exist: the host's (host_platform.h, over
// what every host shares in host_base.h) and a fake for tests
// (fake_platform.h). Nothing outside src/platform includes a system header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/failure.h"
#include "platform/memory.h"
#include "platform/output_channel.h"
#include "platform/signal_flag.h"

namespace vacant {

class Platform : public Console,
                 public RunEnvironment,
                 public OutputChannel,
                 public MemoryAllocator {
 public:
  // The text file channel, on the host's files (DosFileSystem's CreateText
  // and the rest).
  void OpenTextFile(std::string_view dos_name) override { Files().CreateText(dos_name); }
  void FileWriteText(std::string_view text) override { Files().WriteText(text); }
  void FileWriteLine(std::string_view text) override {
    Files().WriteText(text);
    Files().WriteText("\r\n");
  }
  void CloseFiles() override { Files().CloseText(); }
  OutputEnd TextEnd(std::string_view dos_name, std::string& name) noexcept override {
    try {
      return Files().TextEnd(dos_name, name);
    } catch (...) {
      name = std::string(dos_name);
      return OutputEnd::kAsBefore;
    }
  }
  void DiscardFiles() override { Files().DiscardText(); }

  // Far-memory pool: resizes by delta (0 asks) and returns the new size.
  virtual int32_t ResizeFarPool(int32_t delta_bytes) = 0;

  // The host's files, after what the platform must do first (act on a
  // signal that came, show a screen that changed). Every record's read comes
  // here, so when a host has said where its files are and neither a signal
  // nor a change is up, that is all: two flags read inline.
  DosFileSystem& Files() {
    if (ready_files_ != nullptr && !screen_changed_ && !signal_flag::Up()) [[likely]]
      return *ready_files_;
    return CheckedFiles();
  }

 protected:
  // Files() when the inline test does not suffice: the host's checks, then
  // its files.
  virtual DosFileSystem& CheckedFiles() = 0;

  // Set by a host whose Files() needs nothing first but the signal flag and
  // screen_changed_; nullptr sends every call to CheckedFiles.
  DosFileSystem* ready_files_ = nullptr;
};

}  // namespace vacant
