#include "platform/host_files.h"

#include <cstring>
#include <new>

#include "platform/dos_path.h"
#include "platform/drive_map.h"

namespace vacant {

int HostFileSystemBase::Adopt(OpenHandle& slot, HostFile file, int64_t size, bool windowed) {
  slot = OpenHandle{};
  slot.File = file;
  slot.Used = true;
  slot.SizeSeen = size;
  // A small file's window is its own size and one byte more, so that
  // reading it whole also meets its end.
  const uint32_t room =
      size < static_cast<int64_t>(window_bytes_) ? static_cast<uint32_t>(size) + 1 : window_bytes_;
  if (windowed) slot.WindowRoom = room;
  const int handle = handles_.HandleOf(slot);
  slot.Held = &Held(handle);
  *slot.Held = HeldBytes{};
  return handle;
}

int HostFileSystemBase::CountMatches(std::string_view dos_pattern, uint8_t attributes, int& count) {
  count = 0;
  std::string last;
  const HostPath directory = view_.ResolveDirectory(dos_pattern, last);
  if (directory.Error != 0) return ECodeForHost(directory.Error, PathPart::kDirectory);
  if (last.empty()) return ecode::kFileNotFound;
  if (const int result =
          host_file::CountIn(view_, directory.Path, dos_pattern, last, attributes, count);
      result != 0)
    return result;
  return count > 0 ? 0 : ecode::kFileNotFound;
}

void HostFileSystemBase::CloseAll() noexcept {
  for (OpenHandle& open : handles_)
    if (open.InUse()) (void)host_file::Close(open.File);
}

int HostFileSystemBase::CloseHandle(int handle) {
  OpenHandle* open = handles_.Find(handle);
  if (open == nullptr) return ecode::kInvalidHandle;
  const HostFile file = open->File;
  *open->Held = HeldBytes{};
  *open = OpenHandle{};
  return host_file::Close(file);
}

int HostFileSystemBase::FileSize(int handle, int64_t& size) {
  OpenHandle* open = handles_.Find(handle);
  if (open == nullptr) return ecode::kInvalidHandle;
  // A window that met the end of the file knows its size as the file had it
  // then, no older than the bytes the window serves.
  if (open->WindowHoldsEnd && (open->Held->Length > 0 || open->Held->Start == 0)) {
    size = open->Held->Start + open->Held->Length;
    open->Held->Pointer = 0;
    return 0;
  }
  if (const int result = host_file::SizeOf(open->File, size); result != 0) return result;
  open->Held->Pointer = 0;
  return 0;
}

bool HostFileSystemBase::Refill(OpenHandle& open, int64_t position) {
  // A scan's next read starts in its window or right after it.
  HeldBytes& held = *open.Held;
  const bool follows_on = position >= held.Start && position <= held.Start + held.Length;
  held.Length = 0;
  open.WindowHoldsEnd = false;
  // The buffer is taken at the first refill; without the memory every read
  // simply goes to the file.
  if (open.Window == nullptr) {
    open.Window.reset(new (std::nothrow) uint8_t[open.WindowRoom]);
    held.Bytes = open.Window.get();
    if (open.Window == nullptr) {
      open.WindowRoom = 0;
      return false;
    }
  }
  // Lookups come in any order: a file the window can hold is read whole, and
  // in a larger one a jump takes only a few KiB.
  const bool whole = open.SizeSeen <= open.WindowRoom;
  const int64_t start = whole ? 0 : position;
  const uint32_t wanted = whole || follows_on ? open.WindowRoom : kLookupBytes;
  uint32_t read_bytes = 0;
  if (host_file::ReadAt(open.File, start, open.Window.get(), wanted, read_bytes) != 0) return false;
  held.Start = start;
  held.Length = read_bytes;
  open.WindowHoldsEnd = held.Length < wanted;
  if (open.WindowHoldsEnd) open.SizeSeen = start + read_bytes;
  return true;
}

int HostFileSystemBase::ReadAt(int handle, int64_t position, uint8_t* buffer, uint32_t count,
                               uint32_t& got) {
  OpenHandle* open = handles_.Find(handle);
  if (open == nullptr) return ecode::kInvalidHandle;
  HeldBytes& held = *open->Held;
  const int64_t at = position < 0 ? held.Pointer : position;
  const auto offset = static_cast<uint64_t>(at - held.Start);
  if (offset < held.Length && count <= held.Length - offset && count > 0) {
    std::memcpy(buffer, open->Window.get() + offset, count);
    got = count;
    held.Pointer = at + count;
    return 0;
  }
  return ReadOutside(*open, at, buffer, count, got);
}

int HostFileSystemBase::ReadOutside(OpenHandle& open, int64_t at, uint8_t* buffer, uint32_t count,
                                    uint32_t& got) {
  if (count > 0 && count <= open.WindowRoom && Refill(open, at)) {
    const auto offset = static_cast<uint64_t>(at - open.Held->Start);
    if (offset < open.Held->Length && count <= open.Held->Length - offset) {
      std::memcpy(buffer, open.Window.get() + offset, count);
      got = count;
      open.Held->Pointer = at + count;
      return 0;
    }
  }
  // A short read or an error: the exact read, now, says what the file holds.
  uint32_t read_bytes = 0;
  if (const int result = host_file::ReadAt(open.File, at, buffer, count, read_bytes); result != 0)
    return result;
  got = read_bytes;
  open.Held->Pointer = at + read_bytes;
  // A scan that met the end of a large file needs its window no more: it is
  // given back, for the rest of the run (the sort, the output), and taken
  // again should reading go on.
  if (got < count && open.WindowRoom == window_bytes_ && open.Window != nullptr) {
    open.Window.reset();
    *open.Held = HeldBytes{0, 0, 0, open.Held->Pointer};
    open.WindowHoldsEnd = false;
  }
  return 0;
}

int HostFileSystemBase::CurrentDirectory(int& drive, std::string& directory) {
  DosCurrent current = view_.Current();
  drive = current.Drive - 'A' + 1;
  if (current.Error == DosView::kNoDriveHoldsIt) return ecode::kInvalidDrive;
  if (current.Error != 0) return ECodeForHost(current.Error, PathPart::kDirectory);
  directory = current.Directory;
  return 0;
}

std::string HostFileSystemBase::HostTermsNear(std::string_view dos_path,
                                              std::string_view near_dos_path) {
  const std::string path(dos_path.substr(0, dos_path.find('\0')));
  const DosPath parsed = ParseDosPath(path);
  const char drive = parsed.Drive != 0 ? parsed.Drive : view_.Current().Drive;
  std::string out = host_path::DosToMessage(path);
  const DosCurrent current = view_.Current();
  const bool relative = parsed.Drive == 0 && (path.empty() || path[0] != '\\');
  // A relative path is walked from the current directory, on its drive's own root.
  const std::optional<HostText> root = relative ? view_.Root(drive) : view_.RootFor(drive, path);
  if (relative && current.Error != 0 && current.Error != DosView::kNoDriveHoldsIt &&
      host_path::CurrentDirectoryGone(current.Error))
    return out + ": the current directory was deleted, " + HostErrorWords(current.Error) +
           "; change to the board's folder again";
  if (!root) {
    const HostError root_error = view_.RootError(drive);
    const std::string state = root_error != 0 ? "names a folder " + std::string(kTheSystem) +
                                                    " cannot reach: " + HostErrorWords(root_error)
                              : host_path::DriveSetting(drive)
                                  ? std::string("is empty")
                                  : std::string(host_path::UnsetDriveState());
    out += UnmappedDriveText(drive, state) + view_.DisagreementText(drive);
  } else {
    HostPath host = view_.Resolve(path);
    if (host.Error == 0) host.Error = host_path::Probe(host.Path);
    const std::string shown = host_path::ToMessage(host.Path);
    // The host path is named once, and only when it says something the DOS
    // path does not; no parentheses stand inside others.
    if (host.Error == 0) {
      const std::string kind = host_path::NotAFile(host.Path);
      const std::string on = " on " + std::string(kTheSystem);
      if (!kind.empty()) return out + " (" + shown + on + " is " + kind + ", not a file)";
      return host_path::SameAsDos(shown, out) ? out : out + " (" + shown + on + ")";
    }
    out += ": " + HostErrorWords(host.Error);
    const std::string root_shown = host_path::ToMessage(*root);
    const bool say_root = !host_path::IsOwnRoot(drive, root_shown);
    if (!shown.empty() && host.Part == PathPart::kLast) {
      out += " at " + shown;
      if (say_root) out += std::string(" (") + drive + ": is " + root_shown + ")";
    } else if (!shown.empty()) {
      out += " (looked in " + shown +
             (say_root ? std::string(", ") + drive + ": is " + root_shown : std::string()) + ")";
    } else if (say_root) {
      out += std::string(" (") + drive + ": is " + root_shown + ")";
    }
    out += view_.DisagreementText(drive);
  }
  std::optional<HostText> near_folder;
  if (!near_dos_path.empty()) {
    HostPath near = view_.Resolve(near_dos_path);
    if (near.Error == 0 && host_path::ToParent(near.Path)) near_folder = near.Path;
  }
  std::optional<std::string> holder;
  if (std::optional<HostText> folder = view_.AncestorHolding(path, near_folder))
    holder = host_path::ToMessage(*folder);
  return out +
         DriveSettingHint(drive, holder, root.has_value(), host_path::PasteShell(), command_words_);
}

std::string HostFileSystemBase::ResultTextAt(int result, std::string_view dos_path) {
  if (result == ecode::kAccessDenied) {
    HostPath host = view_.Resolve(dos_path.substr(0, dos_path.find('\0')));
    if (host.Error == 0)
      if (std::optional<std::string> words = host_path::DirectoryWords(host.Path)) return *words;
  }
  return ResultText(result);
}

}  // namespace vacant
