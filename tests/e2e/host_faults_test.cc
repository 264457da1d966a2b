// Faults of the host while the output file is written, on the built
// program: the report's name taken by a directory, and a disk that is full.
// Standard output is piped, so the final screen comes as text.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "posix_support.h"

namespace {

namespace fs = std::filesystem;
using namespace vacant::testing;

const char* const kDataFiles[] = {"MAKEWILD.DAT", "filearea.dat", "allfiles.dat"};

// A sample board in drive/wc30 of a fresh directory (drive/ is C:), its data
// files remembered.
class SampleBoard {
 public:
  SampleBoard() : drive_(root_.Path() + "/drive"), board_(drive_ + "/wc30") {
    ok_ = !root_.Path().empty() &&
          RunCommand("'" VACANT_MKBOARD "' '" + drive_ + "' >/dev/null").Status == 0;
    for (const char* name : kDataFiles) data_[name] = ReadFile(board_ + "/" + name);
  }
  bool Ok() const { return ok_; }
  const std::string& Dir() const { return board_; }

  // Runs the program there with nothing on standard input; standard error
  // goes to a file beside the board.
  CommandResult Run(std::string& stderr_text) const {
    const std::string err = root_.Path() + "/stderr";
    CommandResult run = RunCommand(
        "cd '" + board_ + "' && timeout -k 5 60 env -i LANG=C.UTF-8 PATH='" + board_ +
        "' VACANT_DRIVE_C='" + drive_ + "' '" VACANT_BINARY "' </dev/null 2>'" + err + "'");
    stderr_text = ReadFile(err);
    return run;
  }

  // The names of the data files that no longer hold what they held.
  std::vector<std::string> ChangedDataFiles() const {
    std::vector<std::string> changed;
    for (const auto& [name, bytes] : data_)
      if (ReadFile(board_ + "/" + name) != bytes) changed.push_back(name);
    return changed;
  }

 private:
  TempDir root_{"vacant-faults"};
  std::string drive_;
  std::string board_;
  bool ok_ = false;
  std::map<std::string, std::string> data_;
};

// Rows 13 to 23 of the dump against what the error rows should hold; the
// run got as far as writing and no further.
void ExpectErrorRows(const std::vector<std::string>& rows,
                     const std::map<int, std::string>& error_rows) {
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[12], FramedRow("Writing Output File: VACANT.RPT"));
  EXPECT_EQ(rows[17], FramedRow()) << "row 18: the output was not complete";
  for (int row = 20; row <= 23; ++row) {
    auto found = error_rows.find(row);
    EXPECT_EQ(rows[row - 1], FramedRow(found == error_rows.end() ? "" : found->second))
        << "row " << row;
  }
}

TEST(HostFaults, ReportNameTakenByADirectoryEndsAtOnceOnTheDeviceErrorScreen) {
  SampleBoard board;
  ASSERT_TRUE(board.Ok());
  ASSERT_TRUE(fs::create_directory(board.Dir() + "/VACANT.RPT"));
  std::string errors;
  const auto started = std::chrono::steady_clock::now();
  const CommandResult run = board.Run(errors);
  const auto took = std::chrono::steady_clock::now() - started;
  // Path or file access (75): row 20 names the stage, rows 21 to 23 stay
  // blank and nothing waits for a key.
  EXPECT_EQ(run.Status, 4) << run.Output;
  ExpectErrorRows(SplitLines(run.Output), {{20, "ERROR -- writing: VACANT.RPT"}});
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_EQ(errors, "vacant: ERROR -- writing: VACANT.RPT: create " + board.Dir() +
                        "/VACANT.RPT: Is a directory (failure 75); no VACANT.RPT was written\n");
  EXPECT_TRUE(fs::is_directory(board.Dir() + "/VACANT.RPT"));
  EXPECT_TRUE(fs::is_empty(board.Dir() + "/VACANT.RPT"));
  EXPECT_EQ(board.ChangedDataFiles(), std::vector<std::string>{});
}

// Waits the error screen's 15 seconds: no key can come from /dev/null.
TEST(HostFaults, FullDiskIsFailure61OnTheFullErrorScreen) {
  SampleBoard board;
  ASSERT_TRUE(board.Ok());
  ASSERT_TRUE(fs::exists("/dev/full"));
  const std::string report = board.Dir() + "/VACANT.RPT";
  fs::create_symlink("/dev/full", report);
  std::string errors;
  const CommandResult run = board.Run(errors);
  EXPECT_EQ(run.Status, 4) << run.Output;
  ExpectErrorRows(SplitLines(run.Output),
                  {{20, "ERROR -- writing: VACANT.RPT"},
                   {21, " ++ TRACEBACK: 61"},
                   {22, ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<"},
                   {23, " Program will terminate in 15 seconds - or strike any key "}});
  EXPECT_EQ(errors, "vacant: ERROR -- writing: VACANT.RPT: write " + report +
                        ": No space left on device; the disk is full (failure 61); VACANT.RPT is "
                        "as it was before "
                        "the run\n");
  // The link is still the link, and the device still the device.
  EXPECT_TRUE(fs::is_symlink(report));
  EXPECT_EQ(fs::read_symlink(report), "/dev/full");
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  EXPECT_EQ(board.ChangedDataFiles(), std::vector<std::string>{});
}

}  // namespace
