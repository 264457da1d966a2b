// How a run ends for the mistakes and limits a sysop meets first: an
// unmapped drive, a store whose text fills, names INSCRIBE cannot take, a
// failure while writing, memory running out, a signal, and the help and
// version texts. Each ends with its screen, its status and one line on
// standard error (none for status 0), and a failed run leaves the old
// output as it was.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/run_sequence.h"
#include "fake_board.h"
#include "test_support.h"

namespace vacant::testing {
namespace {

// Runs VACANT's whole sequence against an in-memory board and checks how each run ends. Tables of
// cases drive the two larger tests: each case gets a fresh FakeBoard, prepares it, runs one
// command line, and then has its status, screen rows, standard error and output file compared.
// Failures are injected through hooks that throw when the run reaches a named service or text
// operation, so a setup must describe and install its board before the run starts. Two further
// tests cover unsafe names in a plain report and a store whose text fills.
struct EndCase {
  const char* what;
  std::string command_line;
  // Each setup has to install the board itself, because the loop runs the command line straight
  // after calling it.
  std::function<void(FakeBoard&)> setup;
  int status;
  int row;                  // a row that must hold text; 0 for none
  std::string row_text;     // RowText(row)
  std::string stderr_part;  // "" means standard error stays empty
  std::string output;       // the VACANT.RPT / VACANT.BAT left behind, "<missing>" for none
};

std::vector<FileRecordContent> Undescribed(int count, const char* prefix) {
  std::vector<FileRecordContent> records;
  // The empty description is what makes each record one that VACANT lists; the names run from
  // prefix0.ZIP to prefix(count-1).ZIP.
  for (int i = 0; i < count; ++i) records.push_back({prefix + std::to_string(i) + ".ZIP", "", 1});
  return records;
}

void Described(FakeBoard& board) {
  // Only ZEBRA.ZIP lacks a description, so a run lists one entry and leaves APPLE.ZIP out.
  board.Records = {{"ZEBRA.ZIP", ""}, {"APPLE.ZIP", "Fruit"}};
  board.Install();
}

void FailAt(FakeBoard& board, std::string_view at, std::function<void()> fail) {
  Described(board);
  // The hook outlives this call and keeps only a view of the name, so callers must pass a string
  // literal or other text that lasts until the run is over. It is set after the board is
  // installed.
  board.Host.ServiceHook = [at, fail](std::string_view service) {
    if (service == at) fail();
  };
}

void OldReport(FakeBoard& board) { board.Host.Memory().AddFile("C:\\WC\\VACANT.RPT", "old"); }

TEST(SysopEnds, EachEndHasItsScreenStatusAndStandardErrorLine) {
  const EndCase cases[] = {
      {"complete: nothing on standard error", "", Described, status::kComplete, 18,
       "Output file is complete", "", "keep"},
      {"unmapped drive: not located at once", "",
       [](FakeBoard& b) {
         // The directory has to be changed before Described installs the board with it.
         b.Config.DatabaseDirectory = "D:\\WC30\\";
         Described(b);
       },
       status::kNotLocated, 10, "UNABLE TO LOCATE D:\\WC30\\ALLFILES.DAT",
       "vacant: cannot locate the ALLFILES.DAT that MAKEWILD.DAT names: D:\\WC30\\ALLFILES.DAT",
       "<missing>"},
      {"unsafe batch names left out and named", "/AUTO",
       [](FakeBoard& b) {
         // Three of the four names are refused and GOOD.ZIP remains, hence an incomplete run and
         // not a failed one. The expected message names them in sorted order, not record order:
         // blank, then dot, then C.
         b.Records = {{"..\\..\\X.ZIP", ""}, {"   ", ""}, {"C:AUTOEXEC", ""}, {"GOOD.ZIP", ""}};
         b.Install();
       },
       status::kIncomplete, 15, "3 ENTRIES WITH UNSAFE NAMES LEFT OUT",
       "vacant: 3 entries left out of VACANT.BAT for names INSCRIBE cannot be given safely: "
       "\"C:\\FILES\\ONE\\\" (a name of blanks only), \"C:\\FILES\\ONE\\..\\..\\X.ZIP\" (\\ in "
       "the name makes it another path), \"C:\\FILES\\ONE\\C:AUTOEXEC\" (: in the name makes "
       "it another path)\n",
       "keep"},
      {"only the first 20 unsafe names", "/AUTO",
       [](FakeBoard& b) {
         // The colon makes all 23 names unsafe. Twenty are spelt out and 23 - 20 = 3 are only
         // counted, while the screen row still gives the full 23.
         b.Records = Undescribed(23, "A:");
         b.Install();
       },
       status::kIncomplete, 15, "23 ENTRIES WITH UNSAFE NAMES LEFT OUT",
       "another path) and 3 more\n", "keep"},
      {"failure while writing keeps the old report", "",
       [](FakeBoard& b) {
         Described(b);
         OldReport(b);
         // Failing at the close, after the lines have gone out, shows that the old report is not
         // replaced until the new one is finished.
         b.Host.Memory().TextHook = [](std::string_view op) {
           if (op == "CloseText") throw RuntimeFailure{61, "write VACANT.RPT: disk full"};
         };
       },
       status::kTrapped, 20, "ERROR -- writing: VACANT.RPT",
       "vacant: ERROR -- writing: VACANT.RPT: write VACANT.RPT: disk full (failure 61); VACANT.RPT "
       "is "
       "as it was before the run\n",
       "old"},
      {"out of memory while writing", "",
       [](FakeBoard& b) {
         FailAt(b, "FileWriteLine", [] { throw std::bad_alloc(); });
         OldReport(b);
       },
       status::kTrapped, 21, "++ TRACEBACK: 7",
       "vacant: ERROR -- writing: VACANT.RPT: out of memory (failure 7); VACANT.RPT is as it was "
       "before the run\n",
       "old"},
      {"out of memory before the trap", "",
       [](FakeBoard& b) { FailAt(b, "ProbeDisplay", [] { throw std::bad_alloc(); }); },
       status::kTrapped, 21, "++ TRACEBACK: 7", "out of memory (failure 7)\n", "<missing>"},
      // Failure 7 is out of memory: any other exception is the internal error, 51.
      {"any other exception is failure 51", "",
       [](FakeBoard& b) { FailAt(b, "DateText", [] { throw std::length_error("too long"); }); },
       status::kTrapped, 21, "++ TRACEBACK: 51",
       ": too long (failure 51); no VACANT.RPT was written\n", "<missing>"},
      {"an exception of no standard kind is failure 51", "",
       [](FakeBoard& b) { FailAt(b, "FileWriteLine", [] { throw 42; }); }, status::kTrapped, 21,
       "++ TRACEBACK: 51",
       "vacant: ERROR -- writing: VACANT.RPT: an exception of no known kind (failure 51); no "
       "VACANT.RPT was written\n",
       "<missing>"},
      {"signal while writing keeps the old report", "",
       [](FakeBoard& b) {
         // An interrupt ends with 128 + 15 = 143, and row 0 leaves the screen unchecked.
         FailAt(b, "FileWriteLine", [] { throw RunInterrupted{15}; });
         OldReport(b);
       },
       128 + 15, 0, "", "vacant: interrupted by signal 15", "old"},
  };
  for (const EndCase& c : cases) {
    FakeBoard board;
    c.setup(board);
    const std::string before = board.Output("VACANT.RPT");
    EXPECT_EQ(board.Run(c.command_line), c.status) << c.what;
    if (c.row != 0) {
      EXPECT_EQ(board.RowText(c.row), c.row_text) << c.what;
    }
    if (c.stderr_part.empty()) {
      EXPECT_EQ(board.Host.Stderr, "") << c.what;
    } else {
      // Searching backwards from position 0 can only match at the start, so this tests for the
      // prefix.
      EXPECT_EQ(board.Host.Stderr.rfind("vacant: ", 0), 0u) << c.what << ": " << board.Host.Stderr;
      EXPECT_NE(board.Host.Stderr.find(c.stderr_part), std::string::npos)
          << c.what << ": " << board.Host.Stderr;
      // The first newline must also be the last character, which proves there is exactly one line
      // and that it is ended.
      EXPECT_EQ(board.Host.Stderr.find('\n'), board.Host.Stderr.size() - 1) << c.what;
    }
    const std::string name = c.command_line == "/AUTO" ? "VACANT.BAT" : "VACANT.RPT";
    // "keep" skips this comparison; "<missing>" does not, as it is what Output gives for a file
    // that is not there.
    if (c.output != "keep") {
      EXPECT_EQ(board.Output(name), c.output) << c.what;
    }
    // Handles and memory blocks must be given back even when an exception cut the run short.
    EXPECT_EQ(board.Host.Memory().OpenHandleCount(), 0) << c.what;
    EXPECT_EQ(board.Host.LiveBlocks(), 0) << c.what;
  }
}

TEST(SysopEnds, UnsafeNamesStayInTheReport) {
  FakeBoard board;
  board.Records = {{"..\\..\\X.ZIP", ""}, {"C:AUTOEXEC", ""}};
  board.Install();
  // Without /AUTO no INSCRIBE command is built from the names, so the same kind of name leaves the
  // run complete.
  EXPECT_EQ(board.Run(), status::kComplete);
  EXPECT_EQ(EntryLines(board), (std::vector<std::string>{"..\\..\\X.ZIP", "C:AUTOEXEC"}));
}

// Long area directories fill the store's text before its entry limit: what
// was stored is still sorted and written.
TEST(SysopEnds, StoreTextFullEndsTheScanAsTheEntryLimitDoes) {
  FakeBoard board;
  // The directory is 3 + 55 + 1 = 59 characters long, so that the text runs out well before 8,000
  // entries.
  board.Areas = {{"C:\\" + std::string(55, 'D') + "\\"}};
  board.Records = Undescribed(8000, "F");
  board.Install();
  EXPECT_EQ(board.Run("/AUTO"), status::kIncomplete);
  const std::string row16 = board.RowText(16);
  ASSERT_EQ(row16.rfind("STORE FULL AT ", 0), 0u) << row16;
  // "STORE FULL AT " is 14 characters long, and stoi stops at the blank after the digits.
  const int stored = std::stoi(row16.substr(14));
  // The exact count is left open; these bounds also guarantee the thousands group that the message
  // check below builds.
  EXPECT_GT(stored, 1000);
  EXPECT_LT(stored, 8000);
  EXPECT_EQ(row16,
            "STORE FULL AT " + std::to_string(stored) + " FILES - DESCRIBE THESE AND RUN AGAIN");
  const std::vector<std::string> lines = Lines(board.Output("VACANT.BAT"));
  // One heading line comes before the stored entries. The assertion also guards the use of
  // lines[1].
  ASSERT_EQ(lines.size(), static_cast<size_t>(stored) + 1);
  EXPECT_EQ(lines[1], "INSCRIBE " + board.Areas[0].Directory + "F0.ZIP");
  // Adding 1000 and dropping the first digit keeps leading zeros: 5042 gives "5", then 1042 cut to
  // "042", so "5,042".
  EXPECT_NE(board.Host.Stderr.find("the store filled: " + std::to_string(stored / 1000) + "," +
                                   std::to_string(stored % 1000 + 1000).substr(1) +
                                   " of 8,000 listed in VACANT.BAT"),
            std::string::npos)
      << board.Host.Stderr;
  EXPECT_EQ(board.Host.LiveBlocks(), 0);
}

struct InformationCase {
  const char* command_line;
  const char* part;  // found in what is written on standard output
};

TEST(SysopEnds, HelpAndVersionTouchNoFileAndShowNoScreen) {
  const char* version_line = "VACANT " VACANT_VERSION ", for Wildcat 3.x BBS data files";
  // The spellings mix upper and lower case on purpose, since the options are matched in either.
  const InformationCase cases[] = {
      {"--help", "Usage: vacant [/PATH] [/AUTO]"},
      {"-H", "VACANT_DRIVE_<letter>="},
      {"/?", "Exit status: 0 complete"},
      {"--VERSION", version_line},
      {"-v", version_line},
  };
  for (const InformationCase& c : cases) {
    FakeBoard board;
    Described(board);
    // Empties the call log after the setup, so that whatever it holds later came from the run.
    board.Host.Memory().Calls.clear();
    EXPECT_EQ(board.Run(c.command_line), status::kComplete) << c.command_line;
    EXPECT_NE(board.Host.Stdout.find(c.part), std::string::npos) << c.command_line;
    // Read on an 80-column terminal without a line wrapped.
    for (const std::string& line : SplitLines(board.Host.Stdout))
      EXPECT_LE(line.size(), 79u) << line;
    EXPECT_TRUE(board.Host.Memory().Calls.empty()) << c.command_line;
    EXPECT_EQ(board.Output("VACANT.RPT"), "<missing>") << c.command_line;
    // A drawn screen has its frame in row 1, so 80 blanks show that none was drawn.
    EXPECT_EQ(board.Host.Display().RowBytes(1), std::string(80, ' ')) << c.command_line;
    EXPECT_EQ(board.Host.LiveBlocks(), 0) << c.command_line;
  }
  // Anything more on the line is an ordinary run.
  FakeBoard board;
  Described(board);
  // The help option is passed over here, but /PATH still takes effect: the entry is listed with
  // its full directory.
  EXPECT_EQ(board.Run("--help /PATH"), status::kComplete);
  EXPECT_EQ(board.Host.Stdout, "");
  EXPECT_EQ(EntryLines(board), std::vector<std::string>{"C:\\FILES\\ONE\\ZEBRA.ZIP"});
}

}  // namespace
}  // namespace vacant::testing
