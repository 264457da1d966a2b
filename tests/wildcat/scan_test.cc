#include "wildcat/scan.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fake_board.h"
#include "run/error_screens.h"
#include "run/store_reservation.h"
#include "wildcat/data_files.h"

namespace vacant::testing {
namespace {

struct SelectionCase {
  const char* what;
  FileRecordContent record;
  bool selected;
};

TEST(Scan, SelectsLiveRecordsWithoutADescription) {
  // After the name and description a record gives its area, status, name length and description
  // length; the length cases set the length byte apart from the text. A description length of 61
  // counts as no description although the text is there, while 60 is accepted. The carrier phrase
  // is found in any letter case and anywhere in the text, but a second blank between its words
  // makes it an ordinary description.
  const SelectionCase cases[] = {
      {"empty", {"A.ZIP", ""}, true},
      {"blanks only", {"A.ZIP", "      "}, true},
      {"lower case", {"A.ZIP", "dropped carrier"}, true},
      {"mixed case", {"A.ZIP", "  DrOpPeD cArRiEr "}, true},
      {"inside a text", {"A.ZIP", "Upload ended:DROPPED CARRIER!"}, true},
      {"words apart", {"A.ZIP", "DROPPED  CARRIER"}, false},
      {"described", {"A.ZIP", "A fine game"}, false},
      {"description length 61", {"A.ZIP", "A fine game", 1, 0, -1, 61}, true},
      {"description length 60", {"A.ZIP", "A fine game", 1, 0, -1, 60}, false},
      {"status 1", {"A.ZIP", "", 1, 1}, false},
      {"status -1", {"A.ZIP", "", 1, -1}, false},
      {"status 2", {"A.ZIP", "", 1, 2}, false},
      {"name length 0", {"A.ZIP", "", 1, 0, 0}, false},
      {"name of 12", {"ABCDEFGH.ZIP", ""}, true},
  };
  for (const SelectionCase& c : cases) {
    FakeBoard board;
    // The record after the case shows that the scan goes on past it.
    board.Records = {c.record, {"ZZ.ZIP", ""}};
    board.Install();
    EXPECT_EQ(board.Run(), status::kComplete) << c.what;
    // Both names of the cases sort before ZZ.ZIP, so the selected one is expected in front.
    std::vector<std::string> expected = {"ZZ.ZIP"};
    if (c.selected) expected.insert(expected.begin(), c.record.Name);
    EXPECT_EQ(EntryLines(board), expected) << c.what;
  }
}

// The scan called on its own: ALLFILES.DAT and FILEAREA.DAT at the root of C:.
struct DirectScan {
  // The host stands before the state because members are built in the order of their declaration
  // and s is built from host.
  FakePlatform host;
  RunState s{host};

  // capacity, when given, stands for the store's own.
  DirectScan(const std::vector<FileRecordContent>& records, bool path_option,
             int16_t capacity = 0) {
    host.Memory().AddFile("C:\\ALLFILES.DAT", AllfilesBytes(400, records));
    host.Memory().AddFile("C:\\FILEAREA.DAT", FileareaBytes({{"C:\\FILES\\ONE\\"}, {"C:\\F2\\"}}));
    ReserveRecordStore(s.Host, s.Records);
    if (capacity > 0) s.Records.StoreCapacity = capacity;
    s.DataFiles.AllfilesPath = "C:\\ALLFILES.DAT";
    s.DataFiles.FileareaPath = "C:\\FILEAREA.DAT";
    s.PathOption = path_option;
    OpenFileDatabase(s.Host, s.Screen, s.DataFiles, s.Scan);
    s.Scan.RecordNumber = 0;
    s.Records.Element = 1;
    ScanFileDatabase(s.Host, s.DataFiles, s.Records, s.Scan, s.PathOption);
  }

