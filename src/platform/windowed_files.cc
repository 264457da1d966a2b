#include "platform/windowed_files.h"

#include <cstring>
#include <new>

#include "platform/dos_errors.h"

namespace vacant {

int WindowedFileSystem::Adopt(OpenHandle& slot, HostFile file, int64_t size, bool windowed) {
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

void WindowedFileSystem::CloseAll() noexcept {
  for (OpenHandle& open : handles_)
    if (open.InUse()) (void)host_file::Close(open.File);
}

int WindowedFileSystem::CloseHandle(int handle) {
  OpenHandle* open = handles_.Find(handle);
  if (open == nullptr) return ecode::kInvalidHandle;
  const HostFile file = open->File;
  *open->Held = HeldBytes{};
  *open = OpenHandle{};
  return host_file::Close(file);
}

int WindowedFileSystem::FileSize(int handle, int64_t& size) {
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

bool WindowedFileSystem::Refill(OpenHandle& open, int64_t position) {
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

int WindowedFileSystem::ReadAt(int handle, int64_t position, uint8_t* buffer, uint32_t count,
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

int WindowedFileSystem::ReadOutside(OpenHandle& open, int64_t at, uint8_t* buffer, uint32_t count,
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

}  // namespace vacant
