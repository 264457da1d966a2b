// A handful of the bad-input table's cases on the built program: a sample
// board damaged on the host's disk, the program run there with standard
// output piped (so the final screen comes as text). Each ends with its
// status and screen row, and leaves every file it found as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "posix_support.h"
#include "run/run_end.h"
#include "sample_boards.h"
#include "wildcat/board_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace vacant::testing;
namespace status = vacant::status;

constexpr auto kRunLimit = std::chrono::seconds(30);

// A sample board made by vacant-mkboard in a fresh directory, and where and
// how the program is to run on it.
class Board {
 public:
  Board() { MakeIn(root_.Path() + "/b"); }
  bool Ok() const { return ok_; }
  const std::string& Root() const { return root_.Path(); }
  const std::string& Dir() const { return dir_; }
  // The board's directory as MAKEWILD.DAT holds it: Z:\...\ (Z: is the host root).
  std::string Dos() const {
    std::string dos = "Z:" + dir_ + "/";
    for (char& c : dos)
      if (c == '/') c = '\\';
    return dos;
  }

  // Makes a sample board in dir/wc30 and runs there from now on. Its
  // MAKEWILD.DAT is made to name it as Z:\...\ (Z: is the host root), and
  // its files are given upper-case names, so that no drive setting is needed.
  void MakeIn(const std::string& dir) {
    std::error_code ignored;
    fs::create_directories(dir, ignored);
    dir_ = run_dir_ = dir + "/wc30";
    ok_ = !root_.Path().empty() && RunProgram({VACANT_MKBOARD, dir}, dir, kRunLimit).Status == 0;
    if (!ok_) return;
    fs::rename(dir_ + "/filearea.dat", dir_ + "/FILEAREA.DAT", ignored);
    fs::rename(dir_ + "/allfiles.dat", dir_ + "/ALLFILES.DAT", ignored);
    Write("MAKEWILD.DAT", vacant::MakewildBytes({"The Sample Board BBS", Dos()}));
  }
  void Write(const std::string& name, const std::string& bytes) {
    ok_ = ok_ && WriteFile(dir_ + "/" + name, bytes);
  }
  void Truncate(const std::string& name, size_t size) {
    Write(name, ReadFile(dir_ + "/" + name).substr(0, size));
  }
  // Puts a symbolic link to target in place of name.
  void Link(const std::string& name, const std::string& target) {
    std::error_code error;
    fs::remove(dir_ + "/" + name, error);
    fs::create_symlink(target, dir_ + "/" + name, error);
    ok_ = ok_ && !error;
  }
  void Directory(const std::string& name) {
    std::error_code error;
    fs::remove(dir_ + "/" + name, error);
    ok_ = ok_ && fs::create_directory(dir_ + "/" + name, error);
  }
  // Runs from dir (created), with "NAME=value" entries added to the environment.
  void RunFrom(const std::string& dir, std::vector<std::string> environment) {
    std::error_code ignored;
    fs::create_directories(dir, ignored);
    run_dir_ = dir;
    environment_ = std::move(environment);
  }

  Outcome Run(const char* option) const {
    std::vector<std::string> args = {VACANT_BINARY};
    if (option) args.push_back(option);
    return RunProgram(args, run_dir_, kRunLimit, environment_);
  }
  std::string ReportPath() const { return run_dir_ + "/VACANT.RPT"; }

  // Every entry below the root: a file's bytes, a link's target.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root_.Path())) {
      const std::string name = entry.path().lexically_relative(root_.Path()).string();
      if (entry.is_symlink()) {
        out[name] = "-> " + fs::read_symlink(entry.path()).string();
      } else if (entry.is_regular_file()) {
        out[name] = ReadFile(entry.path());
      } else {
        out[name] = "<directory>";
      }
    }
    return out;
  }

 private:
  TempDir root_{"vacant-bad-e2e"};
  std::string dir_, run_dir_;
  std::vector<std::string> environment_;
  bool ok_ = false;
};

using Damage = std::function<void(Board&)>;

struct Case {
  const char* name;
  Damage damage;
  const char* option;  // nullptr: none
  int status;
  int row;
  std::string row_text;  // '$' stands for the board's DOS directory
  // VACANT.RPT's lines after its seven heading lines, each ended by CR LF;
  // "" when no report may be written.
  std::string listing;
};