  std::vector<std::string> Entries() {
    std::vector<std::string> entries;
    for (int16_t element = 1; element <= s.Scan.EntryCount; ++element) {
      std::string text(s.Scan.LongestEntry, ' ');
      int16_t length = 0, ECode = 0;
      s.Records.Store.StoreGet(length, 1, element, text, ECode);
      EXPECT_EQ(ECode, 0);
      entries.push_back(text.substr(0, length));
    }
    return entries;
  }
};

struct EntryCase {
  const char* what;
  std::vector<FileRecordContent> records;
  bool path_option;
  std::vector<std::string> entries;  // in store order
  int16_t longest;
};

TEST(Scan, BuildsEntriesInRecordOrder) {
  const std::vector<FileRecordContent> mixed = {
      {"README", "", 1}, {"ABCDEFGH.ZIP", "", 2}, {"GOOD.ZIP", "Fine"}, {"NOAREA.ZIP", "", 0}};
  const EntryCase cases[] = {
      {"header only", {}, true, {}, 0},
      {"names alone", mixed, false, {"README      ", "ABCDEFGH.ZIP", "NOAREA.ZIP  "}, 12},
      {"with areas",
       mixed,
       true,
       {"README      C:\\FILES\\ONE\\", "ABCDEFGH.ZIPC:\\F2\\", "NOAREA.ZIP  "},
       25},
      {"name length 13",
       {{"THIRTEEN.ZIP", "", 1, 0, 13}},
       true,
       {"            C:\\FILES\\ONE\\"},
       25},
  };
  for (const EntryCase& c : cases) {
    DirectScan scan(c.records, c.path_option);
    EXPECT_EQ(scan.Entries(), c.entries) << c.what;
    EXPECT_EQ(scan.s.Records.AnyStored, !c.entries.empty()) << c.what;
    EXPECT_EQ(scan.s.Scan.EntryCount, static_cast<int16_t>(c.entries.size())) << c.what;
    EXPECT_EQ(scan.s.Records.Element, scan.s.Scan.EntryCount + 1) << c.what;
    EXPECT_EQ(scan.s.Scan.LongestEntry, c.longest) << c.what;
    EXPECT_FALSE(scan.s.Scan.StoreFull) << c.what;
  }
}

// A pool that leaves the store 35 bytes for each of kCapacity elements.
constexpr int16_t kCapacity = 20;
constexpr int32_t kSmallPool = 65536 + 35 * kCapacity;

struct CapacityCase {
  int selected;
  int status;
  std::string row16;
  int reads;               // MAKEWILD.DAT, the header, the records read
  std::string error_line;  // a part of the line on standard error
};

TEST(Scan, FullStoreStoresNoMoreAndTheRunSaysSoOnlyWhenFilesAreLeftOut) {
  // The store counts as full one element below its capacity, so 19 files fit where kCapacity is
  // 20.
  const std::string full =
      "STORE FULL AT" + NumberText(kCapacity - 1) + " FILES - DESCRIBE THESE AND RUN AGAIN";
  const CapacityCase cases[] = {
      {kCapacity - 2, status::kComplete, "", 2 + kCapacity - 2 + 1, ""},
      // The store fills with the last selected file: every file is listed.
      {kCapacity - 1, status::kComplete, "", 2 + kCapacity - 1 + 1, ""},
      // Past the full store the rest of the file is read only to count.
      {kCapacity, status::kIncomplete, full, 2 + kCapacity + 1,
       "vacant: the store filled: 19 of 20 listed in VACANT.RPT; describe them and run again "
       "for the rest\n"},
      {2 * kCapacity, status::kIncomplete, full, 2 + 2 * kCapacity + 1, " 19 of 40 listed "},
  };
  for (const CapacityCase& c : cases) {
    FakeBoard board;
    board.Host.Pool = kSmallPool;
    std::vector<std::string> names;
    // Records are written in falling name order to tell apart what is stored from how it is
    // listed. With 20 files the records run from F120 to F101; the first 19 are stored, so F101 is
    // left out although it would sort first, and the report runs from F102 to F120. Adding 100
    // keeps the numbers at three digits, so text order is number order.
    for (int i = c.selected; i >= 1; --i) {
      names.push_back("F" + std::to_string(100 + i) + ".ZIP");
      board.Records.push_back({names.back(), ""});
    }
    board.Install();
    EXPECT_EQ(board.Run(), c.status) << c.selected;
    EXPECT_EQ(board.RowText(16), c.row16) << c.selected;
    EXPECT_EQ(board.RowText(18), "Output file is complete") << c.selected;
    const size_t listed = std::min<size_t>(c.selected, kCapacity - 1);
    std::vector<std::string> expected(names.begin(), names.begin() + listed);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(EntryLines(board), expected) << c.selected;
    // The last read is the one that finds the end of the file: 20 selected files take 2 + 20 + 1 =
    // 23 reads.
    EXPECT_EQ(board.Host.Memory().Calls["ReadAt"], c.reads) << c.selected;
    if (c.error_line.empty()) {
      EXPECT_EQ(board.Host.Stderr, "") << c.selected;
    } else {
      EXPECT_NE(board.Host.Stderr.find(c.error_line), std::string::npos)
          << c.selected << ": " << board.Host.Stderr;
    }
  }
}

// The count of files listed leaves out the entries VACANT.BAT could not
// hold: they were stored, but are not in the file.
TEST(Scan, FullStoreCountsOnlyTheEntriesTheBatchFileHolds) {
  FakeBoard board;
  board.Host.Pool = kSmallPool;
  for (int i = 1; i <= 25; ++i)
    board.Records.push_back({(i % 6 == 0 ? "A^" : "F") + std::to_string(100 + i) + ".ZIP", ""});
  board.Install();
  EXPECT_EQ(board.Run("/AUTO"), status::kIncomplete);
  const std::vector<std::string> lines = Lines(board.Output("VACANT.BAT"));
  // With directories the store's text holds 11 entries: ECHO OFF, then
  // those less the one left out (A^106).
  EXPECT_EQ(lines.size(), 1u + 10u);
  EXPECT_NE(board.Host.Stderr.find("the store filled: 10 of 25 listed in VACANT.BAT"),
            std::string::npos)
      << board.Host.Stderr;
}

// A record selected after the store filled is only counted, not parsed.
TEST(Scan, RecordsSelectedAfterTheStoreFilledAreOnlyCounted) {
  std::vector<FileRecordContent> records;
  for (int i = 1; i <= 5; ++i) records.push_back({"F" + std::to_string(i) + ".ZIP", "", 1});
  records.push_back({"LAST.ZIP", "  dropped carrier ", 2});
  const DirectScan scan(records, false, 3);
  EXPECT_EQ(scan.s.Scan.EntryCount, 2);
  EXPECT_EQ(scan.s.Scan.NotStored, 4);
  EXPECT_EQ(scan.s.Scan.AreaNumber, 1);  // LAST.ZIP's area 2 was never read
}

struct FailedReadCase {
  const char* command_line;
  int failing_read;  // counted from 1: MAKEWILD.DAT, the header, the records
  int element;
};

TEST(Scan, FailedReadShowsTheNextElement) {
  // The element shown is one more than the number of entries stored so far. Read 5 is C.ZIP, after
  // A.ZIP and B.ZIP, so it shows 3; read 7 comes after D.ZIP was stored too and shows 4. With
  // /PATH each selected record is followed by its area lookup, so read 6 belongs to B.ZIP and
  // shows 2.
  const FailedReadCase cases[] = {
      {"", 3, 1},       // the first record
      {"", 5, 3},       // the described record after two stored ones
      {"", 7, 4},       // the read at the end of the file
      {"/PATH", 6, 2},  // the area lookup of the second file
  };
  for (const FailedReadCase& c : cases) {
    FakeBoard board;
    board.Records = {{"A.ZIP", ""}, {"B.ZIP", ""}, {"C.ZIP", "described"}, {"D.ZIP", ""}};
    board.Install();
    int reads = 0;
    board.Host.Memory().Inject = [&](std::string_view op, std::string_view) {
      // Only ReadAt calls advance the count, since the increment comes after the test of the
      // operation. Just one read fails; those after it would succeed.
      return op == "ReadAt" && ++reads == c.failing_read ? 261 : 0;
    };
    EXPECT_EQ(board.Run(c.command_line), status::kFileOrStore) << c.failing_read;
    EXPECT_EQ(board.RowText(22), "ECode error: 261, Element:" + NumberText(c.element))
        << c.failing_read;
    EXPECT_FALSE(board.Host.Memory().Exists("C:\\WC\\VACANT.RPT")) << c.failing_read;
    EXPECT_EQ(board.Host.Memory().OpenHandleCount(), 0) << c.failing_read;
  }
}

// The memory files, with ALLFILES.DAT's records seen from record number
// first on: record numbers beyond 2^31 without a file that large.
class FarRecords : public DosFileSystem {
 public:
  // Record n lies at n * record_length, the header taking the place of record 0. For first =
  // 2147483646 and a length of 400 the shift is 858993458000, which brings that record's position,
  // 858993458400, back to 400, where the memory file has its first record.
  FarRecords(MemoryDosFileSystem& files, int64_t first, int64_t record_length)
      : files_(files), shift_((first - 1) * record_length), record_length_(record_length) {}
  int CurrentDirectory(int& drive, std::string& directory) override {
    return files_.CurrentDirectory(drive, directory);
  }
  int CountMatches(std::string_view pattern, uint8_t attributes, int& count) override {
    return files_.CountMatches(pattern, attributes, count);
  }
  int OpenRead(std::string_view dos_path, int& handle) override {
    const int result = files_.OpenRead(dos_path, handle);
    // The handle is noted so that ReadAt moves positions in ALLFILES.DAT alone; reads of other
    // files go through unchanged.
    if (result == 0 && dos_path.find("ALLFILES") != std::string_view::npos) allfiles_ = handle;
    return result;
  }
  int CloseHandle(int handle) override { return files_.CloseHandle(handle); }
  int FileSize(int handle, int64_t& size) override { return files_.FileSize(handle, size); }
  int ReadAt(int handle, int64_t position, uint8_t* buffer, uint32_t count,
             uint32_t& got) override {
    // The header stays where it is; nothing lies between it and the first.
    if (handle == allfiles_ && position >= record_length_) {
      position -= shift_;
      // Records numbered below the first read as zero bytes without an error, so a scan begun at a
      // low number would not come upon the real records.
      if (position < record_length_) {
        got = 0;
        return 0;
      }
    }
    return files_.ReadAt(handle, position, buffer, count, got);
  }
  void CreateText(std::string_view dos_name) override { files_.CreateText(dos_name); }
  void WriteText(std::string_view bytes) override { files_.WriteText(bytes); }
  void CloseText() override { files_.CloseText(); }

