/*
 * Holds the host-independent half of the output channel: naming and recognising temporary files,
 * remembering which files are data, and wording how a run ended. The template in the header drives
 * it and sets the flags that the ending functions read. Nothing here touches the disk.
 */
#include "platform/text_channel.h"

#include "platform/dos_path.h"

namespace vacant {

namespace {

bool AllOf(std::string_view text, std::string_view allowed) {
  // Empty text fails, so both numbers must be present; the 16 hex digits of TemporaryName fit
  // under the cap.
  if (text.empty() || text.size() > 19) return false;
  return text.find_first_not_of(allowed) == std::string_view::npos;
}

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kHexDigits = "0123456789abcdef";

}  // namespace

std::string TextChannel::FolderOf(const std::string& path) const {
  const size_t end = path.find_last_of(separators_);
  return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

std::string TextChannel::TemporaryName(const std::string& entry, uint64_t process,
                                       uint64_t random) const {
  std::string hex;
  // Highest four bits first, zeros kept: 0x2f ends in "2f" after fourteen zeros.
  for (int shift = 60; shift >= 0; shift -= 4) hex.push_back(kHexDigits[(random >> shift) & 15]);
  return "." + entry + "." + std::to_string(process) + "-" + hex + ".tmp";
}

bool TextChannel::IsTemporaryOf(std::string_view last_name, std::string_view entry) {
  // Index just past ".NAME."; the 7 is a digit, a dash, a hex digit and ".tmp", and keeps the
  // indexing below in range.
  const size_t head = last_name.size() + 2;
  if (entry.size() < head + 7 || entry[0] != '.' ||
      entry.substr(1, last_name.size()) != last_name || entry[head - 1] != '.' ||
      entry.substr(entry.size() - 4) != ".tmp")
    return false;
  // For A.RPT, ".A.RPT.12-3f.tmp" leaves "12-3f".
  const std::string_view numbers = entry.substr(head, entry.size() - 4 - head);
  const size_t dash = numbers.find('-');
  // The process, then the random part (a counter in older versions).
  return dash != std::string_view::npos && AllOf(numbers.substr(0, dash), kDigits) &&
         AllOf(numbers.substr(dash + 1), kHexDigits);
}

void TextChannel::NoteDataFile(const FileIdentity& identity, std::string_view name) {
  for (const DataFile& known : data_files_)
    if (known.Identity == identity) return;
  // Growing the vector invalidates name pointers handed out earlier.
  data_files_.push_back({identity, std::string(name)});
}

const std::string* TextChannel::DataFileName(const FileIdentity& identity) const {
  for (const DataFile& known : data_files_)
    if (known.Identity == identity) return &known.Name;
  return nullptr;
}

const std::string* TextChannel::DataFileNamedLike(std::string_view entry) const {
  const std::string wanted = AsciiUpper(entry);
  for (const DataFile& known : data_files_) {
    const size_t slash = known.Name.find_last_of(separators_);
    const std::string_view last =
        std::string_view(known.Name).substr(slash == std::string::npos ? 0 : slash + 1);
    if (AsciiUpper(last) == wanted) return &known.Name;
  }
  return nullptr;
}

std::string TextChannel::FailureDetail(std::string_view action, std::string_view name,
                                       HostError error) {
  return std::string(action) + " " + std::string(name) + ": " + HostErrorWords(error);
}

OutputEnd TextChannel::EndNow() const {
  // Tested first because Close also sets this for a device, whose through_ and sent_ stay set.
  if (in_place_) return OutputEnd::kInPlace;
  if (through_ && sent_) return OutputEnd::kCutShort;
  return old_exists_ ? OutputEnd::kAsBefore : OutputEnd::kNoneWritten;
}

const std::string& TextChannel::EndName() const {
  return EndNow() == OutputEnd::kCutShort ? name_ : on_disk_;
}

RuntimeFailure TextChannel::Ended(RuntimeFailure failure) const {
  // Discard leaves the flags behind these words alone, so it may run before or after.
  failure.Detail += "; " + OutputEndLine(EndNow(), EndName());
  return failure;
}

}  // namespace vacant
