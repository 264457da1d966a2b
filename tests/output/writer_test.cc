/*
 * Checks the text of the report VACANT.RPT and the batch VACANT.BAT, line by line. The tests on
 * layout and flushing fill store 1 by hand through DirectWriter, let WriteOutputFile write to a
 * fake platform and read the bytes back from its memory. One test calls UnsafeReason alone, and
 * the last runs the program on a FakeBoard to see its status and screen rows as well. A shell runs
 * the batch, so entries that could do something else there are left out and counted, while the
 * report lists them.
 */
#include "output/writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "fake_board.h"
#include "run/store_reservation.h"

namespace vacant::testing {
namespace {

// Ends in the short form of the date 12-31-1999 that DirectWriter sets, so the two must change
// together.
const std::string kTitleLine = "                REPORT OF FILES WITH NO DESCRIPTIONS - 12-31-99";
const std::string kNothingInReport =
    "               ** NO FILES WITHOUT DESCRIPTIONS WERE FOUND **";
// In the batch the notice is itself a command; without echo a shell would try to run its text.
const std::string kNothingInBatch = "echo   ** NO FILES WITHOUT DESCRIPTIONS WERE FOUND **";

// A FileEntry: the name padded to 12, then the directory.
std::string Entry(std::string name, std::string_view directory = "") {
  // resize also cuts, so a test name must keep within 12 characters. The directory then starts at
  // offset 12 whatever the name's length.
  name.resize(12, ' ');
  return name + std::string(directory);
}

// The writer called on its own, with the entries in store 1 as the sort leaves them.
struct DirectWriter {
  // Must come before s: members are built in this order, and s is built from host.
  FakePlatform host;
  RunState s{host};
  std::map<int, int> lines_at_element;  // FileWriteLine calls by Element at the time

  DirectWriter(const std::string& command, const std::vector<std::string>& entries,
               const std::string& board_name = "Test Board") {
    host.Date = "12-31-1999";
    ReserveLineBuffer(s.Writer);
    ReserveRecordStore(s.Host, s.Records);
    ClearLineBuffer(s.Writer);
    s.AutoOption = command == "/AUTO";
    // /AUTO sets both options, so batch lines carry the directory too; an empty command sets
    // neither and lists names alone.
    s.PathOption = s.AutoOption || command == "/PATH";
    s.OutputName = s.AutoOption ? "VACANT.BAT" : "VACANT.RPT";
    s.BoardName = board_name;
    for (const std::string& entry : entries) {
      int16_t ECode = 0;
      // The count goes up before the put, so elements run from 1 without a gap. Nothing here sorts
      // them: a test gives its entries in the order it expects back.
      s.Records.Store.StorePut(1, ++s.Scan.EntryCount, entry, ECode);
      EXPECT_EQ(ECode, 0);
      s.Scan.LongestEntry =
          std::max<int16_t>(s.Scan.LongestEntry, static_cast<int16_t>(entry.size()));
      s.Records.AnyStored = true;
    }
    // The heading goes out while Element is still 0, so its lines are counted under key 0, apart
    // from those of the entries.
    s.Records.Element = 0;
    // The hook keeps this object's address, so a DirectWriter must not be copied or moved.
    host.ServiceHook = [this](std::string_view service) {
      if (service == "FileWriteLine") ++lines_at_element[s.Records.Element];
    };
  }