 private:
  // Held by reference, not owned: the memory files must outlive this object.
  MemoryDosFileSystem& files_;
  int64_t shift_;
  int64_t record_length_;
  int allfiles_ = -1;
};

// A database of more than 2,147,483,647 records is read to its end: the
// record number is 64-bit.
TEST(Scan, RecordNumbersPast31BitsReadOn) {
  constexpr int64_t kFirst = 2147483647 - 1;
  FakePlatform host;
  RunState s{host};
  host.Memory().AddFile("C:\\ALLFILES.DAT",
                        AllfilesBytes(400, {{"ONE.ZIP", ""}, {"TWO.ZIP", ""}, {"THREE.ZIP", ""}}));
  host.Memory().AddFile("C:\\FILEAREA.DAT", FileareaBytes({{"C:\\FILES\\"}}));
  FarRecords far(host.Memory(), kFirst, 400);
  host.UseFiles(&far);
  ReserveRecordStore(s.Host, s.Records);
  s.DataFiles.AllfilesPath = "C:\\ALLFILES.DAT";
  s.DataFiles.FileareaPath = "C:\\FILEAREA.DAT";
  OpenFileDatabase(s.Host, s.Screen, s.DataFiles, s.Scan);
  s.Scan.RecordNumber = kFirst - 1;
  s.Records.Element = 1;
  ScanFileDatabase(s.Host, s.DataFiles, s.Records, s.Scan, s.PathOption);
  EXPECT_EQ(s.Scan.EntryCount, 3);
  EXPECT_EQ(s.Scan.RecordNumber, kFirst + 3);
}

}  // namespace
}  // namespace vacant::testing
