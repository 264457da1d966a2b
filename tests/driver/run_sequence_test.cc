/*
 * Runs the whole program on a fake board and checks what a user would notice: the exit status, the
 * text on fixed screen rows, the output file, the tones and the time that passes on the host's
 * clock. A test fills in the board's records and configuration, calls Install to put the data
 * files on the in-memory disk, adds any hook that makes a service fail, and then calls Run. Tests
 * of missing files skip Install and add just the files they want found. Many also check that no
 * far-memory blocks remain, since a run must release its store however it ends.
 */
#include "driver/run_sequence.h"

#include <gtest/gtest.h>

#include "fake_board.h"
#include "farstore/store.h"

namespace vacant::testing {
namespace {

// Three of the four records belong in the output. An empty description and the text "dropped
// carrier" both count as undescribed, while APPLE.ZIP has a real description and is left out.
// KIWI.ZIP lies in area 2, so tests can tell the areas apart. The records have to be set before
// Install, which turns them into the data files.
FakeBoard DescribedBoard() {
  FakeBoard board;
  board.Records = {{"ZEBRA.ZIP", ""},
                   {"APPLE.ZIP", "Fruit"},
                   {"MANGO.ZIP", "dropped carrier"},
                   {"KIWI.ZIP", "", 2}};
  board.Install();
  return board;
}

TEST(RunSequence, PlainRunDrawsTheStatusScreenAndWritesTheReport) {
  FakeBoard board = DescribedBoard();
  EXPECT_EQ(board.Run(), status::kComplete);
  // The frame is 79 columns wide, a corner, 77 double lines and a corner in the DOS character set,
  // and column 80 stays blank.
  EXPECT_EQ(board.Row(1), "\xC9" + std::string(77, '\xCD') + "\xBB ");
  // The version is joined in by literal concatenation, so VACANT_VERSION has to be a string
  // literal macro.
  EXPECT_EQ(board.RowText(2), "VACANT, version " VACANT_VERSION ", for Wildcat 3.x BBS data files");
  EXPECT_EQ(board.Row(5).substr(0, 79), "\xCC" + std::string(77, '\xCD') + "\xB9");
  EXPECT_EQ(board.RowText(7), "Test Board");
  EXPECT_EQ(board.RowText(9), "Reading File Data");
  EXPECT_EQ(board.RowText(11), "Sorting File Data");
  EXPECT_EQ(board.RowText(13), "Writing Output File: VACANT.RPT");
  EXPECT_EQ(board.RowText(18), "Output file is complete");
  EXPECT_EQ(board.RowText(20), "To include pathnames in the listing, use VACANT /PATH");
  EXPECT_EQ(board.RowText(22), "To create an INSCRIBE batch file, use VACANT /AUTO");
  EXPECT_EQ(board.Host.Display().Text(24, 28, 53), "DOS Version 5.00 detected.");
  // Finished stages show in the done colour (light cyan on blue).
  EXPECT_EQ(board.Host.Display().Cell(9, 40).Foreground, 11);
  EXPECT_EQ(board.Host.Display().Cell(9, 40).Background, 1);
  // The closing message keeps its own colour, 14, instead of the 11 of finished stages.
  EXPECT_EQ(board.Host.Display().Cell(18, 40).Foreground, 14);
  // The common exit leaves the cursor below row 23 in 7 on 0.
  EXPECT_EQ(board.Host.Display().CursorRow(), 24);
  EXPECT_EQ(board.Host.Display().CursorColumn(), 1);
  EXPECT_EQ(board.Host.Display().Foreground(), 7);
  EXPECT_EQ(board.Host.Display().Background(), 0);
  auto lines = Lines(board.Output("VACANT.RPT"));
  // Seven lines come before the names, so three entries make 10. The assertion stops the test
  // before a shorter report could be indexed past its end.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[7], "KIWI.ZIP");
  EXPECT_EQ(lines[8], "MANGO.ZIP");
  EXPECT_EQ(lines[9], "ZEBRA.ZIP");
  EXPECT_TRUE(board.Host.Tones.empty());
  EXPECT_EQ(board.Host.Memory().OpenHandleCount(), 0);
  EXPECT_EQ(board.Host.LiveBlocks(), 0);
}

struct OptionCase {
  const char* command_line;
  bool path_hint;
  bool auto_hint;
  const char* output;
};

// An option counts wherever its slash and full word occur, in any case and even inside a longer
// word such as x/PATHY; /P, or PATH without a slash, does not count. The /PATH hint goes away
// under /AUTO as well, while the /AUTO hint stays until /AUTO itself is used.
TEST(RunSequence, OptionsAnywhereInTheCommandLine) {
  const OptionCase cases[] = {
      {"", true, true, "VACANT.RPT"},
      {"/path", false, true, "VACANT.RPT"},
      {"x/PATHY", false, true, "VACANT.RPT"},
      {"/AUTO", false, false, "VACANT.BAT"},
      {"  /Auto /path  ", false, false, "VACANT.BAT"},
      {"/P /A PATH AUTO", true, true, "VACANT.RPT"},
  };
  for (const OptionCase& c : cases) {
    // A new board for each row keeps an output file of an earlier row from satisfying the Exists
    // check.
    FakeBoard board = DescribedBoard();
    EXPECT_EQ(board.Run(c.command_line), status::kComplete) << c.command_line;
    EXPECT_EQ(!board.RowText(20).empty(), c.path_hint) << c.command_line;
    EXPECT_EQ(!board.RowText(22).empty(), c.auto_hint) << c.command_line;
    EXPECT_TRUE(board.Host.Memory().Exists(std::string("C:\\WC\\") + c.output)) << c.command_line;
  }
}

// Entries are sorted by file name, not by the full path shown: KIWI.ZIP comes first although its
// directory, C:\FILES\TWO, would sort after C:\FILES\ONE.
TEST(RunSequence, PathOptionPutsTheAreaDirectoryInFront) {
  FakeBoard board = DescribedBoard();
  EXPECT_EQ(board.Run("/PATH"), status::kComplete);
  auto lines = Lines(board.Output("VACANT.RPT"));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[7], "C:\\FILES\\TWO\\KIWI.ZIP");
  EXPECT_EQ(lines[9], "C:\\FILES\\ONE\\ZEBRA.ZIP");
}

// Checks the full error screen shared by the missing-file ends: the message, the two tones and the
// 15-second notice. It returns void because ASSERT_EQ needs that, and a failed assertion leaves
// this helper but not the calling test.
void ExpectLocateScreen(FakeBoard& board, const std::string& name) {
  EXPECT_EQ(board.RowText(20), "Unable to locate " + name);
  EXPECT_EQ(board.RowText(21), "");
  EXPECT_EQ(board.RowText(22), ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<");
  EXPECT_EQ(board.RowText(23), "Program will terminate in 15 seconds - or strike any key");
  EXPECT_EQ(board.Host.Display().Text(23, 11, 12), " P");  // its outer blanks are written
  ASSERT_EQ(board.Host.Tones.size(), 2u);
  EXPECT_EQ(board.Host.Tones[0].first, 660);
  EXPECT_EQ(board.Host.Tones[1].first, 550);
}

// Nothing is installed, so the first data file looked for is already missing. With no key pressed,
// the error screen has to last its full 15 seconds on the host's clock.
TEST(RunSequence, MissingConfigurationEndsOnTheFullErrorScreen) {
  FakeBoard board;
  const double start = board.Host.Clock;
  EXPECT_EQ(board.Run(), status::kNotLocated);
  ExpectLocateScreen(board, "MAKEWILD.DAT");
  EXPECT_NEAR(board.Host.Clock - start, 15.0, 0.5);
}

// With no one to read the screen, the texts are still drawn, including the 15-second notice, but
// the tones and the waits are dropped. The second half shows the same for a run that succeeds.
TEST(RunSequence, WithoutAReaderTheErrorScreenAndThePauseEndAtOnce) {
  FakeBoard board;
  board.Host.HasReader = false;
  double start = board.Host.Clock;
  EXPECT_EQ(board.Run(), status::kNotLocated);
  EXPECT_EQ(board.RowText(20), "Unable to locate MAKEWILD.DAT");
  EXPECT_EQ(board.RowText(23), "Program will terminate in 15 seconds - or strike any key");
  EXPECT_TRUE(board.Host.Tones.empty());
  EXPECT_LT(board.Host.Clock - start, 0.5);

  FakeBoard complete = DescribedBoard();
  complete.Host.HasReader = false;
  start = complete.Host.Clock;
  EXPECT_EQ(complete.Run(), status::kComplete);
  EXPECT_EQ(complete.RowText(18), "Output file is complete");
  EXPECT_LT(complete.Host.Clock - start, 0.5);  // no pause after sorting
}

TEST(RunSequence, MissingAreaFileEndsOnTheFullErrorScreenWhateverTheOptions) {
  FakeBoard board;
  // The configuration is the one file present, so the search gets past it and stops at
  // FILEAREA.DAT.
  board.Host.Memory().AddFile("C:\\WC\\MAKEWILD.DAT", MakewildBytes(board.Config));
  // The key is due 2 seconds into the run, which lets the limit of 3 seconds below tell a wait
  // ended by a key from the full 15.
  board.Host.KeyPresses = {board.Host.Clock + 2.0};
  const double start = board.Host.Clock;
  EXPECT_EQ(board.Run(), status::kNotLocated);
  ExpectLocateScreen(board, "FILEAREA.DAT");
  EXPECT_LT(board.Host.Clock - start, 3.0);  // the key ended the wait
  EXPECT_EQ(board.Host.KeysTaken, 1);
}

TEST(RunSequence, DataFilesFoundThroughPath) {
  FakeBoard board;
  board.Host.Memory().AddFile("C:\\WILDCAT\\MAKEWILD.DAT", MakewildBytes(board.Config));
  board.Host.Memory().AddFile("C:\\WC\\FILEAREA.DAT", FileareaBytes(board.Areas));
  board.Host.Memory().AddFile("C:\\WC\\ALLFILES.DAT", AllfilesBytes(400, {{"A.ZIP", ""}}));
  board.Host.Memory().SetCurrent('C', "ELSEWHERE");
  board.Host.Environment["PATH"] = "C:\\DOS;c:\\wildcat\\;C:\\WC";
  RunState s(board.Host);
  // The directory is upper-cased and a backslash is added even when the PATH entry already ends in
  // one, hence the doubled backslash here and the single one for C:\WC.
  EXPECT_EQ(LocateDataFile(s, "MAKEWILD.DAT"), "C:\\WILDCAT\\\\MAKEWILD.DAT");
  EXPECT_EQ(LocateDataFile(s, "FILEAREA.DAT"), "C:\\WC\\FILEAREA.DAT");
  EXPECT_EQ(board.Run(), status::kComplete);
  EXPECT_EQ(board.RowText(7), "Test Board");
  // The report goes to the current directory, not to where the data files were found.
  EXPECT_TRUE(board.Host.Memory().Exists("C:\\ELSEWHERE\\VACANT.RPT"));
}

// MAKEWILD.DAT is found past the empty entry; FILEAREA.DAT is nowhere.
TEST(RunSequence, AnEmptyPathEntryIsPassedOver) {
  FakeBoard board;
  board.Host.Memory().AddFile("C:\\WILDCAT\\MAKEWILD.DAT", MakewildBytes(board.Config));
  board.Host.Memory().SetCurrent('C', "ELSEWHERE");
  board.Host.Environment["PATH"] = "C:\\DOS;;C:\\WILDCAT";
  EXPECT_EQ(board.Run(), status::kNotLocated);
  EXPECT_EQ(board.RowText(20), "Unable to locate FILEAREA.DAT");
}

// A configuration one byte short of 256 is found but gives neither a board name nor a database
// path. The run then ends on the short screen at row 10, with no name after the message, no tones
// and no report, though with the same status as a missing file.
TEST(RunSequence, ShortConfigurationLeavesNoDatabasePath) {
  FakeBoard board;
  board.Config.Size = 255;
  board.Install();
  EXPECT_EQ(board.Run(), status::kNotLocated);
  EXPECT_EQ(board.RowText(7), "");
  EXPECT_EQ(board.RowText(10), "UNABLE TO LOCATE") << board.Host.Display().RenderUtf8();
  EXPECT_TRUE(board.Host.Tones.empty());
  EXPECT_FALSE(board.Host.Memory().Exists("C:\\WC\\VACANT.RPT"));
}

// Having nothing to list is a normal end: the pause still takes place and the batch file is still
// written, with a line that says so.
TEST(RunSequence, NothingSelectedStillPausesAndWrites) {
  FakeBoard board;
  board.Records = {{"A.ZIP", "described"}};
  board.Install();
  const double start = board.Host.Clock;
  EXPECT_EQ(board.Run("/AUTO"), status::kComplete);
  EXPECT_GT(board.Host.Clock - start, 0.8);
  EXPECT_EQ(board.Output("VACANT.BAT"),
            "ECHO OFF\r\necho   ** NO FILES WITHOUT DESCRIPTIONS WERE FOUND **\r\n");
}

// Failures injected into the text file while the output is written.
struct TrapCase {
  // The number picks the screen. 61 is shown as a traceback on row 21, 70 to 72 get a message of
  // their own on row 22 instead, and 76 shows neither and does not wait.
  int number;
  std::string row21, row22, row23;
  bool waits;
};

TEST(RunSequence, TrappedFailuresWhileWritingEndOnTheirScreens) {
  const std::string wait_line = "Program will terminate in 15 seconds - or strike any key";
  const TrapCase cases[] = {
      {61, "++ TRACEBACK: 61", ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<", wait_line, true},
      {70, "", "DOS REFUSES ACCESS TO TARGET FILE - CHECK DIRECTORY", wait_line, true},
      {71, "", "FLOPPY DISK DOOR IS OPEN - CLOSE IT, THEN START OVER", wait_line, true},
      {72, "", "FAULTY FLOPPY DISK - PLEASE USE ANOTHER", wait_line, true},
      {76, "", "", "", false},
  };
  for (const TrapCase& c : cases) {
    FakeBoard board = DescribedBoard();
    // The hook fails the first write of text, after scanning and sorting are done, so row 20 names
    // the output file in every row of the table.
    board.Host.Memory().TextHook = [&](std::string_view op) {
      if (op == "WriteText") throw RuntimeFailure{c.number, "injected"};
    };
    const double start = board.Host.Clock;
    EXPECT_EQ(board.Run(), status::kTrapped) << c.number;
    EXPECT_EQ(board.RowText(20), "ERROR -- writing: VACANT.RPT") << c.number;
    EXPECT_EQ(board.RowText(21), c.row21) << c.number;
    EXPECT_EQ(board.RowText(22), c.row22) << c.number;
    EXPECT_EQ(board.RowText(23), c.row23) << c.number;
    // A wait lasts about 15 seconds, so 14 divides the screens that wait from the one that ends at
    // once.
    EXPECT_EQ(board.Host.Clock - start > 14.0, c.waits) << c.number;
    if (c.number >= 70 && c.number <= 72) {
      EXPECT_EQ(board.Host.Display().Cell(23, 40).Foreground, 7) << c.number;
      EXPECT_EQ(board.Host.Display().Cell(23, 40).Background, 0) << c.number;
    }
    EXPECT_EQ(board.Host.Tones.size(), 2u);
  }
}

TEST(RunSequence, FailureWhileReadingTheConfigurationNamesIt) {
  FakeBoard board = DescribedBoard();
  bool thrown = false;
  board.Host.ServiceHook = [&](std::string_view service) {
    // "DOS" on row 24 marks the moment to fail, as the version line is then on the screen. The
    // thrown flag limits this to one failure; later colour changes go through, so the error screen
    // can be drawn.
    if (service == "SetColours" && !thrown && board.Host.Display().Text(24, 28, 30) == "DOS") {
      thrown = true;
      throw RuntimeFailure{5, "injected"};
    }
  };
  EXPECT_EQ(board.Run(), status::kTrapped);
  EXPECT_EQ(board.RowText(20), "ERROR reading MAKEWILD.DAT");
  EXPECT_EQ(board.RowText(21), "++ TRACEBACK: 5");
}

// An error code from a file call is not treated like a trapped failure: the code and element
// appear on row 22, rows 21 and 23 stay empty, and the run ends with neither tones nor a wait.
TEST(RunSequence, PositiveECodeEndsAtOnceOnItsScreen) {
  FakeBoard board = DescribedBoard();
  board.Host.Memory().Inject = [](std::string_view op, std::string_view path) {
    return op == "OpenRead" && path.find("ALLFILES") != std::string_view::npos ? 288 : 0;
  };
  const double start = board.Host.Clock;
  EXPECT_EQ(board.Run(), status::kFileOrStore);
  EXPECT_EQ(board.RowText(21), "");
  EXPECT_EQ(board.RowText(22), "ECode error: 288, Element: 1");
  EXPECT_EQ(board.RowText(23), "");
  EXPECT_TRUE(board.Host.Tones.empty());
  EXPECT_LT(board.Host.Clock - start, 0.5);
}

// The pool is resized before the error trap is in place, so a failure there has no error screen
// and its message goes to standard error.
TEST(RunSequence, FailureBeforeTheTrapEndsWithStatusFive) {
  FakeBoard board = DescribedBoard();
  board.Host.ServiceHook = [](std::string_view service) {
    if (service == "ResizeFarPool") throw RuntimeFailure{7, "out of memory"};
  };
  EXPECT_EQ(board.Run(), status::kBeforeTrap);
  EXPECT_NE(board.Host.Stderr.find("out of memory"), std::string::npos);
}

struct PoolCase {
  int32_t pool;
  int expected_status;
  std::string row22;
};

// The exact pool size runs to the end. One byte more ends with code 7 at element 13050, and a pool
// of 65536 bytes ends with code 6 at element 0. Whatever part of the store was reserved has to be
// released in each case.
TEST(RunSequence, PoolSizeDecidesTheStore) {
  const PoolCase cases[] = {
      {kFarPoolBytes, status::kComplete, "To create an INSCRIBE batch file, use VACANT /AUTO"},
      {kFarPoolBytes + 1, status::kFileOrStore, "ECode error: 7, Element: 13050"},
      {65536, status::kFileOrStore, "ECode error: 6, Element: 0"},
  };
  for (const PoolCase& c : cases) {
    FakeBoard board = DescribedBoard();
    board.Host.Pool = c.pool;
    EXPECT_EQ(board.Run(), c.expected_status) << c.pool;
    EXPECT_EQ(board.RowText(22), c.row22) << c.pool;
    EXPECT_EQ(board.Host.LiveBlocks(), 0) << c.pool;
  }
}

// A run that has its store can always sort: the sort's memory comes with it.
TEST(RunSequence, StoreWithoutSortMemoryIsAStoreThatCannotBeReserved) {
  FakeBoard board = DescribedBoard();
  board.Host.RefuseWorkspace = true;
  EXPECT_EQ(board.Run(), status::kFileOrStore);
  EXPECT_EQ(board.RowText(22), "ECode error: 1, Element: 13049");
  // The store's blocks were already being reserved when the workspace was refused, so they have to
  // be given back on this path too.
  EXPECT_EQ(board.Host.LiveBlocks(), 0);
}

TEST(RunSequence, PoolThatCannotBeResizedSaysSoBeforeTheFrame) {
  FakeBoard board = DescribedBoard();
  int calls = 0;
  // The pool shrinks behind the program's back between asking and resizing.
  board.Host.ServiceHook = [&](std::string_view service) {
    // The first call asks for the size and the second sets it. Taking one byte away at the second
    // makes the size just reported impossible to get. The counter moves for this service alone,
    // because && skips the increment for the others.
    if (service == "ResizeFarPool" && ++calls == 2) board.Host.Pool -= 1;
  };
  EXPECT_EQ(board.Run(), status::kBeforeTrap);
  EXPECT_EQ(board.Host.Display().Text(22, 30, 49), "Unable to use Setmem");
  EXPECT_EQ(board.Host.LiveBlocks(), 0);
}

TEST(RunSequence, PictureNumber) {
  EXPECT_EQ(PictureNumber(330 / 100.0), "3.30");
  EXPECT_EQ(PictureNumber(211 / 100.0), "2.11");
  EXPECT_EQ(PictureNumber(1000 / 100.0), "10.00");
}

}  // namespace
}  // namespace vacant::testing
