/*
 * Turns DOS result codes into message text and finds host errors in a table the caller passes; a
 * message joins the fixed words listed here with those HostWordsFor returns.
 */
#include "platform/dos_errors.h"

#include <cctype>

namespace vacant {

namespace {

struct Meaning {
  int ECode;
  const char* Text;
};

constexpr Meaning kMeanings[] = {
    {ecode::kDriveNotReady, "drive not ready"},
    {ecode::kReadFault, "read fault"},
    {ecode::kFileNotFound, "file not found"},
    {ecode::kPathNotFound, "path not found"},
    {ecode::kTooManyOpenFiles, "too many open files"},
    {ecode::kAccessDenied, "access denied"},
    {ecode::kInvalidHandle, "invalid handle"},
    {ecode::kInsufficientMemory, "insufficient memory"},
    {ecode::kInvalidDrive, "invalid drive"},
    {ecode::kSharingViolation, "sharing violation"},
    {ecode::kLockViolation, "lock violation"},
    {ecode::kGeneralFailure, "general failure"},
};

}  // namespace

// The result points into rows, so it lasts only as long as the caller's table; of two rows for one
// error the first wins.
const HostErrorRow* FindHostRow(std::span<const HostErrorRow> rows, HostError error) {
  for (const HostErrorRow& row : rows)
    if (row.Error == error) return &row;
  return nullptr;
}

std::string DescribeECode(int code) {
  const std::optional<std::string> words = HostWordsFor(code);
  std::string text;
  for (const Meaning& meaning : kMeanings)
    if (meaning.ECode == code) text = meaning.Text;
  // A DOS error without a name of its own here still has the host's words.
  if (words && text.empty() && code > ecode::kDosError)
    text = "DOS error " + std::to_string(code - ecode::kDosError);
  // With host words, 257 has become "DOS error 1" and goes on; without them even a listed code
  // such as 258 ends here as "DOS result 258".
  if (!words || text.empty()) return "DOS result " + std::to_string(code);
  // Words that only say the same again ("sharing violation (Sharing
  // violation)") are left out.
  bool same = words->size() == text.size();
  // Equal sizes are settled first, so k is a valid index in both strings.
  for (size_t k = 0; same && k < text.size(); ++k)
    same = std::tolower(static_cast<unsigned char>((*words)[k])) ==
           std::tolower(static_cast<unsigned char>(text[k]));
  if (!words->empty() && !same) text += " (" + *words + ")";
  return text;
}

}  // namespace vacant
