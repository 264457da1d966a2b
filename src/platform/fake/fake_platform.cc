/*
 * Stands in for DOS and the machine in memory, so that a run can be driven and inspected without
 * real files, keys or time. Files and folders are nodes in one flat map, keyed by upper-case full
 * path; Resolve turns a DOS path into such a key and the file calls then look the key up. A handle
 * holds a key and a read pointer, and at most one text file is being written at a time, with the
 * node it replaced kept until it is known to be wanted. FakePlatform passes most services through
 * a hook that may throw before they act, then records the call, answers from its public fields or
 * hands on to Platform.
 */
#include "platform/fake/fake_platform.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_errors.h"
#include "platform/dos_path.h"

namespace vacant {

namespace {

// Builds the map key of the first count components: with {"wc", "a.txt"}, drive C and count 1 it
// gives "C:\WC". Only a root key ends in a backslash, which ParentKey relies on.
std::string Join(char drive, const std::vector<std::string>& parts, size_t count) {
  std::string key(1, drive);
  key += ":";
  for (size_t i = 0; i < count; ++i) {
    key += '\\';
    key += AsciiUpper(parts[i]);
  }
  if (count == 0) key += "\\";
  return key;
}

std::string ParentKey(const std::string& key) {
  size_t slash = key.rfind('\\');
  // The backslash at index 2 belongs to the root, so it is kept: "C:\WC" gives "C:\" and "C:\WC\A"
  // gives "C:\WC". A root comes out as its own parent.
  if (slash <= 2) return key.substr(0, 3);
  return key.substr(0, slash);
}

}  // namespace

// A drive exists only once its root node does, so without this a new file system would answer
// "path not found" to everything.
MemoryDosFileSystem::MemoryDosFileSystem() { AddDirectory("C:\\"); }

// Walks the text of the path first and checks the map afterwards. A missing last component is not
// an error here; the callers find that out by looking up the key. With want_parent_only the key is
// the folder, a '|' and the last component as written, such as "C:\WC|*.txt".
int MemoryDosFileSystem::Resolve(std::string_view dos_path, std::string& key,
                                 bool want_parent_only) const {
  DosPath path = ParseDosPath(dos_path);
  const char drive = path.Drive ? path.Drive : drive_;
  // A drive that holds nothing does not exist: nothing is found on it.
  if (!nodes_.count(std::string(1, drive) + ":\\")) return ecode::kPathNotFound;
  std::vector<std::string> parts;
  if (!path.Absolute) {
    DosPath current = ParseDosPath(directory_);
    // Only the current drive has a current directory; a relative path on another drive starts at
    // its root.
    if (drive == drive_) parts = current.Components;
  }
  for (auto& c : path.Components) {
    if (c == ".") continue;
    if (c == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(c);
  }
  const size_t dirs = parts.empty() ? 0 : parts.size() - 1;
  // Checks the folders above the last component: for "C:\WC\SUB\A.TXT" that is C:\WC and then
  // C:\WC\SUB. A file in the place of a folder counts as a missing path.
  for (size_t i = 1; i <= dirs; ++i) {
    auto it = nodes_.find(Join(drive, parts, i));
    if (it == nodes_.end() || !it->second.directory) return ecode::kPathNotFound;
  }
  key = Join(drive, parts, want_parent_only ? dirs : parts.size());
  // A path that ends at the root has no last component and gets no '|', which is how CountMatches
  // recognises it.
  if (want_parent_only && !parts.empty()) key += "|" + parts.back();
  return 0;
}

// Counts the call before asking the hook, so failed calls are counted too. A result other than 0
// is returned by the caller in place of doing its work.
int MemoryDosFileSystem::Injected(std::string_view op, std::string_view path) {
  ++Calls[std::string(op)];
  return Inject ? Inject(op, path) : 0;
}

void MemoryDosFileSystem::AddDirectory(std::string_view dos_path) {
  DosPath path = ParseDosPath(dos_path);
  const char drive = path.Drive ? path.Drive : drive_;
  // Adding a folder again only rewrites its own node; the entries below it have keys of their own
  // and stay.
  nodes_[std::string(1, drive) + ":\\"] = Node{true, "", "", attribute::kDirectory};
  for (size_t i = 1; i <= path.Components.size(); ++i)
    nodes_[Join(drive, path.Components, i)] =
        Node{true, path.Components[i - 1], "", attribute::kDirectory};
}

void MemoryDosFileSystem::AddFile(std::string_view dos_path, std::string bytes,
                                  uint8_t attributes) {
  DosPath path = ParseDosPath(dos_path);
  const char drive = path.Drive ? path.Drive : drive_;
  if (!path.Absolute) {
    DosPath current = ParseDosPath(directory_);
    current.Components.insert(current.Components.end(), path.Components.begin(),
                              path.Components.end());
    path.Components = current.Components;
  }
  // The path must have at least one component, the file's name; what comes before it is created as
  // folders.
  std::vector<std::string> dirs(path.Components.begin(), path.Components.end() - 1);
  std::string dir_path = std::string(1, drive) + ":\\";
  for (auto& d : dirs) dir_path += d + "\\";
  AddDirectory(dir_path);
  nodes_[Join(drive, path.Components, path.Components.size())] =
      Node{false, path.Components.back(), std::move(bytes), attributes};
}

void MemoryDosFileSystem::SetCurrent(char drive, std::string_view directory) {
  drive_ = drive;
  directory_ = directory;
  // The folder is created along with the setting, since Resolve refuses relative paths whose
  // folders have no nodes.
  AddDirectory(std::string(1, drive) + ":\\" + std::string(directory));
}

// Looks without going through Injected, so a check made by a test neither changes Calls nor fails
// on demand. A folder gives nothing, just as a missing file does.
std::optional<std::string> MemoryDosFileSystem::FileBytes(std::string_view dos_path) const {
  std::string key;
  if (Resolve(dos_path, key) != 0) return std::nullopt;
  auto it = nodes_.find(key);
  if (it == nodes_.end() || it->second.directory) return std::nullopt;
  return it->second.bytes;
}

bool MemoryDosFileSystem::Exists(std::string_view dos_path) const {
  return FileBytes(dos_path).has_value();
}

std::map<std::string, std::string> MemoryDosFileSystem::Snapshot() const {
  std::map<std::string, std::string> out;
  for (auto& [key, node] : nodes_)
    if (!node.directory) out[key] = node.bytes;
  return out;
}

int MemoryDosFileSystem::CurrentDirectory(int& drive, std::string& directory) {
  // Drives count from 1 for A:, so C: gives 3. The number is set even when a failure is injected.
  drive = drive_ - 'A' + 1;
  if (int injected = Injected("CurrentDirectory", "")) return injected;
  directory = AsciiUpper(directory_);
  return 0;
}

int MemoryDosFileSystem::CountMatches(std::string_view dos_pattern, uint8_t attributes,
                                      int& count) {
  count = 0;
  if (int injected = Injected("CountMatches", dos_pattern)) return injected;
  // A path that names no entry, such as "" or "C:", matches nothing.
  if (ParseDosPath(dos_pattern).Components.empty()) return ecode::kFileNotFound;
  std::string key;
  if (int result = Resolve(dos_pattern, key, true)) return result;
  size_t bar = key.find('|');
  if (bar == std::string::npos) return ecode::kFileNotFound;  // a bare root names no entry
  const std::string dir = key.substr(0, bar), pattern = key.substr(bar + 1);
  auto dir_it = nodes_.find(dir);
  if (dir_it == nodes_.end() || !dir_it->second.directory) return ecode::kPathNotFound;
  for (auto& [node_key, node] : nodes_) {
    // The root is its own parent and would otherwise be counted among its own entries.
    if (node_key == dir || ParentKey(node_key) != dir) continue;
    const uint8_t special = node.attributes & (attribute::kHidden | attribute::kSystem |
                                               attribute::kVolumeLabel | attribute::kDirectory);
    // An entry with any of these special bits counts only if the caller asked for every one it
    // has. With attributes 0, a plain file counts and a folder does not.
    if ((special & ~attributes) != 0) continue;
    if (WildcardMatch(pattern, node.name)) ++count;
  }
  return count > 0 ? 0 : ecode::kFileNotFound;
}

int MemoryDosFileSystem::OpenRead(std::string_view dos_path, int& handle) {
  if (int injected = Injected("OpenRead", dos_path)) return injected;
  if (ParseDosPath(dos_path).Components.empty()) return ecode::kFileNotFound;
  std::string key;
  if (int result = Resolve(dos_path, key)) return result;
  auto it = nodes_.find(key);
  if (it == nodes_.end()) return ecode::kFileNotFound;
  if (it->second.directory) return ecode::kAccessDenied;
  // Numbers are never given out twice, so a closed handle stays invalid. The state keeps the key
  // and not the bytes, so reads see what the node holds at that moment.
  handle = next_handle_++;
  handles_[handle] = OpenFileState{key, 0};
  return 0;
}

int MemoryDosFileSystem::CloseHandle(int handle) {
  if (int injected = Injected("CloseHandle", "")) return injected;
  return handles_.erase(handle) ? 0 : ecode::kInvalidHandle;
}

int MemoryDosFileSystem::FileSize(int handle, int64_t& size) {
  if (int injected = Injected("FileSize", "")) return injected;
  auto it = handles_.find(handle);
  if (it == handles_.end()) return ecode::kInvalidHandle;
  size = static_cast<int64_t>(nodes_[it->second.key].bytes.size());
  // Asking for the size also moves the read pointer back to the start, which matters to a
  // following ReadAt with a negative position.
  it->second.pointer = 0;
  return 0;
}

int MemoryDosFileSystem::ReadAt(int handle, int64_t position, uint8_t* buffer, uint32_t count,
                                uint32_t& got) {
  got = 0;
  if (int injected = Injected("ReadAt", "")) return injected;
  auto it = handles_.find(handle);
  if (it == handles_.end()) return ecode::kInvalidHandle;
  const std::string& bytes = nodes_[it->second.key].bytes;
  // A negative position reads on from the pointer. In a file of 10 bytes, position 8 with count 5
  // gets 2 bytes and leaves the pointer at 10; a read at or past the end succeeds with got 0.
  const int64_t at = position < 0 ? it->second.pointer : position;
  const int64_t size = static_cast<int64_t>(bytes.size());
  if (at < size) {
    got = static_cast<uint32_t>(std::min<int64_t>(count, size - at));
    std::memcpy(buffer, bytes.data() + at, got);
  }
  it->second.pointer = at + got;
  return 0;
}

void MemoryDosFileSystem::CreateText(std::string_view dos_name) {
  if (TextHook) TextHook("CreateText");
  std::string key;
  if (Resolve(dos_name, key) != 0)
    throw RuntimeFailure{failure::kPathNotFound, "cannot create " + std::string(dos_name)};
  auto it = nodes_.find(key);
  if (it != nodes_.end() && it->second.directory)
    throw RuntimeFailure{failure::kPathOrFileAccess, "is a directory"};
  DosPath path = ParseDosPath(dos_name);
  text_previous_.reset();
  // The old node must be copied before the next statement overwrites it, for DiscardText to put
  // back.
  if (it != nodes_.end()) text_previous_ = it->second;
  nodes_[key] = Node{false, path.Components.empty() ? "" : path.Components.back(), "", 0};
  text_key_ = key;
}

// Undoes CreateText: the earlier file returns, or the new one disappears. After a successful
// CloseText there is no open key, so the finished file is left alone.
void MemoryDosFileSystem::DiscardText() noexcept {
  if (!text_key_) return;
  if (text_previous_) {
    nodes_[*text_key_] = *text_previous_;
  } else {
    nodes_.erase(*text_key_);
  }
  text_key_.reset();
  text_previous_.reset();
}

OutputEnd MemoryDosFileSystem::TextEnd(std::string_view dos_name, std::string& name) noexcept {
  // Discarding comes first, so that Exists does not take a half-written file for the one that was
  // there before.
  DiscardText();
  name = std::string(dos_name);
  return Exists(dos_name) ? OutputEnd::kAsBefore : OutputEnd::kNoneWritten;
}

void MemoryDosFileSystem::WriteText(std::string_view bytes) {
  if (TextHook) TextHook("WriteText");
  if (!text_key_) throw RuntimeFailure{52, "no file open on the channel"};
  nodes_[*text_key_].bytes.append(bytes);
}

void MemoryDosFileSystem::CloseText() {
  if (!text_key_) return;
  if (TextHook) {
    try {
      TextHook("CloseText");
    } catch (...) {
      DiscardText();  // a file that could not be closed is not complete
      throw;
    }
  }
  // Clearing the key is what makes the file final, as DiscardText then no longer touches it.
  text_key_.reset();
}

FakePlatform::FakePlatform() = default;

// Runs the hook before the service does anything, so a hook that throws leaves the service without
// effect.
void FakePlatform::Service(std::string_view name) {
  if (ServiceHook) ServiceHook(name);
}

void FakePlatform::MoveCursor(int row, int column) {
  Service("MoveCursor");
  Platform::MoveCursor(row, column);
}
void FakePlatform::SetColours(int foreground, int background) {
  Service("SetColours");
  Platform::SetColours(foreground, background);
}
void FakePlatform::ClearScreen() {
  Service("ClearScreen");
  Platform::ClearScreen();
}
void FakePlatform::WriteText(std::string_view text) {
  Service("WriteText");
  Platform::WriteText(text);
}
void FakePlatform::WriteLine(std::string_view text) {
  Service("WriteLine");
  Platform::WriteLine(text);
}

DisplayProbe FakePlatform::ProbeDisplay() {
  Service("ProbeDisplay");
  return DisplayProbe{3, 80, 25, 256, Flags};
}

bool FakePlatform::PollKey() {
  Service("PollKey");
  // Takes the first press in list order whose time has come, which is the earliest only if the
  // list is sorted. One call takes one press.
  auto it =
      std::find_if(KeyPresses.begin(), KeyPresses.end(), [&](double t) { return t <= Clock; });
  if (it == KeyPresses.end()) return false;
  KeyPresses.erase(it);
  ++KeysTaken;
  return true;
}

void FakePlatform::PlayTone(int hertz, int ticks) {
  Service("PlayTone");
  Tones.emplace_back(hertz, ticks);
  // A tone lasts its full length on the fake clock, at 18.2 timer ticks a second: 91 ticks move it
  // on by 5 seconds.
  Clock += ticks / 18.2;
}

double FakePlatform::ClockSeconds() {
  Service("ClockSeconds");
  ++ClockReadings;
  // Each reading moves time on by ClockStep, so a loop that waits for the clock ends only if the
  // step is above 0. Past midnight it starts again: 86399.5 with a step of 1 reads 0.5.
  Clock += ClockStep;
  if (Clock >= 86400.0) Clock -= 86400.0;
  return Clock;
}

std::string FakePlatform::DateText() {
  Service("DateText");
  return Date;
}

std::string FakePlatform::CommandLineText() {
  Service("CommandLineText");
  return CommandLine;
}

std::optional<std::string> FakePlatform::EnvironmentValue(std::string_view name) {
  Service("EnvironmentValue");
  auto it = Environment.find(std::string(name));
  if (it == Environment.end()) return std::nullopt;
  return it->second;
}

void FakePlatform::OpenTextFile(std::string_view dos_name) {
  Service("OpenTextFile");
  Platform::OpenTextFile(dos_name);
}
void FakePlatform::FileWriteText(std::string_view text) {
  Service("FileWriteText");
  Platform::FileWriteText(text);
}
void FakePlatform::FileWriteLine(std::string_view text) {
  Service("FileWriteLine");
  Platform::FileWriteLine(text);
}
void FakePlatform::CloseFiles() {
  Service("CloseFiles");
  Platform::CloseFiles();
}
void FakePlatform::DiscardFiles() {
  Service("DiscardFiles");
  Platform::DiscardFiles();
}

int32_t FakePlatform::ResizeFarPool(int32_t delta_bytes) {
  Service("ResizeFarPool");
  const int64_t wanted = static_cast<int64_t>(Pool) + delta_bytes;
  // A shrink below zero is refused whole: a pool of 1000 with a delta of -1500 stays 1000, and
  // free memory does not change. The sum is formed in 64 bits so that it cannot overflow.
  if (wanted < 0) return Pool;
  FreeDosMemory -= delta_bytes;
  Pool = static_cast<int32_t>(wanted);
  return Pool;
}

uint8_t* FakePlatform::AllocateParagraphs(uint32_t paragraphs, uint32_t& largest) {
  const int64_t bytes = static_cast<int64_t>(paragraphs) * 16;
  if (RefuseAllocation || bytes > FreeDosMemory || paragraphs == 0) {
    // Only a refusal sets largest, in whole paragraphs of 16 bytes: 100 free bytes give 6.
    // ResizeFarPool can take free memory below zero, hence the floor at 0.
    largest = static_cast<uint32_t>(std::max<int64_t>(FreeDosMemory, 0) / 16);
    return nullptr;
  }
  auto block = std::make_unique<uint8_t[]>(static_cast<size_t>(bytes));
  uint8_t* raw = block.get();
  blocks_[raw] = std::move(block);
  block_bytes_[raw] = bytes;
  FreeDosMemory -= bytes;
  return raw;
}

bool FakePlatform::FreeParagraphs(uint8_t* block) {
  // A pointer that was not given out here, or was already freed, is refused, so its bytes are not
  // added back to free memory twice.
  if (RefuseFree || !blocks_.count(block)) return false;
  FreeDosMemory += block_bytes_[block];
  block_bytes_.erase(block);
  blocks_.erase(block);
  return true;
}

void FakePlatform::WriteErrorLine(std::string_view line) { Stderr += std::string(line) + "\n"; }

void FakePlatform::WriteInformation(std::string_view text) { Stdout += text; }

uint8_t* FakePlatform::AllocateWorkspace(size_t bytes) {
  return RefuseWorkspace ? nullptr : Platform::AllocateWorkspace(bytes);
}

void FakePlatform::ReportUntrappedFailure(const RuntimeFailure& failure) {
  // The line already ends in a newline, so it is appended directly and not through WriteErrorLine,
  // which adds one.
  Stderr += UntrappedFailureLine(failure);
}

}  // namespace vacant