  // Writes the file and returns its lines; every line must end in CR LF.
  std::vector<std::string> Write() {
    WriteOutputFile(s.Host, {s.OutputName, s.BoardName, s.PathOption, s.AutoOption}, s.DataFiles,
                    s.Records, s.Scan, s.Writer);
    const std::string bytes = host.Memory().FileBytes("C:\\" + s.OutputName).value_or("");
    std::vector<std::string> lines = Lines(bytes);
    // Joined again with CR LF, the lines must give back the very bytes, so a last line without its
    // end shows as a difference.
    std::string rejoined;
    for (const std::string& line : lines) {
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
      rejoined += line + "\r\n";
    }
    EXPECT_EQ(rejoined, bytes);
    return lines;
  }
};

struct HeadingCase {
  std::string board_name;
  // 40 less half the name's length, an odd half rounded up: 11 characters give 40 - 6 = 34, and 30
  // give 40 - 15 = 25.
  size_t indent;
  std::string shown;
};

TEST(Writer, ReportHeadingCentresTheBoardName) {
  const HeadingCase cases[] = {
      {"", 40, ""},
      {"Eleven Char", 34, "Eleven Char"},
      {std::string(30, 'W'), 25, std::string(30, 'W')},
      // Control bytes would break the line; one '-' still stands under each.
      {"Bad\x07Na\x7Fme\x1B", 35, "Bad?Na?me?"},
  };
  for (const HeadingCase& c : cases) {
    DirectWriter writer("", {}, c.board_name);
    const std::string indent(c.indent, ' ');
    EXPECT_EQ(writer.Write(), (std::vector<std::string>{
                                  "", indent + c.shown, indent + std::string(c.shown.size(), '-'),
                                  "", kTitleLine, std::string(79, '='), "", kNothingInReport}))
        << c.board_name;
  }
}

TEST(Writer, BatchWithNothingStored) {
  DirectWriter writer("/AUTO", {});
  EXPECT_EQ(writer.Write(), (std::vector<std::string>{"ECHO OFF", kNothingInBatch}));
}

// In the /AUTO cases the lines and the unsafe count add up to the entries, so none may vanish
// uncounted. The empty line a report skips is not counted.
struct LineCase {
  const char* what;
  std::string command;
  std::vector<std::string> entries;
  std::vector<std::string> lines;  // after the heading
  int unsafe;
};

TEST(Writer, EntryLines) {
  const LineCase cases[] = {
      {"name alone", "", {Entry("README", "C:\\X\\")}, {"README"}, 0},
      {"directory first", "/PATH", {Entry("README", "C:\\X\\")}, {"C:\\X\\README"}, 0},
      {"batch",
       "/AUTO",
       {Entry("README", "C:\\X\\"), Entry("B")},
       {"INSCRIBE C:\\X\\README", "INSCRIBE B"},
       0},
      // An empty name without a directory gives an empty line, which is not written.
      {"empty line skipped", "/PATH", {Entry(""), Entry("B")}, {"B"}, 0},
      // A name INSCRIBE would take for a directory, a drive or another path.
      {"batch leaves out names that are no file",
       "/AUTO",
       {Entry("", "C:\\X\\"), Entry("   ", "C:\\X\\"), Entry("..\\..\\X.ZIP"), Entry("C:AUTOEXEC"),
        Entry("A/B.ZIP"), Entry("GOOD.ZIP", "C:\\X\\")},
       {"INSCRIBE C:\\X\\GOOD.ZIP"},
       5},
      // "." and "..", a wildcard, and a DOS device (whatever its extension
      // and case) are no one file; a name that only begins like one is.
      {"batch leaves out wildcards, folders and devices",
       "/AUTO",
       {Entry("."), Entry(".."), Entry("*.ZIP"), Entry("A?.ZIP"), Entry("NUL.ZIP"), Entry("con"),
        Entry("Aux.TXT"), Entry("PRN"), Entry("COM1.ZIP"), Entry("lpt9"), Entry("CLOCK$.X"),
        Entry("COM0.ZIP"), Entry("COM10.ZIP"), Entry("LPT.ZIP"), Entry("NULL.ZIP"), Entry("X.NUL"),
        Entry("CONFIG.SYS"), Entry("...ZIP"), Entry("A!B.ZIP")},
       {"INSCRIBE COM0.ZIP", "INSCRIBE COM10.ZIP", "INSCRIBE LPT.ZIP", "INSCRIBE NULL.ZIP",
        "INSCRIBE X.NUL", "INSCRIBE CONFIG.SYS", "INSCRIBE ...ZIP", "INSCRIBE A!B.ZIP"},
       11},
      {"report marks control bytes",
       "/PATH",
       {Entry("A\x01"
              "B.ZIP",
              "C:\\\x7F\\"),
        Entry("A|B&<C>.%", "C:\\\x81\\")},
       {"C:\\?\\A?B.ZIP", "C:\\\x81\\A|B&<C>.%"},
       0},
      {"batch leaves out what could add a command",
       "/AUTO",
       {Entry("A|B.ZIP"), Entry("A<B.ZIP"), Entry("A>B.ZIP"), Entry("A&B.ZIP"),
        Entry("A\x1F"
              "B.ZIP"),
        Entry("A\x7F"
              "B.ZIP"),
        Entry("OK.ZIP", "C:\\A>B\\"), Entry("OK.ZIP", "C:\\A\x0D\\"),
        Entry("100%.ZIP", "C:\\50%\\"),
        Entry("\x81"
              "BER.ZIP")},
       {"INSCRIBE C:\\50%%\\100%%.ZIP",
        "INSCRIBE \x81"
        "BER.ZIP"},
       8},
      // cmd.exe's escape and quote, a blank that splits the argument, a
      // directory COMMAND.COM reads as a switch; the report keeps them all.
      {"batch leaves out what a shell would bend",
       "/AUTO",
       {Entry("A^B.ZIP"), Entry("END^"), Entry("A\"B.ZIP"), Entry("A B.ZIP"), Entry(" AB.ZIP"),
        Entry("OK.ZIP", "C:\\A^B\\"), Entry("OK.ZIP", "C:\\Q\"T\\"),
        Entry("OK.ZIP", "C:\\MY DIR\\"), Entry("OK.ZIP", " C:\\X\\"), Entry("OK.ZIP", "C:\\X/Y\\"),
        Entry("PAD.ZIP   ", "C:\\X\\   "), Entry("A=B,C;D.ZIP", "C:\\(1)!\\")},
       {"INSCRIBE C:\\X\\PAD.ZIP", "INSCRIBE C:\\(1)!\\A=B,C;D.ZIP"},
       10},
      {"report keeps what the batch leaves out",
       "/PATH",
       {Entry("A^B.ZIP", "C:\\MY DIR\\"), Entry("A\"B.ZIP", "C:\\X/Y\\")},
       {"C:\\MY DIR\\A^B.ZIP", "C:\\X/Y\\A\"B.ZIP"},
       0},
      // COMMAND.COM reads 127 characters of a line; "%%" counts twice.
      {"batch line of 127 kept, 128 left out",
       "/AUTO",
       {Entry("A.ZIP", "C:\\" + std::string(109, 'D') + "\\"),
        Entry("AB.ZIP", "C:\\" + std::string(109, 'D') + "\\"),
        Entry("%.ZIP", "C:\\" + std::string(55, '%') + "\\")},
       {"INSCRIBE C:\\" + std::string(109, 'D') + "\\A.ZIP"},
       2},
  };
  for (const LineCase& c : cases) {
    DirectWriter writer(c.command, c.entries);
    std::vector<std::string> lines = writer.Write();
    const size_t heading = c.command == "/AUTO" ? 1 : 7;
    // Has to end the test on a short file, since begin() + heading would then lie past the end.
    ASSERT_GE(lines.size(), heading) << c.what;
    EXPECT_EQ(std::vector<std::string>(lines.begin() + heading, lines.end()), c.lines) << c.what;
    EXPECT_EQ(writer.s.Writer.UnsafeEntries, c.unsafe) << c.what;
  }
}

struct FlushCase {
  int entries;
  // Lines written, keyed by the value of Element at that moment. Lines wait in a buffer, so a key
  // tells when it was emptied, not which entry a line belongs to.
  std::map<int, int> lines_at_element;
};

// With 585 entries, full batches go out at elements 292 and 584, and the one line left follows
// after the loop, when Element has run on to 586.
TEST(Writer, LinesAreWrittenInBatchesOf292) {
  const FlushCase cases[] = {
      {1, {{0, 7}, {2, 1}}},
      // The batch goes out inside the loop; the final flush has nothing left.
      {292, {{0, 7}, {292, 292}}},
      {293, {{0, 7}, {292, 292}, {294, 1}}},
      {585, {{0, 7}, {292, 292}, {584, 292}, {586, 1}}},
  };
  for (const FlushCase& c : cases) {
    std::vector<std::string> names;
    // Adding 10000 gives each number five digits, so the names ascend as sorted entries would.
    // They are stored unpadded, 6 bytes each, shorter than the name field.
    for (int i = 1; i <= c.entries; ++i) names.push_back("F" + std::to_string(10000 + i));
    DirectWriter writer("", names);
    std::vector<std::string> lines = writer.Write();
    EXPECT_EQ(writer.lines_at_element, c.lines_at_element) << c.entries;
    // Must hold before std::equal, which reads as many lines as there are names without checking
    // that they exist.
    ASSERT_EQ(lines.size(), 7u + c.entries) << c.entries;
    EXPECT_TRUE(std::equal(names.begin(), names.end(), lines.begin() + 7)) << c.entries;
  }
}

struct UnsafeRunCase {
  const char* command_line;
  std::vector<FileRecordContent> records;
  int status;
  std::string row15;
  std::vector<std::string> lines;
};

struct ReasonCase {
  std::string directory;
  std::string name;
  // Passed as a plain number, so the limit can be tried with a short name: 127 gives no reason,
  // 128 does.
  size_t line_length;
  std::string reason;
};

// Each entry left out of VACANT.BAT is named with the first rule it breaks.
TEST(Writer, UnsafeEntriesAreGivenTheirReason) {
  const ReasonCase cases[] = {
      {"C:\\F\\", "A\x07.ZIP", 20, "a control byte could add a line"},
      {"C:\\F\\", "A|B.ZIP", 20, "| could add a command"},
      {"C:\\F&G\\", "A.ZIP", 20, "& could add a command"},
      {"C:\\F\\", "A^B.ZIP", 20, "^ is cmd.exe's escape"},
      {"C:\\F\\", "A\"B.ZIP", 20, "\" is cmd.exe's quote"},
      {"C:\\MY FILES\\", "A.ZIP", 20, "a blank splits INSCRIBE's argument"},
      {"C:/F/", "A.ZIP", 20, "/ in the directory is a switch to COMMAND.COM"},
      {"C:\\F\\", "", 20, "a name of blanks only"},
      {"C:\\F\\", "..\\X.ZIP", 20, "\\ in the name makes it another path"},
      {"C:\\F\\", "C:AUTOEXEC", 20, ": in the name makes it another path"},
      {"C:\\F\\", "A.ZIP", 128, "line over 127 characters"},
      {"C:\\F\\", "A.ZIP", 127, ""},
  };
  for (const ReasonCase& c : cases)
    EXPECT_EQ(UnsafeReason(c.directory, c.name, c.line_length), c.reason) << c.name;
}

TEST(Writer, UnsafeEntriesLeftOutOfTheBatchAreCounted) {
  // IN.ZIP breaks no rule by its name; it counts as the third unsafe entry because the directory
  // of area 3, added below, holds a >.
  const std::vector<FileRecordContent> three = {
      {"OK.ZIP", ""}, {"BAD|.ZIP", ""}, {"A&B.ZIP", ""}, {"IN.ZIP", "", 3}};
  const UnsafeRunCase cases[] = {
      {"/AUTO",
       three,
       status::kIncomplete,
       "3 ENTRIES WITH UNSAFE NAMES LEFT OUT",
       {"ECHO OFF", "INSCRIBE C:\\FILES\\ONE\\OK.ZIP"}},
      {"/AUTO",
       {{"OK.ZIP", ""}, {"A^B.ZIP", ""}},
       status::kIncomplete,
       "1 ENTRY WITH AN UNSAFE NAME LEFT OUT",
       {"ECHO OFF", "INSCRIBE C:\\FILES\\ONE\\OK.ZIP"}},
      // The report lists them all: it is read, not run.
      {"/PATH",
       three,
       status::kComplete,
       "",
       {"C:\\FILES\\ONE\\A&B.ZIP", "C:\\FILES\\ONE\\BAD|.ZIP", "C:\\A>B\\IN.ZIP",
        "C:\\FILES\\ONE\\OK.ZIP"}},
  };
  for (const UnsafeRunCase& c : cases) {
    FakeBoard board;
    board.Areas.push_back({"c:\\a>b\\"});
    board.Records = c.records;
    board.Install();
    EXPECT_EQ(board.Run(c.command_line), c.status) << c.command_line;
    EXPECT_EQ(board.RowText(15), c.row15) << c.command_line;
    // Row 18 reads the same when entries were left out; the status and row 15 tell the difference.
    EXPECT_EQ(board.RowText(18), "Output file is complete") << c.command_line;
    // Compared as a string_view, because == between two char pointers would compare addresses.
    const bool batch = std::string_view(c.command_line) == "/AUTO";
    std::vector<std::string> lines = Lines(board.Output(batch ? "VACANT.BAT" : "VACANT.RPT"));
    // The min keeps the erase inside the vector when the report is short, so the comparison below
    // fails instead.
    if (!batch) lines.erase(lines.begin(), lines.begin() + std::min<size_t>(7, lines.size()));
    EXPECT_EQ(lines, c.lines) << c.command_line;
  }
}

}  // namespace
}  // namespace vacant::testing
