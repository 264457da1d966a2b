#include "platform/dos/host_files.h"

#include <algorithm>

#include "platform/dos/host_calls.h"

namespace vacant {

using dos_call::Call21;
using dos_call::PointAt;
using dos_call::PutPath;

namespace {

// The find buffer (DOS's disk transfer area) stands after the pattern in the
// transfer buffer.
constexpr size_t kFindBuffer = 256;

}  // namespace

HostDosFileSystem::~HostDosFileSystem() {
  // The program did not close its text file (an interrupted run): it is not
  // complete, so the old one stays.
  DiscardText();
  CloseAll();
}

int HostDosFileSystem::CurrentDirectory(int& drive, std::string& directory) {
  dos::Registers r;
  r.Eax = 0x1900;
  if (const int result = Call21(r); result != 0) return result;
  drive = static_cast<int>(r.Eax & 0xFF) + 1;
  r = dos::Registers{};
  r.Eax = 0x4700;
  r.Edx = 0;  // the current drive
  PointAt(r.Ds, r.Esi);
  if (const int result = Call21(r); result != 0) return result;
  // DOS's 64 bytes, the leading backslash left out.
  directory = dos_call::TakeText(0, 64);
  return 0;
}

int HostDosFileSystem::CountMatches(std::string_view dos_pattern, uint8_t attributes, int& count) {
  count = 0;
  if (!PutPath(dos_pattern.substr(0, dos_pattern.find('\0')))) return ecode::kPathNotFound;
  int result = 0;
  {
    dos_call::Search search(kFindBuffer);
    for (result = search.First(attributes); result == 0; result = search.Next()) ++count;
  }
  // No more files (18) ends every search; the first one's "none" is 258.
  if (result == ecode::DosError(18) || result == ecode::kFileNotFound)
    return count > 0 ? 0 : ecode::kFileNotFound;
  if (count > 0 && result >= ecode::kDosError) return 0;
  count = 0;
  return result;
}

int HostDosFileSystem::OpenRead(std::string_view dos_path, int& handle) {
  return OpenWithMode(dos_path, dos_call::SystemVersion() >= 300 ? 0x40 : 0x00, handle);
}

int HostDosFileSystem::OpenWithMode(std::string_view dos_path, uint8_t mode, int& handle) {
  OpenHandle* free_slot = FreeSlot();
  if (free_slot == nullptr) return ecode::kTooManyOpenFiles;
  if (!PutPath(dos_path.substr(0, dos_path.find('\0')))) return ecode::kPathNotFound;
  dos::Registers r;
  r.Eax = 0x3D00u | (mode & 0x70u);  // read access whatever mode asks
  PointAt(r.Ds, r.Edx);
  if (const int result = Call21(r); result != 0) {
    if (!(r.Flags & dos::kCarry)) {
      dos::Registers close;
      close.Eax = 0x3E00;
      close.Ebx = r.Eax & 0xFFFF;
      Call21(close);
    }
    return result;
  }
  const auto file = static_cast<HostFile>(r.Eax & 0xFFFF);
  // A device answers the open too: it is no data file.
  dos::Registers info;
  info.Eax = 0x4400;
  info.Ebx = static_cast<uint32_t>(file);
  int result = Call21(info);
  if (result == 0 && (info.Edx & 0x80)) result = ecode::kAccessDenied;
  int64_t size = 0;
  if (result == 0) result = host_file::SizeOf(file, size);
  if (result != 0) {
    (void)host_file::Close(file);
    return result;
  }
  NoteDataFile(dos_path);
  handle = Adopt(*free_slot, file, size, /*windowed=*/true);
  return 0;
}

void HostDosFileSystem::NoteDataFile(std::string_view dos_path) {
  FileIdentity identity;
  std::string name;
  if (TrueName(dos_path.substr(0, dos_path.find('\0')), identity, name))
    text_.NoteDataFile(identity, name);
}

std::string HostDosFileSystem::HostTerms(std::string_view dos_path) {
  const std::string path(dos_path.substr(0, dos_path.find('\0')));
  FileIdentity identity;
  std::string full;
  if (!TrueName(path, identity, full)) full = path;
  int count = 0;
  const int result = CountMatches(path, attribute::kNormal, count);
  if (result == 0) return full == path ? path : path + " (" + full + ")";
  return path + ": " + DescribeECode(result) + (full == path ? "" : " at " + full);
}

int host_file::ReadAt(HostFile file, int64_t at, uint8_t* buffer, uint32_t count, uint32_t& got) {
  got = 0;
  dos::Registers r;
  r.Eax = 0x4200;
  r.Ebx = static_cast<uint32_t>(file);
  r.Ecx = static_cast<uint32_t>(at >> 16) & 0xFFFF;
  r.Edx = static_cast<uint32_t>(at) & 0xFFFF;
  if (const int result = Call21(r); result != 0) return result;
  // In pieces of the transfer buffer; a short piece is the end of the file.
  while (got < count) {
    const uint32_t piece = std::min(count - got, dos::gLoader->TransferBytes);
    r = dos::Registers{};
    r.Eax = 0x3F00;
    r.Ebx = static_cast<uint32_t>(file);
    r.Ecx = piece;
    PointAt(r.Ds, r.Edx);
    if (const int result = Call21(r); result != 0) return result;
    const uint32_t came = std::min(r.Eax & 0xFFFF, piece);
    std::memcpy(buffer + got, dos::Transfer(), came);
    got += came;
    if (came < piece) break;
  }
  return 0;
}

int host_file::SizeOf(HostFile file, int64_t& size) {
  dos::Registers r;
  r.Eax = 0x4202;
  r.Ebx = static_cast<uint32_t>(file);
  if (const int result = Call21(r); result != 0) return result;
  size = static_cast<int64_t>((r.Edx & 0xFFFF) << 16 | (r.Eax & 0xFFFF));
  return 0;
}

int host_file::Close(HostFile file) {
  dos::Registers r;
  r.Eax = 0x3E00;
  r.Ebx = static_cast<uint32_t>(file);
  return Call21(r);
}

}  // namespace vacant
