#include "wildcat/scan.h"

#include <algorithm>

#include "output/error_screens.h"
#include "wildcat/data_files.h"

namespace vacant {

namespace {
constexpr size_t kNameWidth = 12;
}  // namespace

bool ContainsDroppedCarrier(std::string_view text) {
  constexpr std::string_view kWords = "DROPPED CARRIER";
  auto upper = [](char a, char b) { return (a >= 'a' && a <= 'z' ? a - 32 : a) == b; };
  return std::search(text.begin(), text.end(), kWords.begin(), kWords.end(), upper) != text.end();
}

void StoreEntry(RunState& s) {
  int16_t ECode = 0;
  s.Store.StorePut(1, s.Element, s.FileEntry, ECode);
  if (ECode > 0) ECodeErrorScreen(s, ECode);
  s.EntryCount = s.Element;
  ++s.Element;
}

void ScanFileDatabase(RunState& s) {
  while (true) {
    ++s.RecordNumber;
    s.FileName.clear();
    s.Description.clear();
    s.AreaDirectory.clear();
    RecordResult record = ReadFileRecord(s);
    if (record == RecordResult::EndOfFile) return;
    if (record == RecordResult::PassedOver) continue;
    if (!ParseFileRecord(s)) continue;
    if (ContainsDroppedCarrier(s.Description)) s.Description.clear();
    if (!s.Description.empty()) continue;
    s.FileEntry.assign(s.FileName, 0, kNameWidth);
    s.FileEntry.resize(kNameWidth, ' ');
    if (s.PathOption) {
      LookUpAreaDirectory(s);
      s.FileEntry += s.AreaDirectory;
    }
    s.AnyStored = true;
    s.LongestEntry = std::max<int16_t>(s.LongestEntry, static_cast<int16_t>(s.FileEntry.size()));
    StoreEntry(s);
    if (!(s.StoreCapacity > s.Element)) {
      s.StoreFull = true;
      return;
    }
  }
}

}  // namespace vacant
