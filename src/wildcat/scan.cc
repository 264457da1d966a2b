#include "wildcat/scan.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "run/error_screens.h"
#include "wildcat/data_files.h"
#include "wildcat/layout.h"

namespace vacant {

namespace {

constexpr size_t kNameWidth = 12;

constexpr std::string_view kDroppedCarrier = "DROPPED CARRIER";

// Upper-cases a to z only, whatever the locale.
constexpr unsigned char Upper(unsigned char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 32) : byte;
}

// Horspool's shift for each byte that ends a window of the text: how far the
// words may move on so that this byte, upper-cased, meets its last
// occurrence among their first 14 characters; 0 for their last character,
// the only byte that can end a match.
constexpr std::array<uint8_t, 256> ShiftTable() {
  std::array<uint8_t, 256> shift{};
  constexpr size_t kLength = kDroppedCarrier.size();
  for (int byte = 0; byte < 256; ++byte) {
    const unsigned char upper = Upper(static_cast<unsigned char>(byte));
    shift[byte] = static_cast<uint8_t>(kLength);
    for (size_t k = 0; k + 1 < kLength; ++k)
      if (upper == static_cast<unsigned char>(kDroppedCarrier[k]))
        shift[byte] = static_cast<uint8_t>(kLength - 1 - k);
    if (upper == static_cast<unsigned char>(kDroppedCarrier.back())) shift[byte] = 0;
  }
  return shift;
}

// How far the words move on from a window whose last byte is their own.
constexpr size_t LastCharacterShift() {
  constexpr size_t kLength = kDroppedCarrier.size();
  size_t shift = kLength;
  for (size_t k = 0; k + 1 < kLength; ++k)
    if (kDroppedCarrier[k] == kDroppedCarrier.back()) shift = kLength - 1 - k;
  return shift;
}

// Every description in the database passes here, so the search skips ahead
// (Horspool) instead of trying each position, and compares a window only
// when its last byte is the words' own.
[[gnu::always_inline]] inline bool FindDroppedCarrier(std::string_view text) {
  static constexpr std::array<uint8_t, 256> kShift = ShiftTable();
  constexpr size_t kLength = kDroppedCarrier.size();
  if (text.size() < kLength) return false;
  const size_t last = text.size() - kLength;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  size_t at = 0;
  while (true) {
    for (uint8_t shift; (shift = kShift[bytes[at + kLength - 1]]) != 0;) {
      at += shift;
      if (at > last) return false;
    }
    size_t k = kLength - 1;
    while (k > 0 && Upper(bytes[at + k - 1]) == static_cast<unsigned char>(kDroppedCarrier[k - 1]))
      --k;
    if (k == 0) return true;
    at += LastCharacterShift();
    if (at > last) return false;
  }
}

}  // namespace

bool ContainsDroppedCarrier(std::string_view text) { return FindDroppedCarrier(text); }

namespace {

// Most records name a file and describe it: such a record is passed over on
// its own bytes, before the full parse, which would only find it described.
bool PlainlyDescribed(const std::string& record) {
  if (record.size() <= layout::kFileNameAt || record[layout::kFileNameAt] == 0) return true;
  const std::string_view description =
      ReadTextField(record, layout::kDescriptionAt, layout::kDescriptionMax).Text;
  return description.find_first_not_of(' ') != std::string_view::npos &&
         !FindDroppedCarrier(description);
}

}  // namespace

void StoreEntry(RecordStoreState& records, ScanState& scan) {
  int16_t ECode = 0;
  records.Store.StorePut(1, records.Element, scan.FileEntry, ECode);
  if (ECode == store_ecode::kNoRoom) {
    // The text filled before the element limit: what is stored is listed.
    scan.StoreFull = true;
    records.AnyStored = scan.EntryCount > 0;
    return;
  }
  if (ECode > 0)
    throw ECodeFailure{ECode, "the record store refused entry" + NumberText(records.Element) +
                                  " (ECode" + NumberText(ECode) + ")"};
  scan.EntryCount = records.Element;
  ++records.Element;
}

void ScanFileDatabase(Platform& host, DataFilesState& files, RecordStoreState& records,
                      ScanState& scan, bool PathOption) {
  while (true) {
    ++scan.RecordNumber;
    scan.FileName.clear();
    scan.Description.clear();
    scan.AreaDirectory.clear();
    RecordResult record = ReadFileRecord(host, files, scan);
    if (record == RecordResult::EndOfFile) return;
    if (record == RecordResult::PassedOver || PlainlyDescribed(scan.RecordBuffer)) continue;
    // Once the store is full the rest is only counted, so the run can tell
    // a list that is whole from one that is not. A record that names a file
    // and is not plainly described is selected: its description is blank or
    // holds the words, so it needs no parse.
    if (scan.StoreFull) {
      ++scan.NotStored;
      continue;
    }
    if (!ParseFileRecord(scan)) continue;
    if (ContainsDroppedCarrier(scan.Description)) scan.Description.clear();
    if (!scan.Description.empty()) continue;
    scan.FileEntry.assign(scan.FileName, 0, kNameWidth);
    scan.FileEntry.resize(kNameWidth, ' ');
    if (PathOption) {
      LookUpAreaDirectory(host, files, scan);
      scan.FileEntry += scan.AreaDirectory;
    }
    records.AnyStored = true;
    scan.LongestEntry =
        std::max<int16_t>(scan.LongestEntry, static_cast<int16_t>(scan.FileEntry.size()));
    StoreEntry(records, scan);
    if (scan.StoreFull) {
      ++scan.NotStored;  // the store's text had no room for this one
    } else if (!(records.StoreCapacity > records.Element)) {
      scan.StoreFull = true;
    }
  }
}

}  // namespace vacant
