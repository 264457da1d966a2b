// The built programs run as a sysop runs them: in a directory of their own,
// standard output piped (so the final screen comes as text), no keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "posix_support.h"

namespace {

namespace fs = std::filesystem;
using namespace vacant::testing;

// "" when the texts agree, else the first line where they part (line ends
// kept, so a missing CR shows).
std::string Difference(const std::string& got, const std::string& want) {
  if (got == want) return "";
  const std::vector<std::string> g = SplitLines(got), w = SplitLines(want);
  size_t k = 0;
  while (k < g.size() && k < w.size() && g[k] == w[k]) ++k;
  auto show = [](const std::vector<std::string>& lines, size_t k) {
    return k < lines.size() ? "\"" + lines[k] + "\"" : std::string("(end)");
  };
  return "line " + std::to_string(k + 1) + ": got " + show(g, k) + ", want " + show(w, k);
}

// The local date as the report's heading writes it.
std::string ShortDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%y", &local);
  return text;
}

// The expected file with its date placeholder replaced.
std::string Expected(const std::string& name, const std::string& date) {
  std::string text = ReadFile(std::string(VACANT_SOURCE_DIR) + "/tests/e2e/expected/" + name);
  const size_t at = text.find("MM-DD-YY");
  if (at != std::string::npos) text.replace(at, 8, date);
  return text;
}

constexpr auto kRunLimit = std::chrono::seconds(30);

TEST(EndToEnd, EmptyDirectoryEndsOnTheFullErrorScreenWithStatus2) {
  TempDir dir("vacant-e2e");
  ASSERT_FALSE(dir.Path().empty());
  // Nobody reads a piped screen: no 15-second wait for a key that cannot come.
  const auto start = std::chrono::steady_clock::now();
  Outcome run = RunProgram({VACANT_BINARY}, dir.Path(), std::chrono::seconds(60));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  ASSERT_FALSE(run.TimedOut);
  EXPECT_EQ(run.Status, 2);
  const std::vector<std::string> rows = SplitLines(run.Stdout);
  ASSERT_EQ(rows.size(), 25u) << run.Stdout;
  EXPECT_EQ(rows[0], FrameTop());
  EXPECT_EQ(rows[4], FrameSeparator());
  for (int row = 6; row <= 24; ++row) {
    const std::map<int, std::string> texts = {
        {20, "Unable to locate MAKEWILD.DAT"},
        {22, ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<"},
        {23, " Program will terminate in 15 seconds - or strike any key "}};
    auto found = texts.find(row);
    EXPECT_EQ(rows[row - 1], FramedRow(found == texts.end() ? "" : found->second)) << "row " << row;
  }
  EXPECT_EQ(rows[24], FrameBottom());
  EXPECT_EQ(run.Stderr, "");
}

TEST(EndToEnd, SampleBoardGivesTheExpectedFilesAndLeavesTheDataAlone) {
  TempDir dir("vacant-e2e");
  ASSERT_FALSE(dir.Path().empty());
  Outcome made = RunProgram({VACANT_MKBOARD, dir.Path()}, dir.Path(), kRunLimit);
  ASSERT_EQ(made.Status, 0) << made.Stderr;
  const std::vector<std::string> data_files = {"MAKEWILD.DAT", "FILEAREA.DAT", "ALLFILES.DAT"};
  std::map<std::string, std::string> before;
  for (const std::string& name : data_files) before[name] = ReadFile(dir.Path() + "/" + name);

  struct Case {
    const char* option;
    const char* output;
    const char* expected;
  };
  const Case cases[] = {
      {nullptr, "VACANT.RPT", "VACANT.RPT"},
      {"/PATH", "VACANT.RPT", "VACANT-PATH.RPT"},
      {"/AUTO", "VACANT.BAT", "VACANT.BAT"},
  };
  for (const Case& c : cases) {
    const std::string label = c.option ? c.option : "no option";
    std::vector<std::string> args = {VACANT_BINARY};
    if (c.option) args.push_back(c.option);
    const std::string date_before = ShortDate();
    Outcome run = RunProgram(args, dir.Path(), kRunLimit);
    const std::string date_after = ShortDate();
    ASSERT_FALSE(run.TimedOut) << label;
    EXPECT_EQ(run.Status, 0) << label << "\n" << run.Stdout << run.Stderr;
    EXPECT_NE(run.Stdout.find("Output file is complete"), std::string::npos) << label;
    const std::string output = ReadFile(dir.Path() + "/" + c.output);
    // A run across midnight may have either day in its heading.
    if (output != Expected(c.expected, date_before)) {
      EXPECT_EQ(Difference(output, Expected(c.expected, date_after)), "") << label;
    }
    for (const std::string& name : data_files)
      EXPECT_EQ(ReadFile(dir.Path() + "/" + name), before[name]) << label << ": " << name;
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.Path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ALLFILES.DAT", "FILEAREA.DAT", "MAKEWILD.DAT",
                                             "VACANT.BAT", "VACANT.RPT"}));
}

// The database directory Z:<dir>\ must fit the 60 characters of MAKEWILD.DAT.
TEST(EndToEnd, MkboardRefusesADirectoryTooLongForMakewild) {
  TempDir dir("vacant-e2e");
  ASSERT_FALSE(dir.Path().empty());
  const size_t room = 60 - (2 + dir.Path().size() + 1 + 1);  // "Z:" dir "\" name "\"
  struct Case {
    size_t name_length;
    bool accepted;
  };
  for (const Case c : {Case{room, true}, Case{room + 1, false}}) {
    const std::string board = dir.Path() + "/" + std::string(c.name_length, 'b');
    ASSERT_TRUE(fs::create_directory(board));
    Outcome made = RunProgram({VACANT_MKBOARD, board}, dir.Path(), kRunLimit);
    EXPECT_EQ(made.Status == 0, c.accepted) << c.name_length << made.Stderr;
    EXPECT_EQ(fs::exists(board + "/MAKEWILD.DAT"), c.accepted) << c.name_length;
    if (!c.accepted) {
      EXPECT_NE(made.Stderr.find("61 characters"), std::string::npos) << made.Stderr;
      EXPECT_NE(made.Stderr.find("60"), std::string::npos) << made.Stderr;
    }
  }
}

}  // namespace
