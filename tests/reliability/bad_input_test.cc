// Damaged and odd data files at their boundaries: each run must end with its
// documented status and screen, list what the files really hold, and leave
// every data file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "fake_board.h"
#include "platform/host.h"

namespace vacant::testing {
namespace {

// Stands for a run that wrote no report. Listing returns it for empty output, so it differs from
// "", which means a report with no text after its heading.
constexpr char kNoOutput[] = "<no output file>";
// Compared as a full report line, so the leading spaces count.
const std::string kNoneFound = "               ** NO FILES WITHOUT DESCRIPTIONS WERE FOUND **";
const std::string kInvalidLength = "INVALID RECORD LENGTH IN C:\\WC\\ALLFILES.DAT";
const std::string kHeaderCutShort = "HEADER CUT SHORT IN C:\\WC\\ALLFILES.DAT";

// Lists, Ends and the PathVariable table fill this struct by position, so a change in the order of
// the fields must be carried into those three places.
struct BadInputCase {
  std::string name;
  std::function<void(FakeBoard&)> setup;  // after the board is installed
  std::string command_line;
  int status;
  int row;
  std::string row_text;
  // The report's lines after its heading, joined by '|'.
  std::string listing;
};

// The lines of the output file after the report's seven heading lines.
std::string Listing(const std::string& output) {
  // A new file with no bytes in it gives the same marker as no new file.
  if (output.empty()) return kNoOutput;
  std::vector<std::string> lines = Lines(output);
  std::string joined;
  // Index 7 is the eighth line, the first after the heading. The separator goes in from index 8
  // on, so entries A.ZIP and B.ZIP give "A.ZIP|B.ZIP" with no bar at the front. With seven lines
  // or fewer the result is "".
  for (size_t k = 7; k < lines.size(); ++k) joined += (k > 7 ? "|" : "") + lines[k];
  return joined;
}

// Runs one case on a board of its own, so nothing carries over to the next. The checks are
// EXPECTs: a wrong status still lets the screen, files and leftovers be compared, and the trace
// names the case.
void Check(const BadInputCase& c) {
  SCOPED_TRACE(c.name);
  FakeBoard board;
  // The default database holds this one entry. Cases that leave ALLFILES.DAT alone, such as those
  // for MAKEWILD.DAT, expect to see A.ZIP in the listing.
  board.Records = {{"A.ZIP", ""}};
  board.Install();
  if (c.setup) c.setup(board);
  MemoryDosFileSystem& files = board.Host.Memory();
  // Taken after the setup, so the damaged files are part of the state that must survive the run.
  const std::map<std::string, std::string> before = files.Snapshot();

  EXPECT_EQ(board.Run(c.command_line), c.status);
  EXPECT_EQ(board.RowText(c.row), c.row_text) << board.Host.Display().RenderUtf8();

  std::map<std::string, std::string> after = files.Snapshot();
  std::string output;
  // A file that was not there before the run counts as its output, whatever its name. It is taken
  // out of the map, and erase hands back the next position because the old iterator is no longer
  // valid. What stays is compared with the first snapshot, so a changed or a deleted data file
  // both show up as a difference.
  for (auto it = after.begin(); it != after.end();) {
    if (before.count(it->first) == 0) {
      output = it->second;
      it = after.erase(it);
    } else {
      ++it;
    }
  }
  EXPECT_EQ(after, before) << "a data file changed";
  EXPECT_EQ(Listing(output), c.listing);
  // This holds for runs that stop with an error too: they must give back their file handles and
  // memory blocks just as a complete run does.
  EXPECT_EQ(files.OpenHandleCount(), 0);
  EXPECT_EQ(board.Host.LiveBlocks(), 0);
}

// A run that lists its entries.
BadInputCase Lists(std::string name, std::function<void(FakeBoard&)> setup,
                   std::string command_line, std::string listing) {
  // The status, the row and its text are fixed here. A run that finds nothing to list also ends
  // this way, with kNoneFound as its listing.
  return {
      std::move(name),           std::move(setup),  std::move(command_line), status::kComplete, 18,
      "Output file is complete", std::move(listing)};
}

// A run that stops early. Besides the status and message, the case demands that no report was
// written.
BadInputCase Ends(std::string name, std::function<void(FakeBoard&)> setup, std::string command_line,
                  int exit_status, int row, std::string row_text) {
  return {std::move(name),     std::move(setup), std::move(command_line), exit_status, row,
          std::move(row_text), kNoOutput};
}

// The config is captured by value because the function runs later, inside Check, when the argument
// is long gone. Filearea and Allfiles copy their bytes for the same reason.
std::function<void(FakeBoard&)> Makewild(BoardConfig config) {
  return [config](FakeBoard& b) {
    b.Host.Memory().AddFile("C:\\WC\\MAKEWILD.DAT", MakewildBytes(config));
  };
}

std::function<void(FakeBoard&)> Filearea(std::string bytes) {
  return [bytes](FakeBoard& b) { b.Host.Memory().AddFile("C:\\WC\\FILEAREA.DAT", bytes); };
}

std::function<void(FakeBoard&)> Allfiles(std::string bytes) {
  return [bytes](FakeBoard& b) { b.Host.Memory().AddFile("C:\\WC\\ALLFILES.DAT", bytes); };
}

// The given record length goes to AllfilesBytes, which builds the whole database with it.
// WithRecordLength, by contrast, changes the header and leaves the data at 400 bytes a record.
std::function<void(FakeBoard&)> OneRecord(FileRecordContent record, uint16_t record_length = 400) {
  return Allfiles(AllfilesBytes(record_length, {record}));
}

// A database of one selected record whose header gives another record length.
std::string WithRecordLength(uint16_t record_length) {
  std::string bytes = AllfilesBytes(400, {{"A.ZIP", ""}});
  // The length is stored low byte first at offsets 12 and 13: 1000 is 0x03E8, so byte 12 becomes
  // E8 and byte 13 becomes 03.
  bytes[12] = static_cast<char>(record_length & 0xFF);
  bytes[13] = static_cast<char>(record_length >> 8);
  return bytes;
}

// The directory comes first here, though BoardConfig itself starts with the name. The lengths are
// separate from the texts so that a case can state one that disagrees, such as 61 for a directory
// of 60 characters.
BoardConfig Config(std::string directory, int directory_length = -1,
                   std::string name = "Test Board", int name_length = -1) {
  BoardConfig config{std::move(name), std::move(directory)};
  config.DirectoryLength = directory_length;
  config.BoardNameLength = name_length;
  return config;
}

// The board's two files found through PATH from another directory.
std::function<void(FakeBoard&)> ThroughPath(std::string path, std::string extra_directory = "") {
  // The extra directory gets a MAKEWILD.DAT with the board name "Long Entry", so the name on the
  // screen tells which PATH entry supplied the file.
  return [path, extra_directory](FakeBoard& b) {
    MemoryDosFileSystem& files = b.Host.Memory();
    files.AddFile("C:\\BBS\\MAKEWILD.DAT", MakewildBytes(b.Config));
    files.AddFile("C:\\BBS\\FILEAREA.DAT", FileareaBytes(b.Areas));
    if (!extra_directory.empty())
      files.AddFile(extra_directory + "\\MAKEWILD.DAT",
                    MakewildBytes(Config("C:\\WC\\", -1, "Long Entry")));
    // Moves away from the directory where the data files lie, so that the search has to go through
    // PATH.
    files.SetCurrent('C', "ELSEWHERE");
    b.Host.Environment["PATH"] = path;
  };
}

// Gives count entries in total: count - 1 wrong ones, then last. For a count of 3 that is
// C:\NOPE1;C:\NOPE2; followed by last.
std::string ManyEntries(int count, const std::string& last) {
  std::string path;
  for (int i = 1; i < count; ++i) path += "C:\\NOPE" + std::to_string(i) + ";";
  return path + last;
}

TEST(BadInput, ConfigurationFile) {
  // Three characters for the drive and root, 56 letters and the closing backslash.
  const std::string sixty = "C:\\" + std::string(56, 'D') + "\\";  // 60 characters
  // The entry has a name of its own, so the listing shows whether this database or the default one
  // with A.ZIP was read.
  auto long_database = [sixty](FakeBoard& b) {
    b.Host.Memory().AddFile(sixty + "ALLFILES.DAT", AllfilesBytes(400, {{"LONGDIR.ZIP", ""}}));
  };
  // Joins two setups into one, run from left to right.
  auto then = [](auto first, auto second) {
    return [first, second](FakeBoard& b) { first(b), second(b); };
  };
  const std::string full = MakewildBytes(Config("C:\\WC\\"));
  std::vector<BadInputCase> cases;
  // Prefixes of a good file up to one byte short of 256. They all end alike, and the message has
  // no file name after it.
  for (size_t size : {0, 1, 64, 95, 255})
    cases.push_back(Ends(
        "MAKEWILD.DAT of " + std::to_string(size) + " bytes",
        [full, size](FakeBoard& b) {
          b.Host.Memory().AddFile("C:\\WC\\MAKEWILD.DAT", full.substr(0, size));
        },
        "", status::kNotLocated, 10, "UNABLE TO LOCATE"));
  cases.push_back(Lists("MAKEWILD.DAT of 256 bytes", Makewild(Config("C:\\WC\\")), "", "A.ZIP"));
  cases.push_back(Lists("board name of 30", Makewild(Config("C:\\WC\\", -1, std::string(30, 'N'))),
                        "", "A.ZIP"));
  // The length byte claims 31, one above the longest name tried before it, while the text has four
  // characters. The run still completes.
  cases.push_back(
      Lists("board name length 31", Makewild(Config("C:\\WC\\", -1, "Name", 31)), "", "A.ZIP"));
  cases.push_back(Ends("directory length 0", Makewild(Config("C:\\WC\\", 0)), "",
                       status::kNotLocated, 10, "UNABLE TO LOCATE"));
  // Length 1 keeps just the "C" of C:\WC\. The file name is joined on without a separator, which
  // gives CALLFILES.DAT.
  cases.push_back(Ends("directory length 1", Makewild(Config("C:\\WC\\", 1)), "",
                       status::kNotLocated, 10, "UNABLE TO LOCATE CALLFILES.DAT"));
  cases.push_back(
      Lists("directory of 60", then(Makewild(Config(sixty)), long_database), "", "LONGDIR.ZIP"));
  // Above 60 the bare name: ALLFILES.DAT of the current directory.
  cases.push_back(
      Lists("directory length 61", then(Makewild(Config(sixty, 61)), long_database), "", "A.ZIP"));
  // Without the long directory's database in place, the listing again comes from the current
  // directory.
  cases.push_back(Lists("directory length 255", Makewild(Config(sixty, 255)), "", "A.ZIP"));
  cases.push_back(Ends(
      "MAKEWILD.DAT a directory",
      [](FakeBoard& b) { b.Host.Memory().AddDirectory("C:\\WC\\MAKEWILD.DAT"); }, "",
      status::kFileOrStore, 22, "ECode error: 261, Element: 1"));
  for (const BadInputCase& c : cases) Check(c);
}

TEST(BadInput, AreaFile) {
  // Area n is at index n - 1. There are 1001 areas so that number 1001 has a real entry in the
  // file: when its directory is left out of the listing, the limit of 1000 is the cause, not the
  // end of the file.
  std::vector<AreaContent> areas(1001);
  areas[0] = {"C:\\FILES\\ONE\\"};
  areas[999] = {"C:\\AREA1000\\"};
  areas[1000] = {"C:\\AREA1001\\"};
  const std::string thousand = FileareaBytes(areas);
  // Three characters, 60 letters and a backslash make 64, the longest area directory that is used;
  // a length of 65 drops it.
  const std::string sixty_four = "C:\\" + std::string(60, 'X') + "\\";
  // Puts the one record into the given area, against the file of 1001 areas.
  auto area = [&](uint32_t number) {
    return [thousand, number](FakeBoard& b) {
      b.Host.Memory().AddFile("C:\\WC\\FILEAREA.DAT", thousand);
      b.Host.Memory().AddFile("C:\\WC\\ALLFILES.DAT", AllfilesBytes(400, {{"A.ZIP", "", number}}));
    };
  };
  auto directory = [](std::string text, int length) {
    return Filearea(FileareaBytes({{std::move(text), length}}));
  };
  // One area record is 303 bytes long. Cut to 302 it no longer counts, and the entry is listed
  // without a directory.
  const std::string one = FileareaBytes({{"C:\\FILES\\ONE\\"}});
  // With /PATH the area's directory stands before the name. If the lookup yields nothing, the bare
  // name is listed and the run still completes. Length 1 keeps the "C" of C:\X\, hence CA.ZIP. A
  // directory in place of FILEAREA.DAT does harm just when /PATH makes the run read it.
  const BadInputCase cases[] = {
      Lists("FILEAREA.DAT of 0 bytes", Filearea(""), "/PATH", "A.ZIP"),
      Lists("FILEAREA.DAT of 31 bytes", Filearea(one.substr(0, 31)), "/PATH", "A.ZIP"),
      Lists("FILEAREA.DAT of 302 bytes", Filearea(one.substr(0, 302)), "/PATH", "A.ZIP"),
      Lists("FILEAREA.DAT of 303 bytes", Filearea(one), "/PATH", "C:\\FILES\\ONE\\A.ZIP"),
      Lists("area 0", area(0), "/PATH", "A.ZIP"),
      Lists("area 1", area(1), "/PATH", "C:\\FILES\\ONE\\A.ZIP"),
      Lists("area 1000", area(1000), "/PATH", "C:\\AREA1000\\A.ZIP"),
      Lists("area 1001", area(1001), "/PATH", "A.ZIP"),
      Lists("area 65535", area(65535), "/PATH", "A.ZIP"),
      Lists("area directory length 0", directory("C:\\X\\", 0), "/PATH", "A.ZIP"),
      Lists("area directory length 1", directory("C:\\X\\", 1), "/PATH", "CA.ZIP"),
      Lists("area directory of 64", directory(sixty_four, -1), "/PATH", sixty_four + "A.ZIP"),
      Lists("area directory length 65", directory(sixty_four, 65), "/PATH", "A.ZIP"),
      Lists("area directory length 255", directory(sixty_four, 255), "/PATH", "A.ZIP"),
      Lists(
          "FILEAREA.DAT a directory, no lookup",
          [](FakeBoard& b) { b.Host.Memory().AddDirectory("C:\\WC\\FILEAREA.DAT"); }, "", "A.ZIP"),
      Ends(
          "FILEAREA.DAT a directory, looked up",
          [](FakeBoard& b) { b.Host.Memory().AddDirectory("C:\\WC\\FILEAREA.DAT"); }, "/PATH",
          status::kFileOrStore, 22, "ECode error: 261, Element: 1"),
  };
  for (const BadInputCase& c : cases) Check(c);
}

TEST(BadInput, DatabaseHeader) {
  const std::string database = AllfilesBytes(400, {{"A.ZIP", ""}});
  std::vector<BadInputCase> cases;
  // Without bytes 12 and 13 there is no record length to read.
  for (size_t size = 0; size <= 13; ++size)
    cases.push_back(Ends("header of " + std::to_string(size) + " bytes",
                         Allfiles(database.substr(0, size)), "", status::kFileOrStore, 10,
                         kHeaderCutShort));
  // From 14 bytes on the record length can be read, but no record follows, so the run completes
  // with nothing found.
  for (size_t size : {14, 15, 16, 399})
    cases.push_back(Lists("header of " + std::to_string(size) + " bytes",
                          Allfiles(database.substr(0, size)), "", kNoneFound));
  // 144 is the largest length refused here and 145, in the next loop, the smallest accepted.
  for (uint16_t length : std::initializer_list<uint16_t>{0, 1, 144})
    cases.push_back(Ends("record length " + std::to_string(length),
                         Allfiles(WithRecordLength(length)), "", status::kFileOrStore, 10,
                         kInvalidLength));
  // The values lie at the lower limit, on both sides of the 16-bit sign bit and at the top of the
  // range. A length read as signed would turn 32768 and 65535 negative.
  for (uint16_t length : std::initializer_list<uint16_t>{145, 32767, 32768, 65535})
    cases.push_back(Lists("record length " + std::to_string(length),
                          OneRecord({"A.ZIP", ""}, length), "", "A.ZIP"));
  // 800 bytes with a record length of 1000: record 1 would start beyond the end.
  cases.push_back(
      Lists("record 1 beyond the end", Allfiles(WithRecordLength(1000)), "", kNoneFound));
  // Header and two records take 3 * 400 = 1200 bytes. One byte less makes B.ZIP a part record,
  // which is left out without an error.
  cases.push_back(Lists(
      "a part record at the end",
      Allfiles(AllfilesBytes(400, {{"A.ZIP", ""}, {"B.ZIP", ""}}).substr(0, 1199)), "", "A.ZIP"));
  cases.push_back(Ends("ALLFILES.DAT missing", Makewild(Config("C:\\NONE\\")), "",
                       status::kNotLocated, 10, "UNABLE TO LOCATE C:\\NONE\\ALLFILES.DAT"));
  cases.push_back(Ends(
      "ALLFILES.DAT a directory",
      [](FakeBoard& b) { b.Host.Memory().AddDirectory("C:\\WC\\ALLFILES.DAT"); }, "",
      status::kFileOrStore, 22, "ECode error: 261, Element: 1"));
  for (const BadInputCase& c : cases) Check(c);
}

TEST(BadInput, NameAndDescriptionLengthBytes) {
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would not
  // end.
  for (int length = 0; length <= 255; ++length) {
    // Twelve characters, the longest name that is read, so a length of 3 must list exactly "ABC".
    FileRecordContent record{"ABCDEFGHIJKL", ""};
    record.NameLength = length;
    // 0: no file in the record. Above 12: an empty name, still selected,
    // whose empty line the report leaves out.
    const std::string listing = length == 0    ? kNoneFound
                                : length <= 12 ? std::string("ABCDEFGHIJKL", length)
                                               : "";
    Check(Lists("name length " + std::to_string(length), OneRecord(record), "", listing));
  }
  // The length byte alone decides. "Some words" has ten characters, yet a length of 60 still
  // counts as a description and keeps the file off the list, while 0 and 61 put it on.
  for (int length = 0; length <= 255; ++length) {
    FileRecordContent record{"A.ZIP", "Some words"};
    record.DescriptionLength = length;
    // Above 60 the description reads as empty.
    const bool selected = length == 0 || length > 60;
    Check(Lists("description length " + std::to_string(length), OneRecord(record), "",
                selected ? "A.ZIP" : kNoneFound));
  }
}

TEST(BadInput, PathVariable) {
  const std::string long66 = "C:\\" + std::string(63, 'L');  // fits the 67-byte buffer with its NUL
  const std::string long67 = "C:\\" + std::string(64, 'L');
  // The last two cases are written out in full because they check the board name in row 7, not the
  // closing message that Lists expects. With 66 characters the first entry is used and shows "Long
  // Entry"; with 67 the search goes on to C:\BBS and shows "Test Board".
  const BadInputCase cases[] = {
      Lists("PATH of 1,000 entries, the last one right", ThroughPath(ManyEntries(1000, "C:\\BBS")),
            "", "A.ZIP"),
      Ends("PATH of 1,000 entries, none right", ThroughPath(ManyEntries(1000, "C:\\NOPE")), "",
           status::kNotLocated, 20, "Unable to locate MAKEWILD.DAT"),
      {"PATH entry of 66 characters", ThroughPath(long66 + ";C:\\BBS", long66), "",
       status::kComplete, 7, "Long Entry", "A.ZIP"},
      {"PATH entry of 67 characters is passed over", ThroughPath(long67 + ";C:\\BBS", long67), "",
       status::kComplete, 7, "Test Board", "A.ZIP"},
  };
  for (const BadInputCase& c : cases) Check(c);
}

// The same run on the host's files, where a symbolic link can stand in for a
// data file: the DOS view follows links, so a dangling one or a loop matches
// nothing. The run keeps the fake's scripted clock and screen.
class HostBoard {
 public:
  // The data files lie in real/ and the top directory holds links to them, so even the plain case
  // reads through links. The random numbers in the name keep runs at the same time apart.
  HostBoard() {
    std::random_device random;
    dir_ = std::filesystem::temp_directory_path() /
           ("vacant-bad-input-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(dir_ / "real");
    // The targets are relative, so they are resolved from the directory of the link. A link may be
    // made before its target exists; the files follow below.
    for (const char* name : {"MAKEWILD.DAT", "FILEAREA.DAT", "ALLFILES.DAT"})
      std::filesystem::create_symlink(std::filesystem::path("real") / name, dir_ / name);
    // The configuration names this very directory, so ALLFILES.DAT is opened through its link as
    // well.
    Write("real/MAKEWILD.DAT", MakewildBytes(BoardConfig{"Linked Board", DosDirectory()}));
    Write("real/FILEAREA.DAT", FileareaBytes({{"C:\\FILES\\"}}));
    Write("real/ALLFILES.DAT", AllfilesBytes(400, {{"A.ZIP", ""}}));
  }
  ~HostBoard() {
    // The error code form keeps a failed removal from throwing out of the destructor. Links are
    // removed themselves, not followed.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  // A copy would remove the same directory a second time.
  HostBoard(const HostBoard&) = delete;
  HostBoard& operator=(const HostBoard&) = delete;

  // The directory as a DOS path on Z:, the host's root.
  std::string DosDirectory() const {
    // The closing separator is needed because file names are joined straight on: /tmp/x becomes
    // Z:\tmp\x\.
    std::string dos = "Z:" + dir_.string() + "/";
    for (char& c : dos)
      if (c == '/') c = '\\';
    return dos;
  }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  // Puts a link to target (relative to the directory) in place of name.
  void Link(const std::string& name, const std::string& target) {
    // The old entry has to go first, as create_symlink fails on a name that exists. Removing a
    // link leaves its target alone, and a name that is not there, such as LOOP.LNK, is no error.
    std::filesystem::remove(dir_ / name);
    std::filesystem::create_symlink(target, dir_ / name);
  }
  void Directory(const std::string& name) {
    std::filesystem::remove(dir_ / name);
    std::filesystem::create_directory(dir_ / name);
  }

  // Every entry: a file's bytes, a link's target.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> out;
    // The iterator does not descend into linked directories by default, so a link to real is
    // recorded as a link and not walked.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_)) {
      const std::string name = entry.path().lexically_relative(dir_).string();
      // Asked first because is_regular_file follows links: a link to a file would otherwise be
      // recorded by the file's bytes, and a changed link could go unnoticed.
      if (entry.is_symlink()) {
        out[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
      } else if (entry.is_regular_file()) {
        std::ifstream in(entry.path(), std::ios::binary);
        out[name] = std::string(std::istreambuf_iterator<char>(in), {});
      } else {
        out[name] = "<directory>";
      }
    }
    return out;
  }

  // The counterpart of the free Check for files on the host. It compares the status, one screen
  // row and the data files, but not the text of the report.
  void Check(const std::string& name, const std::string& command_line, int exit_status, int row,
             const std::string& row_text) {
    SCOPED_TRACE(name);
    const std::map<std::string, std::string> before = Snapshot();
    const std::filesystem::path caller = std::filesystem::current_path();
    // The run looks for its files in the current directory, which belongs to the whole process.
    // The caller's directory is put back before the checks that follow.
    std::filesystem::current_path(dir_);
    FakeBoard board;
    {
      // The board outlives this object, so it is detached before the block ends and does not keep
      // a pointer to a destroyed file system.
      HostDosFileSystem files;
      board.Host.UseFiles(&files);
      EXPECT_EQ(board.Run(command_line), exit_status);
      board.Host.UseFiles(nullptr);
    }
    std::filesystem::current_path(caller);
    EXPECT_EQ(board.RowText(row), row_text) << board.Host.Display().RenderUtf8();
    std::map<std::string, std::string> after = Snapshot();
    // The report is the one new file allowed. Where a run stopped before writing it, the erase
    // does nothing.
    after.erase("VACANT.RPT");
    EXPECT_EQ(after, before) << "a data file changed";
  }

 private:
  std::filesystem::path dir_;
};

struct HostCase {
  const char* name;
  // May be empty, as in the first case, which runs on the links as the constructor made them.
  std::function<void(HostBoard&)> setup;
  const char* command_line;
  int status;
  int row;
  std::string row_text;  // with $ standing for the board's DOS directory
};

TEST(BadInput, LinksAndDirectoriesInPlaceOfDataFiles) {
#ifdef _WIN32
  GTEST_SKIP() << "MinGW's std::filesystem::create_symlink is not implemented";
#endif
  auto link = [](const char* name, const char* target) {
    return [name, target](HostBoard& b) { b.Link(name, target); };
  };
  // Two links that point at each other: name leads to LOOP.LNK and that leads back to name.
  auto loop = [](const char* name) {
    return [name](HostBoard& b) {
      b.Link(name, "LOOP.LNK");
      b.Link("LOOP.LNK", name);
    };
  };
  auto directory = [](const char* name) { return [name](HostBoard& b) { b.Directory(name); }; };
  // A dangling FILEAREA.DAT ends the run even without /PATH: the file must be found at the start,
  // though its contents are read later. Links that lead nowhere count as not located, whereas a
  // directory, direct or behind a link, is found and then fails with the error in row 22.
  const HostCase cases[] = {
      {"links to the real files", nullptr, "", status::kComplete, 7, "Linked Board"},
      {"MAKEWILD.DAT dangling", link("MAKEWILD.DAT", "real/GONE.DAT"), "", status::kNotLocated, 20,
       "Unable to locate MAKEWILD.DAT"},
      {"MAKEWILD.DAT a link loop", loop("MAKEWILD.DAT"), "", status::kNotLocated, 20,
       "Unable to locate MAKEWILD.DAT"},
      {"FILEAREA.DAT dangling", link("FILEAREA.DAT", "real/GONE.DAT"), "", status::kNotLocated, 20,
       "Unable to locate FILEAREA.DAT"},
      {"FILEAREA.DAT a link loop", loop("FILEAREA.DAT"), "/PATH", status::kNotLocated, 20,
       "Unable to locate FILEAREA.DAT"},
      {"ALLFILES.DAT dangling", link("ALLFILES.DAT", "real/GONE.DAT"), "", status::kNotLocated, 10,
       "UNABLE TO LOCATE $ALLFILES.DAT"},
      {"ALLFILES.DAT a link loop", loop("ALLFILES.DAT"), "", status::kNotLocated, 10,
       "UNABLE TO LOCATE $ALLFILES.DAT"},
      {"MAKEWILD.DAT a directory", directory("MAKEWILD.DAT"), "", status::kFileOrStore, 22,
       "ECode error: 261, Element: 1"},
      {"ALLFILES.DAT a directory", directory("ALLFILES.DAT"), "", status::kFileOrStore, 22,
       "ECode error: 261, Element: 1"},
      {"FILEAREA.DAT a link to a directory", link("FILEAREA.DAT", "real"), "/PATH",
       status::kFileOrStore, 22, "ECode error: 261, Element: 1"},
  };
  for (const HostCase& c : cases) {
    HostBoard board;
    if (c.setup) c.setup(board);
    // The directory has a random name, so the expected text can be completed just here, once the
    // board exists. The case itself is const, hence the copy.
    std::string row_text = c.row_text;
    if (size_t at = row_text.find('$'); at != std::string::npos)
      row_text.replace(at, 1, board.DosDirectory());
    board.Check(c.name, c.command_line, c.status, c.row, row_text);
  }
}

}  // namespace
}  // namespace vacant::testing
