#include "dosfile/dos_file.h"

#include <algorithm>
#include <string_view>

#include "platform/dos_errors.h"

namespace vacant {

namespace {

// DOS takes a name up to its first NUL.
std::string_view AsciiZ(const std::string& text) {
  std::string_view view(text);
  size_t nul = view.find('\0');
  return nul == std::string_view::npos ? view : view.substr(0, nul);
}

// Writes value and a NUL into a pre-filled text; false when it does not fit.
bool WriteResult(std::string& text, std::string_view value) {
  if (value.size() + 1 > text.size()) return false;
  text.replace(0, value.size(), value);
  text[value.size()] = '\0';
  return true;
}

// The device-error trap's rule: once a device error is recorded during a
// routine call, every later call that DOS calls successful still fails.
struct DeviceTrap {
  int recorded = 0;
  int Check(int result) {
    if (result > 0 && result < ecode::kDosError && recorded == 0) recorded = result;
    if (result != 0) return result;
    return recorded;
  }
};

}  // namespace

void DirService(Platform& host, int16_t Action, int16_t& Drive, std::string& PathText,
                int16_t& ECode) {
  int drive = 0;
  std::string directory;
  int result = host.Files().CurrentDirectory(drive, directory);
  ECode = 0;
  if (Action == dos_action::kGetDirectory && !PathText.empty()) {
    if (result == 0 && !WriteResult(PathText, directory)) result = ecode::kPathNotFound;
    ECode = static_cast<int16_t>(result);
  }
  Drive = static_cast<int16_t>((Drive & 0xFF00) | (drive & 0xFF));
}

void LocateFile(Platform& host, const std::string& FileSpec, int16_t Attribute,
                std::string& DirText, int16_t& ECode) {
  DosFileSystem& files = host.Files();
  const std::string name(AsciiZ(FileSpec));
  const uint8_t attributes = static_cast<uint8_t>(Attribute);
  ECode = ecode::kFileNotFound;
  if (name.empty() || name.size() + 1 > kLocateNameRoom) return;
  DeviceTrap trap;
  auto found = [&](const std::string& candidate) {
    int count = 0;
    int result = trap.Check(files.CountMatches(candidate, attributes, count));
    return result == 0 && count > 0;
  };
  if (found(name)) {
    if (WriteResult(DirText, "")) ECode = 0;
    return;
  }
  std::optional<std::string> path = host.EnvironmentValue("PATH");
  if (!path) return;
  const char separator = files.PathSeparator();
  std::string_view rest(*path);
  while (true) {
    size_t end = rest.find(separator);
    std::string_view entry = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Hosts write ";;" and "::" freely; an empty entry names no folder of its
    // own (the current one was searched first), so the search goes on.
    if (entry.empty()) {
      if (end == std::string_view::npos) return;
      continue;
    }
    const std::string directory = files.PathEntryToDos(entry);
    std::string candidate = directory;
    if (candidate.empty() || candidate.back() != '\\') candidate += '\\';
    candidate += name;
    // Entries that do not fit the caller's text or the candidate buffer, and
    // those on no drive (no DOS form), are passed over. The candidate buffer
    // grows with a caller's text longer than DOS's.
    const size_t candidate_room = std::max(kCandidateRoom, DirText.size() + kLocateNameRoom + 1);
    const bool fits = !directory.empty() && directory.size() + 1 <= DirText.size() &&
                      candidate.size() + 2 <= candidate_room;
    if (fits && found(candidate)) {
      WriteResult(DirText, directory);
      ECode = 0;
      return;
    }
    if (end == std::string_view::npos) return;
  }
}

void OpenFile(Platform& host, int16_t Action, const std::string& FileSpec, int16_t Mode,
              int16_t Attribute, int16_t& Handle, int16_t& ECode) {
  (void)Attribute;  // not used by an open
  if (FileSpec.empty()) {
    ECode = static_cast<int16_t>(host.Files().CloseHandle(Handle));
    return;
  }
  if (Action != dos_action::kOpen) {
    ECode = ecode::kInvalidFunction;
    return;
  }
  int handle = 0;
  // Every open is read-only; the mode's low byte gives its sharing.
  int result = host.Files().OpenWithMode(AsciiZ(FileSpec), static_cast<uint8_t>(Mode), handle);
  if (result == 0) Handle = static_cast<int16_t>(handle);
  ECode = static_cast<int16_t>(result);
}

void FileSize(Platform& host, int16_t Handle, int64_t& Size, int16_t& ECode) {
  int64_t size = 0;
  int result = host.Files().FileSize(Handle, size);
  if (result == 0) Size = size;
  ECode = static_cast<int16_t>(result);
}

void CountFiles(Platform& host, const std::string& FileSpec, int16_t& Count) {
  int count = 0;
  int result = host.Files().CountMatches(AsciiZ(FileSpec), attribute::kAllButLabel, count);
  if (result > 0 && result < ecode::kDosError)
    throw RuntimeFailure{FailureForDeviceError(result), "device error while searching"};
  // Memory that ran out is no proof that nothing matches.
  if (result == ecode::kInsufficientMemory)
    throw RuntimeFailure{failure::kOutOfMemory,
                         "out of memory while searching for " + std::string(AsciiZ(FileSpec))};
  Count = result == 0 ? static_cast<int16_t>(count > 32767 ? 32767 : count) : 0;
}

void GetDosVersion(Platform& host, int16_t& Version) { Version = host.DosVersion(); }

void CloseHandle(Platform& host, int16_t Handle, int16_t& RC) {
  int result = host.Files().CloseHandle(Handle);
  RC = static_cast<int16_t>(result >= ecode::kDosError ? result - ecode::kDosError : result);
}

int FailureForDeviceError(int critical_code) {
  switch (critical_code) {
    case ecode::kWriteProtected:
      return failure::kPermissionDenied;
    case ecode::kDriveNotReady:
      return failure::kDriveNotReady;
    default:
      return failure::kDiskMediaError;
  }
}

}  // namespace vacant
