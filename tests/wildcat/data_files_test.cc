#include "wildcat/data_files.h"

#include <gtest/gtest.h>

#include <memory>

#include "fake_board.h"
#include "wildcat/layout.h"

namespace vacant::testing {
namespace {

// Counts the opens of one data file from now on.
std::shared_ptr<int> CountOpens(FakeBoard& board, std::string_view file) {
  auto opens = std::make_shared<int>(0);
  board.Host.Memory().Inject = [opens, file](std::string_view op, std::string_view path) {
    if (op == "OpenRead" && path.find(file) != std::string_view::npos) ++*opens;
    return 0;
  };
  return opens;
}

// Areas 1 to count: area k is C:\AREAk\, apart from the few the cases look at.
std::vector<AreaContent> NumberedAreas(size_t count) {
  std::vector<AreaContent> areas;
  for (size_t k = 1; k <= count; ++k) areas.push_back({"C:\\AREA" + std::to_string(k) + "\\"});
  auto set = [&](size_t k, AreaContent area) {
    if (k <= count) areas[k - 1] = area;
  };
  set(5, {"C:\\ZERO\\", 0});
  set(6, {std::string(65, 'X'), 65});
  set(7, {"c:\\seven\\lower\\"});
  set(8, {std::string(64, 'Y')});
  return areas;
}

struct AreaCase {
  uint32_t area;
  size_t areas_in_file;
  size_t cut;  // bytes taken off the end of FILEAREA.DAT
  std::string line;
  bool opens_filearea;
};

TEST(DataFiles, AreaDirectoryRules) {
  const AreaCase cases[] = {
      {0, 1001, 0, "A.ZIP", false},
      {1, 1001, 0, "C:\\AREA1\\A.ZIP", true},
      {7, 1001, 0, "C:\\SEVEN\\LOWER\\A.ZIP", true},
      {1000, 1001, 0, "C:\\AREA1000\\A.ZIP", true},
      // Three digits of 1001 would name area 1: the number is used whole.
      {1001, 1001, 0, "A.ZIP", false},
      {65535, 1001, 0, "A.ZIP", false},
      {3, 2, 0, "A.ZIP", true},
      {2, 2, 1, "A.ZIP", true},     // the last record is cut short
      {5, 1001, 0, "A.ZIP", true},  // directory length byte 0
      {6, 1001, 0, "A.ZIP", true},  // 65: above the field
      {8, 1001, 0, std::string(64, 'Y') + "A.ZIP", true},
  };
  for (const AreaCase& c : cases) {
    FakeBoard board;
    board.Records = {{"A.ZIP", "", c.area}};
    board.Install();
    std::string filearea = FileareaBytes(NumberedAreas(c.areas_in_file));
    filearea.resize(filearea.size() - c.cut);
    board.Host.Memory().AddFile("C:\\WC\\FILEAREA.DAT", filearea);
    auto opens = CountOpens(board, "FILEAREA");
    EXPECT_EQ(board.Run("/PATH"), status::kComplete) << c.area;
    EXPECT_EQ(EntryLines(board), std::vector<std::string>{c.line}) << c.area;
    EXPECT_EQ(*opens, c.opens_filearea ? 1 : 0) << c.area;
  }
}

TEST(DataFiles, EveryLookupReadsTheAreaAgainAndAreaOneFromTheStart) {
  FakeBoard board;
  // Area 1 after area 2, then area 1 again: without the rewind each read at
  // position 0 would go on where the one before stopped.
  board.Records = {{"B.ZIP", "", 2}, {"A.ZIP", "", 1}, {"C.ZIP", "", 1}, {"D.ZIP", "has one", 1}};
  board.Install();
  const auto before = board.Host.Memory().Snapshot();
  auto opens = CountOpens(board, "FILEAREA");
  auto& calls = board.Host.Memory().Calls;
  EXPECT_EQ(board.Run("/PATH"), status::kComplete);
  EXPECT_EQ(EntryLines(board), (std::vector<std::string>{
                                   "C:\\FILES\\ONE\\A.ZIP",
                                   "C:\\FILES\\TWO\\B.ZIP",
                                   "C:\\FILES\\ONE\\C.ZIP",
                               }));
  EXPECT_EQ(*opens, 1);
  // MAKEWILD.DAT's block and the two lookups of area 1.
  EXPECT_EQ(calls["FileSize"], 3);
  const int reads_with_path = calls["ReadAt"];
  EXPECT_EQ(board.Host.Memory().OpenHandleCount(), 0);

  FakeBoard plain;
  plain.Records = board.Records;
  plain.Install();
  EXPECT_EQ(plain.Run(), status::kComplete);
  EXPECT_EQ(reads_with_path - plain.Host.Memory().Calls["ReadAt"], 3);  // one per selected file

  // The run left the data files as they were (the report is the only new file).
  auto after = board.Host.Memory().Snapshot();
  EXPECT_EQ(after.erase("C:\\WC\\VACANT.RPT"), 1u);
  EXPECT_EQ(after, before);
}

// An ALLFILES.DAT of record_length built with a header that says header_length.
std::string Database(uint16_t record_length, uint16_t header_length, size_t records) {
  std::vector<FileRecordContent> contents;
  for (size_t i = 0; i < records; ++i) contents.push_back({"F" + std::to_string(i) + ".ZIP", ""});
  std::string bytes = AllfilesBytes(record_length, contents);
  bytes[layout::kRecordLengthAt] = static_cast<char>(header_length & 0xFF);
  bytes[layout::kRecordLengthAt + 1] = static_cast<char>(header_length >> 8);
  return bytes;
}

struct DatabaseCase {
  const char* what;
  std::string bytes;
  int status;
  std::vector<std::string> entries;  // empty: no report written
};

TEST(DataFiles, DatabaseHeaderAndRecordCount) {
  const std::vector<std::string> three = {"F0.ZIP", "F1.ZIP", "F2.ZIP"};
  const DatabaseCase cases[] = {
      {"three records", Database(400, 400, 3), status::kComplete, three},
      // A part record, even one that begins like a live one, is not read.
      {"ten bytes after them",
       Database(400, 400, 3) + FileRecordBytes(400, {"X", ""}).substr(0, 10), status::kComplete,
       three},
      {"shortest length", Database(145, 145, 3), status::kComplete, three},
      {"length above 32767", Database(65535, 65535, 3), status::kComplete, three},
      // The blank fill would make the cut header's length 0x2090.
      {"header of 13 bytes", Database(400, 400, 3).substr(0, 13), status::kFileOrStore, {}},
      {"header of 0 bytes", "", status::kFileOrStore, {}},
      {"length 0", Database(400, 0, 3), status::kFileOrStore, {}},
      {"length 144", Database(400, 144, 3), status::kFileOrStore, {}},
  };
  for (const DatabaseCase& c : cases) {
    FakeBoard board;
    board.Install();
    board.Host.Memory().AddFile("C:\\WC\\ALLFILES.DAT", c.bytes);
    EXPECT_EQ(board.Run(), c.status) << c.what;
    if (c.status == status::kComplete) {
      EXPECT_EQ(EntryLines(board), c.entries) << c.what;
    } else {
      // No length is read from a header cut short.
      const bool cut = std::string_view(c.what).starts_with("header of");
      EXPECT_EQ(board.RowText(10), std::string(cut ? "HEADER CUT SHORT" : "INVALID RECORD LENGTH") +
                                       " IN C:\\WC\\ALLFILES.DAT")
          << c.what;
      EXPECT_FALSE(board.Host.Memory().Exists("C:\\WC\\VACANT.RPT")) << c.what;
      EXPECT_TRUE(board.Host.Tones.empty()) << c.what;
    }
    EXPECT_EQ(board.Host.Memory().OpenHandleCount(), 0) << c.what;
  }
}

TEST(DataFiles, DatabaseOfMoreThan32767RecordsIsReadToItsEnd) {
  FakeBoard board;
  board.RecordLength = 145;
  board.Records.assign(33000, FileRecordContent{"OLD.ZIP", "described"});
  board.Records.back() = {"LAST.ZIP", ""};
  board.Install();
  EXPECT_EQ(board.Run(), status::kComplete);
  EXPECT_EQ(EntryLines(board), std::vector<std::string>{"LAST.ZIP"});
}

struct ConfigurationCase {
  const char* what;
  BoardConfig config;
  const char* database_at;  // where ALLFILES.DAT is put
  int status;
  std::string row7, row10;
};

TEST(DataFiles, ConfigurationNamesTheBoardAndTheDatabase) {
  const ConfigurationCase cases[] = {
      {"as written",
       {"Test Board", "C:\\WC\\"},
       "C:\\WC\\ALLFILES.DAT",
       status::kComplete,
       "Test Board",
       ""},
      {"missing database",
       {"Test Board", "C:\\WC\\"},
       "C:\\ELSEWHERE\\ALLFILES.DAT",
       status::kNotLocated,
       "Test Board",
       "UNABLE TO LOCATE C:\\WC\\ALLFILES.DAT"},
      // The name is appended to the directory as it stands.
      {"no backslash",
       {"Test Board", "C:\\WC"},
       "C:\\WC\\ALLFILES.DAT",
       status::kNotLocated,
       "Test Board",
       "UNABLE TO LOCATE C:\\WCALLFILES.DAT"},
      {"no backslash, joined name exists",
       {"Test Board", "C:\\WC"},
       "C:\\WCALLFILES.DAT",
       status::kComplete,
       "Test Board",
       ""},
      // A directory too long for its field leaves the bare name: the current directory.
      {"directory length 61",
       {"Test Board", "C:\\OTHER\\", -1, 61},
       "C:\\WC\\ALLFILES.DAT",
       status::kComplete,
       "Test Board",
       ""},
      {"directory length 0",
       {"Test Board", "C:\\WC\\", -1, 0},
       "C:\\WC\\ALLFILES.DAT",
       status::kNotLocated,
       "Test Board",
       "UNABLE TO LOCATE"},
      {"board name length 31",
       {"Test Board", "C:\\WC\\", 31},
       "C:\\WC\\ALLFILES.DAT",
       status::kComplete,
       "",
       ""},
  };
  for (const ConfigurationCase& c : cases) {
    FakeBoard board;
    board.Config = c.config;
    board.Host.Memory().AddFile("C:\\WC\\MAKEWILD.DAT", MakewildBytes(board.Config));
    board.Host.Memory().AddFile("C:\\WC\\FILEAREA.DAT", FileareaBytes(board.Areas));
    board.Host.Memory().AddFile(c.database_at, AllfilesBytes(400, {{"A.ZIP", ""}}));
    EXPECT_EQ(board.Run(), c.status) << c.what;
    EXPECT_EQ(board.RowText(7), c.row7) << c.what;
    EXPECT_EQ(board.RowText(10), c.row10) << c.what;
    if (c.status == status::kComplete) {
      EXPECT_EQ(EntryLines(board), std::vector<std::string>{"A.ZIP"}) << c.what;
      const std::string indent((80 - c.row7.size()) / 2, ' ');
      EXPECT_EQ(Lines(board.Output("VACANT.RPT"))[1], indent + c.row7) << c.what;
    } else {
      EXPECT_FALSE(board.Host.Memory().Exists("C:\\WC\\VACANT.RPT")) << c.what;
      EXPECT_TRUE(board.Host.Tones.empty()) << c.what;
    }
  }
}

}  // namespace
}  // namespace vacant::testing
