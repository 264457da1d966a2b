/*
 * Writes the text file through INT 21h, one handle at a time, with names and data passed in the
 * loader's transfer buffer. A name goes at offset 0, a rename's second name or DOS's resolved name
 * at 256, and search results at 512, so the three can stand there together. Each PutPath or write
 * reuses the start of that buffer, so names are put again right before the call that needs them.
 * handle_ is 0 while no file is open, and the closing paths rely on that.
 */
#include "platform/dos/host_text_channel.h"

#include "platform/dos/host_calls.h"
#include "platform/dos/host_errors.h"

namespace vacant {

using dos_call::Call21;
using dos_call::PointAt;
using dos_call::PutPath;

namespace {

// Where the second name of a rename, and DOS's answers, stand in the
// transfer buffer.
constexpr size_t kSecondName = 256;
constexpr size_t kFindBuffer = 512;

// The directory entry DOS finds for name, with its attributes and name;
// false when there is none.
bool FindEntry(std::string_view name, uint8_t& attributes, std::string& found) {
  if (!PutPath(name)) return false;
  dos_call::Search search(kFindBuffer);
  // Read-only, hidden, system and directories as well.
  if (search.First(0x17) != 0) return false;
  attributes = search.Attributes();
  found = search.Name();
  return true;
}

uint64_t Fnv1a(std::string_view text) {
  uint64_t hash = 14695981039346656037ull;
  // The cast keeps characters above 127 from being sign-extended, which would change the upper
  // bits of the hash.
  for (char c : text) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  return hash;
}

}  // namespace

bool TrueName(std::string_view dos_path, FileIdentity& identity, std::string& name) {
  if (!PutPath(dos_path)) return false;
  dos::Registers r;
  r.Eax = 0x6000;
  PointAt(r.Ds, r.Esi);
  PointAt(r.Es, r.Edi, kSecondName);
  if (Call21(r) != 0) return false;
  name = dos_call::TakeText(kSecondName, 128);
  if (name.empty()) return false;
  // Two paths count as one file when DOS resolves them to the same text: the identity is that
  // text's first character and the hash of all of it.
  identity = FileIdentity{static_cast<uint64_t>(static_cast<uint8_t>(name[0])), Fnv1a(name)};
  return true;
}

HostTextChannel::~HostTextChannel() { AbandonFile(); }

// REPORT.TXT gives REPORT.$TX and REPORT gives REPORT.$$$, so the result stays within 8.3. The two
// numbers are ignored, so an entry has the same temporary name every time.
std::string HostTextChannel::TemporaryName(const std::string& entry, uint64_t, uint64_t) const {
  const size_t dot = entry.find('.');
  const std::string base = entry.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : entry.substr(dot + 1);
  return base + ".$" + (extension.empty() ? std::string("$$") : extension.substr(0, 2));
}

TextTarget HostTextChannel::Locate(std::string_view dos_name) {
  TextTarget target;
  target.Name = target.Path = target.Entry = target.OnDisk = std::string(dos_name);
  uint8_t attributes = 0;
  std::string found;
  if (FindEntry(dos_name, attributes, found)) {
    if (attributes & 0x10) throw Refusal(target.Name, "it is a directory");
    target.What = TextTarget::Kind::kFile;
    target.OnDisk = found;
    target.Keep = attributes;
    // If DOS can't resolve the name, the target is still returned, as a file without a filled-in
    // identity.
    Identify(target.Entry, target.Identity);
  }
  return target;
}

bool HostTextChannel::Exists(std::string_view dos_name, std::string& on_disk) noexcept {
  uint8_t attributes = 0;
  return FindEntry(dos_name, attributes, on_disk);
}

bool HostTextChannel::Identify(const std::string& entry, FileIdentity& identity) {
  uint8_t attributes = 0;
  std::string found;
  std::string name;
  // The search comes first because DOS also resolves names for which no file exists.
  return FindEntry(entry, attributes, found) && TrueName(entry, identity, name);
}

int HostTextChannel::CreateExclusive(const std::string& entry, const TextTarget&) {
  if (!PutPath(entry)) return ecode::kPathNotFound;
  dos::Registers r;
  r.Eax = 0x3C00;
  r.Ecx = 0;
  PointAt(r.Ds, r.Edx);
  if (const int result = Call21(r); result != 0) {
    // A failure with carry clear means that DOS did hand out a handle, so it is closed before the
    // error is returned.
    if (!(r.Flags & dos::kCarry)) {
      handle_ = static_cast<int>(r.Eax & 0xFFFF);
      AbandonFile();
    }
    return result;
  }
  handle_ = static_cast<int>(r.Eax & 0xFFFF);
  return 0;
}

bool HostTextChannel::NameTaken(int) const { return false; }

int HostTextChannel::OpenThrough(const TextTarget&) { return ecode::kAccessDenied; }

// Writes at most one transfer buffer; the caller must go on from written until all is out. count
// must not be 0, since nothing written is reported as a full disk.
int HostTextChannel::WriteSome(const char* bytes, size_t count, size_t& written) {
  written = 0;
  const size_t piece = count < dos::gLoader->TransferBytes ? count : dos::gLoader->TransferBytes;
  std::memcpy(dos::Transfer(), bytes, piece);
  dos::Registers r;
  r.Eax = 0x4000;
  r.Ebx = static_cast<uint32_t>(handle_);
  r.Ecx = static_cast<uint32_t>(piece);
  PointAt(r.Ds, r.Edx);
  if (const int result = Call21(r); result != 0) return result;
  written = r.Eax & 0xFFFF;
  // DOS reports a full disk as a success with too few bytes. A part written returns 0 here, and
  // the error comes once a call writes nothing.
  return written == 0 ? ecode::kHandleDiskFull : 0;
}

int HostTextChannel::SyncFile() {
  if (dos_call::SystemVersion() < 330) return 0;
  dos::Registers r;
  r.Eax = 0x6800;
  r.Ebx = static_cast<uint32_t>(handle_);
  const int result = Call21(r);
  // A DOS that knows no commit still writes the file out at its close.
  return result == ecode::kInvalidFunction ? 0 : result;
}

int HostTextChannel::CloseFile() {
  dos::Registers r;
  r.Eax = 0x3E00;
  r.Ebx = static_cast<uint32_t>(handle_);
  // Cleared before the call, so a close that fails is not tried again by AbandonFile or the
  // destructor.
  handle_ = 0;
  return Call21(r);
}

void HostTextChannel::AbandonFile() noexcept {
  if (handle_ != 0) (void)CloseFile();
}

int HostTextChannel::RenameOver(const std::string& from, const std::string& to) {
  uint8_t attributes = 0;
  std::string found;
  // DOS's rename refuses a name already in use, so the old file is deleted first.
  if (FindEntry(to, attributes, found)) {
    if (!PutPath(to)) return ecode::kPathNotFound;
    dos::Registers r;
    r.Eax = 0x4100;
    PointAt(r.Ds, r.Edx);
    if (const int result = Call21(r); result != 0) return result;
  }
  if (!PutPath(from) || !PutPath(to, kSecondName)) return ecode::kPathNotFound;
  dos::Registers r;
  r.Eax = 0x5600;
  PointAt(r.Ds, r.Edx);
  PointAt(r.Es, r.Edi, kSecondName);
  return Call21(r);
}

int HostTextChannel::SyncFolder() {
  dos::Registers r;
  // The disk reset writes out DOS's buffers and reports no error, hence the constant 0.
  r.Eax = 0x0D00;
  Call21(r);
  return 0;
}

void HostTextChannel::Delete(const std::string& entry) noexcept {
  if (!PutPath(entry)) return;
  dos::Registers r;
  r.Eax = 0x4100;
  PointAt(r.Ds, r.Edx);
  Call21(r);
}

bool HostTextChannel::TemporaryDead(const std::string&) { return false; }

void HostTextChannel::TellSignal(const std::string&, OutputEnd, OutputEnd,
                                 const std::string&) noexcept {}

uint64_t HostTextChannel::ProcessId() const { return dos::gLoader->PspSegment; }

// The tick moves about 18 times a second, so calls within one tick get the same value.
uint64_t HostTextChannel::RandomBits() { return dos_call::BiosTicks(); }

RuntimeFailure HostTextChannel::Failure(int error, std::string_view action,
                                        const std::string& name) {
  return RuntimeFailure{FailureForResult(error), FailureDetail(action, name, error)};
}

bool HostTextChannel::DiskFull(int error) const { return error == ecode::kHandleDiskFull; }

// DOS says access denied when a root directory is full, too.
bool HostTextChannel::FolderRefused(int error) const { return error == ecode::kAccessDenied; }

bool HostTextChannel::NameTooLong(int) const { return false; }

int HostTextChannel::NoChannelError() const { return ecode::kInvalidHandle; }

int HostTextChannel::RefusedError() const { return ecode::kAccessDenied; }

}  // namespace vacant
