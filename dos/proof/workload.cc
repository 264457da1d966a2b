/*
 * Runs pseudo-random file records through the core's parsing, store, sort and batch-file writing,
 * and reduces the written text to a digest and counts that can be compared between targets.
 * RunWorkload ties this together: a Generator feeds MakeRecord, the kept entries pass through the
 * store, and the text ends in HashedFiles, which WorkloadPlatform hands to the core. A caller sets
 * gBetweenRecords beforehand to run code, even code that throws, before each record.
 * OpenMissingDatabase drives the core's failure path on the same platform.
 */
#include "workload.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "farstore/sort.h"
#include "farstore/store.h"
#include "output/writer.h"
#include "run/error_screens.h"
#include "run/run_state.h"
#include "wildcat/data_files.h"
#include "wildcat/layout.h"

namespace vacant::proof {

void (*gBetweenRecords)(int record) = nullptr;

namespace {

constexpr uint16_t kRecordLength = 200;

// The files of the workload: no disk, VACANT.BAT only hashed.
class HashedFiles : public DosFileSystem {
 public:
  uint64_t Digest = 14695981039346656037ull;
  uint32_t Bytes = 0;

  int CurrentDirectory(int& drive, std::string& directory) override {
    drive = 3;
    directory.clear();
    return 0;
  }
  int CountMatches(std::string_view, uint8_t, int& count) override {
    count = 0;
    return 0;
  }
  // No open succeeds, so no handle is ever given out, and the calls that take one answer with an
  // error for every number.
  int OpenRead(std::string_view, int&) override { return 258; }
  int CloseHandle(int) override { return 262; }
  int FileSize(int, int64_t&) override { return 262; }
  int ReadAt(int, int64_t, uint8_t*, uint32_t, uint32_t& got) override {
    got = 0;
    return 262;
  }
  void CreateText(std::string_view) override {}
  void WriteText(std::string_view bytes) override {
    for (unsigned char c : bytes) {
      // FNV-1a: the byte is XORed in before the multiplication. The digest depends on the order of
      // the bytes but not on how the writer cuts the text into calls.
      Digest ^= c;
      Digest *= 1099511628211ull;
    }
    Bytes += static_cast<uint32_t>(bytes.size());
  }
  void CloseText() override {}
};

// The machine of the workload: far memory from the C library's heap (on DOS
// the loader's XMS block), a blank screen, no keys, no clock.
class WorkloadPlatform : public Platform {
 public:
  HashedFiles Files;

  uint8_t* AllocateParagraphs(uint32_t paragraphs, uint32_t& largest) override {
    // A paragraph is 16 bytes, so 4096 of them ask for 65536. On failure the caller gets null and
    // a largest of 0; on success largest is left as it was.
    void* block = std::malloc(static_cast<size_t>(paragraphs) * 16);
    if (block == nullptr) largest = 0;
    return static_cast<uint8_t*>(block);
  }
  bool FreeParagraphs(uint8_t* block) override {
    std::free(block);
    return true;
  }
  DisplayProbe ProbeDisplay() override { return {3, 80, 25, 0, 1}; }
  bool PollKey() override { return false; }
  void PlayTone(int, int) override {}
  double ClockSeconds() override { return 0; }
  std::string DateText() override { return "01-01-1995"; }
  std::string CommandLineText() override { return ""; }
  std::optional<std::string> EnvironmentValue(std::string_view) override { return std::nullopt; }
  int32_t ResizeFarPool(int32_t) override { return kFarPoolBytes; }
  void ReportUntrappedFailure(const RuntimeFailure&) override {}
  void WriteErrorLine(std::string_view) override {}
  void WriteInformation(std::string_view) override {}

