/*
 * Translates Win32 error numbers into the program's ECodes, failure numbers and messages, and some
 * ECodes back into the system's words. Both number lookups try kRows first and then fall back to a
 * default, so a row is needed only where that default is wrong for at least one of the two. The
 * messages all come from Win32Text.
 */
#include "platform/windows/host_errors.h"

#include <windows.h>

#include "platform/platform.h"
#include "platform/windows/host_text.h"

namespace vacant {

namespace {

// The highest error number DOS itself knew (88: network write fault).
constexpr uint32_t kLastDosError = 88;

// Errors whose ECode is not 256 + the number itself, or whose failure number
// is not the default.
constexpr HostErrorRow kRows[] = {
    {ERROR_FILE_NOT_FOUND, ecode::kFileNotFound, failure::kPathOrFileAccess},
    {ERROR_PATH_NOT_FOUND, ecode::kPathNotFound, failure::kPathNotFound},
    {ERROR_ACCESS_DENIED, ecode::kAccessDenied, failure::kPermissionDenied},
    {ERROR_INVALID_DRIVE, ecode::kInvalidDrive, failure::kPathNotFound},
    {ERROR_NOT_ENOUGH_MEMORY, ecode::kInsufficientMemory, failure::kOutOfMemory},
    {ERROR_OUTOFMEMORY, ecode::kInsufficientMemory, failure::kOutOfMemory},
    {ERROR_WRITE_PROTECT, ecode::kWriteProtect, failure::kPermissionDenied},
    {ERROR_NOT_READY, ecode::kDriveNotReady, failure::kDriveNotReady},
    {ERROR_CRC, ecode::kReadFault, failure::kDiskMediaError},
    {ERROR_SECTOR_NOT_FOUND, ecode::kReadFault, failure::kDiskMediaError},
    {ERROR_READ_FAULT, ecode::kReadFault, failure::kDiskMediaError},
    {ERROR_WRITE_FAULT, ecode::kWriteFault, failure::kDiskMediaError},
    {ERROR_SHARING_VIOLATION, ecode::kSharingViolation, failure::kPermissionDenied},
    {ERROR_LOCK_VIOLATION, ecode::kLockViolation, failure::kPermissionDenied},
    {ERROR_HANDLE_DISK_FULL, ecode::kHandleDiskFull, failure::kDiskFull},
    {ERROR_DISK_FULL, ecode::kGeneralFailure, failure::kDiskFull},
    {ERROR_INVALID_NAME, ecode::kPathNotFound, failure::kPathOrFileAccess},
    {ERROR_BAD_PATHNAME, ecode::kPathNotFound, failure::kPathOrFileAccess},
    {ERROR_FILENAME_EXCED_RANGE, ecode::kPathNotFound, failure::kPathOrFileAccess},
    {ERROR_DIRECTORY, ecode::kPathNotFound, failure::kPathNotFound},
    {ERROR_CANT_RESOLVE_FILENAME, ecode::kPathNotFound, failure::kPathOrFileAccess},  // a link loop
};

}  // namespace

// The table goes first because it overrides numbers inside the DOS range too, such as
// ERROR_ACCESS_DENIED (5). ERROR_SEEK (25) has no row and becomes DosError(25);
// ERROR_ALREADY_EXISTS (183) has none either and lies above 88, so it becomes kGeneralFailure.
int ECodeForWin32(uint32_t error) {
  if (const HostErrorRow* row = FindHostRow(kRows, error)) return row->ECode;
  if (error >= 1 && error <= kLastDosError) return ecode::DosError(static_cast<int>(error));
  return ecode::kGeneralFailure;
}

int FailureForWin32(uint32_t error, bool on_directory) {
  // Windows refuses a directory as "access denied"; that is no permission
  // problem, and POSIX's EISDIR gives 75 too.
  if (on_directory && error == ERROR_ACCESS_DENIED) return failure::kPathOrFileAccess;
  if (const HostErrorRow* row = FindHostRow(kRows, error)) return row->Failure;
  return failure::kPathOrFileAccess;
}

std::string Win32Text(uint32_t error) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address through the third
  // last pointer, hence the cast; LocalFree must release it once it is copied. IGNORE_INSERTS
  // leaves marks like %1 as they are, as no arguments are passed for them.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
  if (text != nullptr) LocalFree(text);
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' ||
                            words.back() == L' ' || words.back() == L'.'))
    words.pop_back();
  // Reached for a number the system has no text for, and for a text that was nothing but trailing
  // characters, so the result is never empty here.
  if (words.empty()) return "Windows error " + std::to_string(error);
  return WideToUtf8(words);
}

// The path part makes no difference on Windows, where missing files and missing folders already
// have separate error numbers.
int ECodeForHost(HostError error, PathPart) { return ECodeForWin32(error); }

std::string HostErrorWords(HostError error) { return Win32Text(error); }

std::optional<std::string> HostWordsFor(int code) {
  // These codes are no plain offset from a DOS number, so they name their Win32 error directly,
  // ahead of the range test.
  if (code == ecode::kDriveNotReady) return Win32Text(ERROR_NOT_READY);
  if (code == ecode::kReadFault) return Win32Text(ERROR_READ_FAULT);
  // An empty string is still an answer, distinct from the nullopt below that says the host has no
  // words for the code.
  if (code == ecode::kGeneralFailure) return std::string();
  // Win32 keeps DOS's numbers: the system has words for each DOS error.
  if (code > ecode::kDosError && code <= ecode::DosError(static_cast<int>(kLastDosError)))
    return Win32Text(static_cast<uint32_t>(code - ecode::kDosError));
  return std::nullopt;
}

}  // namespace vacant
