// The platform on a POSIX host: a terminal for the console, the host's files
// seen through DOS paths (dos_view.h), and the host's clock and environment.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_view.h"
#include "platform/platform.h"

namespace vacant {

// The host's files behind DOS paths and DOS result codes. Handles are 5 and
// up (0 is never given out), at most kMaxHandles open at once.
class HostDosFileSystem : public DosFileSystem {
 public:
  static constexpr int kFirstHandle = 5;
  static constexpr int kMaxHandles = 20;
  // Bytes the text channel gathers before it writes them out.
  static constexpr size_t kTextBufferBytes = 64 * 1024;

  // The drive map is read from the environment now (see dos_view.h).
  HostDosFileSystem() = default;
  ~HostDosFileSystem() override;
  HostDosFileSystem(const HostDosFileSystem&) = delete;
  HostDosFileSystem& operator=(const HostDosFileSystem&) = delete;

  const DosView& View() const { return view_; }

  // 256 + 15 (invalid drive) when no mapped drive holds the host's current
  // directory; drive is then C: (3).
  int CurrentDirectory(int& drive, std::string& directory) override;
  // Symbolic links are followed: a dangling one or a loop matches nothing.
  // Hidden files are those whose names start with '.'; the host has no
  // system files or volume labels. Nothing matching is 258.
  int CountMatches(std::string_view dos_pattern, uint8_t attributes, int& count) override;
  // A directory is 261 (access denied), as on DOS; no free handle is 260.
  int OpenRead(std::string_view dos_path, int& handle) override;
  int CloseHandle(int handle) override;
  int FileSize(int handle, int64_t& size) override;
  // One positioned read of the host per call.
  int ReadAt(int handle, int64_t position, uint8_t* buffer, uint32_t count,
             uint32_t& got) override;

  // An existing entry of the DOS name (found as every path is) is replaced;
  // otherwise the file is made with the name as written. Failure numbers as
  // host_errors.h gives them; writing with no channel open is failure 75.
  void CreateText(std::string_view dos_name) override;
  void WriteText(std::string_view bytes) override;
  void CloseText() override;

  char PathSeparator() const override { return PathListSeparator(); }
  std::string PathEntryToDos(std::string_view entry) override {
    return view_.PathEntryToDos(entry);
  }

 private:
  struct OpenHandle {
    int Fd = -1;
    int64_t Pointer = 0;
  };
  OpenHandle* Find(int handle);
  // Writes out the text buffer; on failure drops the channel and throws.
  void FlushText();
  [[noreturn]] void DropText(int error_number, std::string_view action);

  DosView view_;
  std::array<OpenHandle, kMaxHandles> handles_{};
  int text_fd_ = -1;
  std::string text_name_;
  std::string text_buffer_;
};

struct HostOptions {
  int InputFd = 0;
  int OutputFd = 1;
  int ErrorFd = 2;
  int32_t FarPoolBytes = kFarPoolBytes;
};

// The console is drawn live on a terminal of at least 80x25; otherwise
// nothing is shown while the program runs and Finish writes the final screen
// as 25 lines of UTF-8. SIGINT, SIGTERM and SIGHUP make the next service call
// throw RunInterrupted; a second one while the first is pending restores the
// terminal and ends the process at once with 128 + the signal. Only one
// HostPlatform may exist at a time, since the signal handlers are the
// process's.
class HostPlatform : public Platform {
 public:
  HostPlatform(int argc, char** argv, HostOptions options = {});
  ~HostPlatform() override;
  HostPlatform(const HostPlatform&) = delete;
  HostPlatform& operator=(const HostPlatform&) = delete;

  // Writes out what is pending, restores colours, terminal modes and signal
  // handlers, and dumps the screen when it was not drawn live. Only the
  // first call does anything; it never throws.
  void Finish();
  bool DrawsLive() const { return live_; }

  void MoveCursor(int row, int column) override;
  void SetColours(int foreground, int background) override;
  void ClearScreen() override;
  void WriteText(std::string_view text) override;
  void WriteLine(std::string_view text) override;
  // Mode 3, 80x25, 256 KiB; DisplayFlags 0 when NO_COLOR is set or TERM is
  // unset or "dumb", else 0x81.
  DisplayProbe ProbeDisplay() override;
  bool PollKey() override;
  // The bell on a terminal, then a pause of the tone's length.
  void PlayTone(int hertz, int ticks) override;
  // Waits for the next hundredth of a second first, so a loop that polls the
  // clock sleeps instead of spinning.
  double ClockSeconds() override;
  std::string DateText() override;
  std::string CommandLineText() override;
  std::optional<std::string> EnvironmentValue(std::string_view name) override;

  // Giving back more than the pool holds changes nothing (the caller sees
  // the size it did not expect); growing takes at most the free DOS memory.
  int32_t ResizeFarPool(int32_t delta_bytes) override;
  // Blocks come out of the free DOS memory that the pool gave back; they are
  // zeroed.
  uint8_t* AllocateParagraphs(uint32_t paragraphs, uint32_t& largest) override;
  bool FreeParagraphs(uint8_t* block) override;
  int64_t FreeDosMemory() const { return free_dos_bytes_; }

  DosFileSystem& Files() override;
  void ReportUntrappedFailure(const RuntimeFailure& failure) override;

 private:
  // Throws RunInterrupted when a signal has arrived.
  void CheckSignal() const;
  // Appends the escapes that bring the terminal up to the screen.
  void Redraw();
  // Brings the terminal's cursor from where it stands to column of row by
  // drawing the cells between again, when that is short; false otherwise.
  bool RedrawGap(int row, int column);
  void Flush();
  void WriteAll(int fd, std::string_view bytes) const;
  void MoveTerminalCursor(int row, int column);

  HostOptions options_;
  std::string command_line_;
  bool live_ = false;
  bool keyboard_ = false;
  bool finished_ = false;
  std::string out_;  // escapes not yet written
  // What the terminal shows, and where its cursor and colours stand
  // (0 and -1: not known).
  std::array<std::array<ScreenCell, Screen::kColumns>, Screen::kRows> shown_{};
  bool dirty_ = false;
  int term_row_ = 0;
  int term_column_ = 0;
  int term_foreground_ = -1;
  int term_background_ = -1;

  int32_t pool_bytes_;
  int64_t free_dos_bytes_ = 0;
  std::map<uint8_t*, int64_t> blocks_;
  HostDosFileSystem files_;
};

}  // namespace vacant