 protected:
  DosFileSystem& CheckedFiles() override { return Files; }
};

// The same numbers on every target: a 32-bit linear congruential generator.
struct Generator {
  uint32_t State = 25;
  uint32_t Next(uint32_t below) {
    State = State * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so eight are dropped. below
    // must not be 0. From 25 the first State is 1055517348, the shift gives 4123114, and a below
    // of 10 yields 4.
    return (State >> 8) % below;
  }
};

void PutText(std::string& record, size_t at, std::string_view text) {
  record[at] = static_cast<char>(text.size());
  record.replace(at + 1, text.size(), text);
}

// One ALLFILES.DAT record: some passed over, some without a description,
// now and then a name or directory byte that a batch file must not hold.
std::string MakeRecord(Generator& g) {
  std::string record(kRecordLength, '\0');
  // The draws must keep their order and number: one more or fewer shifts every later record, and
  // the digest with them.
  if (g.Next(10) == 0) record[layout::kStatusAt] = 1;
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-%&";
  std::string name;
  const uint32_t length = 1 + g.Next(8);
  for (uint32_t k = 0; k < length; ++k) name.push_back(kLetters[g.Next(sizeof kLetters - 1)]);
  name += ".ZIP";
  PutText(record, layout::kFileNameAt, name);
  static constexpr std::string_view kDescriptions[] = {"",       "",          "   ",
                                                       "A file", "Utilities", "Dropped carrier"};
  PutText(record, layout::kDescriptionAt, kDescriptions[g.Next(6)]);
  const uint32_t area = g.Next(1200);
  // Low byte first: area 1199 is stored as AF 04 in hex.
  record[layout::kAreaNumberAt] = static_cast<char>(area & 0xFF);
  record[layout::kAreaNumberAt + 1] = static_cast<char>(area >> 8);
  return record;
}

void Check(int16_t ECode, const char* what) {
  if (ECode != 0) throw std::string(what) + " failed with ECode " + std::to_string(ECode);
}

}  // namespace

WorkloadResult RunWorkload(int records) {
  WorkloadPlatform host;
  RunState s(host);
  WorkloadResult result;
  int32_t size = 300000;
  int16_t ECode = 0;
  s.Records.Store.StoreControl(store_action::kReserve, 1, size, static_cast<int16_t>(records),
                               ECode);
  Check(ECode, "reserving the store");
  s.Records.StoreNumber = 1;
  Generator g;
  s.PathOption = true;
  for (int k = 0; k < records; ++k) {
    if (gBetweenRecords != nullptr) gBetweenRecords(k);
    s.Scan.RecordBuffer = MakeRecord(g);
    ++result.Records;
    // Passed-over records still count in result.Records, and a record with a status is never
    // parsed.
    if (s.Scan.RecordBuffer[layout::kStatusAt] != 0 || !ParseFileRecord(s.Scan)) continue;
    const std::string upper = [&] {
      std::string d = s.Scan.Description;
      for (char& c : d)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      return d;
    }();
    if (!s.Scan.Description.empty() && upper != "DROPPED CARRIER") continue;
    std::string entry = s.Scan.FileName;
    entry.resize(12, ' ');
    entry += "C:\\AREA" + s.Scan.AreaText.substr(s.Scan.AreaText.find_first_not_of(' ')) + "\\";
    ++s.Scan.EntryCount;
    s.Records.Store.StorePut(1, s.Scan.EntryCount, entry, ECode);
    Check(ECode, "storing an entry");
    if (entry.size() > static_cast<size_t>(s.Scan.LongestEntry))
      s.Scan.LongestEntry = static_cast<int16_t>(entry.size());
  }
  StoreSort(s.Records.Store, s.Scan.EntryCount, 1, sort_action::kAscending, 1, 12, ECode);
  Check(ECode, "sorting");
  s.AutoOption = true;
  s.Records.AnyStored = s.Scan.EntryCount > 0;
  s.OutputName = "VACANT.BAT";
  ReserveLineBuffer(s.Writer);
  WriteOutputFile(s.Host, {s.OutputName, s.BoardName, s.PathOption, s.AutoOption}, s.DataFiles,
                  s.Records, s.Scan, s.Writer);
  s.Records.Store.StoreControl(store_action::kRelease, 1, size, 0, ECode);
  Check(ECode, "releasing the store");
  s.Records.StoreNumber = 0;
  result.Digest = host.Files.Digest;
  result.Bytes = host.Files.Bytes;
  result.Entries = s.Scan.EntryCount;
  result.Unsafe = s.Writer.UnsafeEntries;
  return result;
}

std::string ResultLine(const WorkloadResult& result) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digest;
  // From the top four bits down, so leading zeros stay and the digest has 16 digits.
  for (int shift = 60; shift >= 0; shift -= 4)
    digest.push_back(kHex[(result.Digest >> shift) & 15]);
  return "digest " + digest + " records " + std::to_string(result.Records) + " entries " +
         std::to_string(result.Entries) + " unsafe " + std::to_string(result.Unsafe) + " bytes " +
         std::to_string(result.Bytes);
}

void OpenMissingDatabase() {
  WorkloadPlatform host;
  RunState s(host);
  s.DataFiles.MakewildPath = "C:\\WC30\\MAKEWILD.DAT";
  s.DataFiles.AllfilesPath = "C:\\WC30\\ALLFILES.DAT";
  // As the run sequence does: the stage's end goes on to the common exit.
  try {
    OpenFileDatabase(s.Host, s.Screen, s.DataFiles, s.Scan);
  } catch (const StageEnded& ended) {
    // The reason goes into s before CommonExit, which need not return: RunEnded, which main in
    // dos_main.cc catches, unwinds s and host on its way.
    s.Failure.HostReason = ended.Reason;
    CommonExit(s, ended.Status);
  }
}

}  // namespace vacant::proof