// The report's lines after the heading; "" when it has none.
std::string Listing(const std::string& report) {
  size_t at = 0;
  for (int line = 0; line < 7 && at != std::string::npos; ++line) {
    at = report.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  return at == std::string::npos ? "" : report.substr(at);
}

Case Ends(const char* name, Damage damage, const char* option, int status, int row,
          std::string row_text) {
  return {name, std::move(damage), option, status, row, std::move(row_text), ""};
}

Case Lists(const char* name, Damage damage, std::string listing) {
  return {name, std::move(damage),         nullptr,           status::kComplete,
          18,   "Output file is complete", std::move(listing)};
}

void Check(const Case& c) {
  SCOPED_TRACE(c.name);
  Board board;
  ASSERT_TRUE(board.Ok());
  c.damage(board);
  ASSERT_TRUE(board.Ok());
  const std::map<std::string, std::string> before = board.Snapshot();

  const Outcome run = board.Run(c.option);
  ASSERT_FALSE(run.TimedOut);
  EXPECT_EQ(run.Status, c.status) << run.Stdout << run.Stderr;
  const std::vector<std::string> rows = SplitLines(run.Stdout);
  ASSERT_EQ(rows.size(), 25u) << run.Stdout << run.Stderr;
  std::string row_text = c.row_text;
  if (size_t at = row_text.find('$'); at != std::string::npos) row_text.replace(at, 1, board.Dos());
  EXPECT_EQ(rows[c.row - 1], FramedRow(row_text)) << run.Stdout;

  std::map<std::string, std::string> after = board.Snapshot();
  const std::string report = fs::relative(board.ReportPath(), board.Root()).string();
  if (c.listing.empty()) {
    EXPECT_EQ(after.count(report), 0u) << "a report was written";
  } else {
    EXPECT_EQ(Listing(after[report]), c.listing);
    after.erase(report);
  }
  EXPECT_EQ(after, before) << "a file changed";
}

// The sample board's report without its dated heading.
std::string SampleListing() {
  return Listing(ReadFile(std::string(VACANT_SOURCE_DIR) + "/tests/e2e/expected/VACANT.RPT"));
}

Damage Truncated(const char* name, size_t size) {
  return [=](Board& b) { b.Truncate(name, size); };
}

// A database whose header gives another record length.
Damage RecordLength(uint16_t length) {
  return [=](Board& b) {
    b.Write("ALLFILES.DAT", WithRecordLength(ReadFile(b.Dir() + "/ALLFILES.DAT"), length));
  };
}

Damage Replaced(const char* name, std::string bytes) {
  return [=](Board& b) { b.Write(name, bytes); };
}

Damage Dangling(const char* name) {
  return [=](Board& b) { b.Link(name, "GONE.DAT"); };
}

Damage Loop(const char* name) {
  return [=](Board& b) {
    b.Link(name, "LOOP.LNK");
    b.Link("LOOP.LNK", name);
  };
}

Damage Directory(const char* name) {
  return [=](Board& b) { b.Directory(name); };
}

// Run from an empty directory, the board found through the last of a PATH
// of count entries; the others name a directory that is not there.
Damage ThroughPath(int count) {
  return [=](Board& b) {
    std::string path;
    for (int k = 1; k < count; ++k) path += b.Root() + "/nope:";
    b.RunFrom(b.Root() + "/elsewhere", {"PATH=" + path + b.Dir()});
  };
}

// The sample board made again in a directory whose DOS form has length
// characters, found through PATH from an empty directory: were the database
// directory not taken whole, ALLFILES.DAT would be sought there.
Damage DatabaseDirectoryOf(size_t length) {
  return [=](Board& b) {
    // "Z:" root "\" name "\WC30\"
    const size_t name = length - (2 + b.Root().size() + 1 + 6);
    b.MakeIn(b.Root() + "/" + std::string(name, 'd'));
    EXPECT_EQ(b.Dos().size(), length);
    b.RunFrom(b.Root() + "/elsewhere", {"PATH=" + b.Dir()});
  };
}

TEST(BadInputEndToEnd, DamagedBoardsEndWithTheirStatusAndScreen) {
  const std::string none_found =
      "               ** NO FILES WITHOUT DESCRIPTIONS WERE FOUND **\r\n";
  const std::string invalid = "INVALID RECORD LENGTH IN $ALLFILES.DAT";
  const Case cases[] = {
      Ends("ALLFILES.DAT header of 10 bytes", Truncated("ALLFILES.DAT", 10), nullptr,
           status::kFileOrStore, 10, "HEADER CUT SHORT IN $ALLFILES.DAT"),
      Ends("record length 144", RecordLength(144), nullptr, status::kFileOrStore, 10, invalid),
      Lists("record length 65535, the header alone",
            Replaced("ALLFILES.DAT", vacant::AllfilesBytes(65535, {})), none_found),
      Ends("ALLFILES.DAT a dangling link", Dangling("ALLFILES.DAT"), nullptr, status::kNotLocated,
           10, "UNABLE TO LOCATE $ALLFILES.DAT"),
      Ends("ALLFILES.DAT a link loop", Loop("ALLFILES.DAT"), nullptr, status::kNotLocated, 10,
           "UNABLE TO LOCATE $ALLFILES.DAT"),
      Ends("FILEAREA.DAT a directory, looked up", Directory("FILEAREA.DAT"), "/PATH",
           status::kFileOrStore, 22, "ECode error: 261, Element: 1"),
      Lists("PATH of 1,000 entries, the last one right", ThroughPath(1000), SampleListing()),
      Lists("database directory of 60", DatabaseDirectoryOf(60), SampleListing()),
  };
  for (const Case& c : cases) Check(c);
}

}  // namespace
