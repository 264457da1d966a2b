// A platform for tests: the screen kept as cells, files kept in memory under
// DOS paths, a scripted clock and keyboard, and hooks to inject failures.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace vacant {

// Files and directories in memory. Paths are DOS paths; names match without
// regard to ASCII case. Drives that hold nothing do not exist (259). The text
// file replaces its old self at once; DiscardText puts the old one back.
class MemoryDosFileSystem : public DosFileSystem {
 public:
  MemoryDosFileSystem();

  // Adds a file (and its directories); replaces one of the same name.
  void AddFile(std::string_view dos_path, std::string bytes, uint8_t attributes = 0);
  void AddDirectory(std::string_view dos_path);
  // The current drive letter and directory ("" for the root).
  void SetCurrent(char drive, std::string_view directory);
  // A file's bytes, or nothing when there is no such file.
  std::optional<std::string> FileBytes(std::string_view dos_path) const;
  bool Exists(std::string_view dos_path) const;
  int OpenHandleCount() const { return static_cast<int>(handles_.size()); }
  // Every file and its bytes, by canonical path: for comparing before and after.
  std::map<std::string, std::string> Snapshot() const;

  // Called before every operation with its name ("CountMatches", "OpenRead",
  // "CloseHandle", "FileSize", "ReadAt", "CurrentDirectory") and path (or "");
  // a non-zero result is returned in place of the operation's own.
  std::function<int(std::string_view op, std::string_view path)> Inject;
  // Counts of calls, for tests of how the files are read.
  std::map<std::string, int> Calls;

  int CurrentDirectory(int& drive, std::string& directory) override;
  int CountMatches(std::string_view dos_pattern, uint8_t attributes, int& count) override;
  int OpenRead(std::string_view dos_path, int& handle) override;
  int CloseHandle(int handle) override;
  int FileSize(int handle, int64_t& size) override;
  int ReadAt(int handle, int64_t position, uint8_t* buffer, uint32_t count, uint32_t& got) override;
  void CreateText(std::string_view dos_name) override;
  void WriteText(std::string_view bytes) override;
  void CloseText() override;
  void DiscardText() noexcept override;
  // An open text file is discarded first; then the old file, if any, is there.
  OutputEnd TextEnd(std::string_view dos_name, std::string& name) noexcept override;

  // Called before every text-file operation ("CreateText", "WriteText",
  // "CloseText"); it may throw RuntimeFailure.
  std::function<void(std::string_view op)> TextHook;

 private:
  struct Node {
    bool directory = false;
    std::string name;  // as added, for listing
    std::string bytes;
    uint8_t attributes = 0;
  };
  struct OpenFileState {
    std::string key;
    int64_t pointer = 0;
  };
  // Canonical key of a path ("C:\DIR\FILE", upper case), or a DOS result code.
  int Resolve(std::string_view dos_path, std::string& key, bool want_parent_only = false) const;
  int Injected(std::string_view op, std::string_view path);

  std::map<std::string, Node> nodes_;
  std::map<int, OpenFileState> handles_;
  int next_handle_ = 5;
  char drive_ = 'C';
  std::string directory_;
  std::optional<std::string> text_key_;
  std::optional<Node> text_previous_;  // what the text file replaced
};

class FakePlatform : public Platform {
 public:
  FakePlatform();

  MemoryDosFileSystem& Memory() { return memory_; }
  DosFileSystem& CheckedFiles() override { return other_files_ ? *other_files_ : memory_; }
  // Runs against other files (for example the host's) instead of the memory ones.
  void UseFiles(DosFileSystem* files) { other_files_ = files; }

  // Scripted inputs.
  std::string CommandLine;
  std::string Date = "12-22-2026";
  std::map<std::string, std::string> Environment;
  uint16_t Flags = 0x81;    // the colour scheme; 0 gives monochrome
  bool HasReader = true;    // what ScreenHasReader answers
  double Clock = 36000.25;  // seconds since midnight
  double ClockStep = 0.01;  // each reading advances the clock by this much
  // Clock readings at which a key is pressed; each is taken by one poll.
  std::vector<double> KeyPresses;
  int32_t Pool = kFarPoolBytes;
  bool RefuseAllocation = false;
  bool RefuseFree = false;
  bool RefuseWorkspace = false;  // the sort's working memory at reservation
  // Called before every run-time service with its name; may throw RuntimeFailure.
  std::function<void(std::string_view service)> ServiceHook;

  // What the run did.
  std::vector<std::pair<int, int>> Tones;  // hertz, ticks
  std::string Stderr;
  std::string Stdout;  // WriteInformation's text
  int KeysTaken = 0;
  int ClockReadings = 0;
  int64_t FreeDosMemory = 0;
  int LiveBlocks() const { return static_cast<int>(blocks_.size()); }

  void MoveCursor(int row, int column) override;
  void SetColours(int foreground, int background) override;
  void ClearScreen() override;
  void WriteText(std::string_view text) override;
  void WriteLine(std::string_view text) override;
  DisplayProbe ProbeDisplay() override;
  bool ScreenHasReader() override { return HasReader; }
  bool PollKey() override;
  void PlayTone(int hertz, int ticks) override;
  double ClockSeconds() override;
  std::string DateText() override;
  std::string CommandLineText() override;
  std::optional<std::string> EnvironmentValue(std::string_view name) override;
  void OpenTextFile(std::string_view dos_name) override;
  void FileWriteText(std::string_view text) override;
  void FileWriteLine(std::string_view text) override;
  void CloseFiles() override;
  void DiscardFiles() override;
  int32_t ResizeFarPool(int32_t delta_bytes) override;
  uint8_t* AllocateParagraphs(uint32_t paragraphs, uint32_t& largest) override;
  bool FreeParagraphs(uint8_t* block) override;
  uint8_t* AllocateWorkspace(size_t bytes) override;
  void ReportUntrappedFailure(const RuntimeFailure& failure) override;
  void WriteErrorLine(std::string_view line) override;
  void WriteInformation(std::string_view text) override;

 private:
  void Service(std::string_view name);

  MemoryDosFileSystem memory_;
  DosFileSystem* other_files_ = nullptr;
  std::map<uint8_t*, std::unique_ptr<uint8_t[]>> blocks_;
  std::map<uint8_t*, int64_t> block_bytes_;
};

}  // namespace vacant
