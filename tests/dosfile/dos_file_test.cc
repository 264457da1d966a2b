/*
 * Checks the DOS file routines against an in-memory disk: finding a file along PATH, opening and
 * closing, reading at a position, sizing, counting matches and asking for the current directory.
 * The small directory tree is built anew for each table row, except in the block-read test, where
 * the rows share one handle and must run in order. Results come back through reference arguments,
 * so the codes start at -1 and text buffers start blank, which makes an argument left unset or
 * overwritten by mistake show up. Failures of locating and opening appear as 256 plus the DOS
 * code, while closing a handle and asking for the directory give the bare code.
 */
#include "dosfile/dos_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/fake/fake_platform.h"

namespace vacant {
namespace {

constexpr size_t kRoom = 67;  // what the run sequence gives result texts

// An empty name stays empty instead of becoming a lone NUL, so the "empty name" row hands
// LocateFile a text of length 0.
std::string Asciiz(const std::string& name) { return name.empty() ? name : name + '\0'; }

// C:\WORK (current) holds HERE.DAT, a hidden HIDDEN.DAT and the directory
// SUB; C:\FIRST is empty; C:\SECOND holds ONLY.DAT.
struct Files {
  FakePlatform host;
  Files() {
    host.Memory().SetCurrent('C', "WORK");
    host.Memory().AddFile("C:\\WORK\\HERE.DAT", "here");
    host.Memory().AddFile("C:\\WORK\\HIDDEN.DAT", "hidden", attribute::kHidden);
    host.Memory().AddDirectory("C:\\WORK\\SUB");
    host.Memory().AddDirectory("C:\\FIRST");
    host.Memory().AddFile("C:\\SECOND\\ONLY.DAT", "only");
  }
};

// One search and its outcome. With ECode 0 an empty directory means the name was found as given,
// before PATH was used; with 258 the directory is not looked at, because the result text must stay
// blank. A path of nullopt leaves PATH unset, which is a different case from a PATH of empty
// entries.
struct LocateCase {
  const char* what;
  std::string name;
  std::optional<std::string> path;
  std::string device_error_at;  // searches beginning with this fail with code 2
  int16_t ECode;
  std::string directory;
};

TEST(DosFile, LocateFileLooksAsGivenThenAlongPath) {
  const LocateCase cases[] = {
      {"current directory", "HERE.DAT", "C:\\SECOND", "", 0, ""},
      {"second entry as written", "ONLY.DAT", "C:\\FIRST;c:\\second", "", 0, "c:\\second"},
      {"backslash kept", "ONLY.DAT", "C:\\FIRST\\;C:\\SECOND\\", "", 0, "C:\\SECOND\\"},
      {"no PATH", "ONLY.DAT", std::nullopt, "", 258, ""},
      {"in no entry", "ONLY.DAT", "C:\\FIRST;C:\\WORK", "", 258, ""},
      // Empty entries are passed over, wherever they stand.
      {"leading ;", "ONLY.DAT", ";C:\\SECOND", "", 0, "C:\\SECOND"},
      {";; before the entry", "ONLY.DAT", "C:\\FIRST;;C:\\SECOND", "", 0, "C:\\SECOND"},
      {"trailing ;", "ONLY.DAT", "C:\\FIRST;C:\\SECOND;", "", 0, "C:\\SECOND"},
      {"only empty entries", "ONLY.DAT", ";;", "", 258, ""},
      // Once a device error is recorded, every later search of the call fails.
      {"device error on an entry", "ONLY.DAT", "C:\\FIRST;C:\\SECOND", "C:\\FIRST", 258, ""},
      {"device error as given", "ONLY.DAT", "C:\\SECOND", "ONLY", 258, ""},
      {"device error after the find", "ONLY.DAT", "C:\\SECOND;C:\\FIRST", "C:\\FIRST", 0,
       "C:\\SECOND"},
      {"empty name", "", "C:\\SECOND", "", 258, ""},
      {"attribute 0 finds no directory", "SUB", "C:\\WORK", "", 258, ""},
      {"attribute 0 finds no hidden file", "HIDDEN.DAT", "C:\\WORK", "", 258, ""},
  };
  for (const LocateCase& c : cases) {
    Files files;
    if (c.path) files.host.Environment["PATH"] = *c.path;
    files.host.Memory().Inject = [&](std::string_view op, std::string_view path) {
      // The empty check matters: starts_with("") is true for every path, so without it the rows
      // that inject nothing would fail their searches too.
      const bool hit = !c.device_error_at.empty() && path.starts_with(c.device_error_at);
      // The condition groups as (op matches and hit) ? 2 : 0. Code 2 from the search surfaces as
      // 256 + 2 = 258, the same result as a file that is in no entry.
      return op == "CountMatches" && hit ? 2 : 0;
    };
    std::string dir(kRoom, ' ');
    int16_t ECode = -1;
    LocateFile(files.host, Asciiz(c.name), attribute::kNormal, dir, ECode);
    EXPECT_EQ(ECode, c.ECode) << c.what;
    std::string expected(kRoom, ' ');
    // Replacing as many characters as are put in keeps the length at 67. For c:\second that is 9
    // characters plus the NUL, 10 in all, with 57 blanks after them; for a file found as given it
    // is one NUL and 66 blanks.
    if (c.ECode == 0) expected.replace(0, c.directory.size() + 1, c.directory + '\0');
    EXPECT_EQ(dir, expected) << c.what;
  }
}

struct OpenCase {
  std::string path;
  int16_t ECode;
};

// A missing file in an existing directory gives 258 (256 + 2), while a missing directory or drive
// gives 259 (256 + 3). The relative name here.dat also shows that case is ignored and that the
// current directory C:\WORK is used.
TEST(DosFile, OpenFileResults) {
  const OpenCase cases[] = {
      {"C:\\WORK\\HERE.DAT", 0},    {"here.dat", 0},       {"C:\\WORK\\NONE.DAT", 258},
      {"C:\\NODIR\\HERE.DAT", 259}, {"A:\\HERE.DAT", 259},  // a drive that holds nothing: no such
                                                            // drive
  };
  for (const OpenCase& c : cases) {
    Files files;
    // The handle starts negative so that the check for handle > 0 separates a real open from one
    // that failed and left the variable alone.
    int16_t handle = -7, ECode = -1;
    OpenFile(files.host, dos_action::kOpen, Asciiz(c.path), kOpenShared, 0, handle, ECode);
    EXPECT_EQ(ECode, c.ECode) << c.path;
    EXPECT_EQ(handle > 0, c.ECode == 0) << c.path;
    EXPECT_EQ(files.host.Memory().OpenHandleCount(), c.ECode == 0 ? 1 : 0) << c.path;
  }
}

// OpenFile with an empty name closes the handle it is passed but does not clear the variable. The
// number therefore outlives the file, and closing it a second time gives 262, which is 256 + 6,
// the DOS code for an invalid handle.
TEST(DosFile, ClosingLeavesTheHandleVariable) {
  Files files;
  int16_t handle = 0, ECode = -1;
  OpenFile(files.host, dos_action::kOpen, Asciiz("HERE.DAT"), kOpenShared, 0, handle, ECode);
  ASSERT_EQ(ECode, 0);
  const int16_t opened = handle;
  OpenFile(files.host, dos_action::kOpen, "", kOpenShared, 0, handle, ECode);
  EXPECT_EQ(ECode, 0);
  EXPECT_EQ(handle, opened);
  EXPECT_EQ(files.host.Memory().OpenHandleCount(), 0);
  OpenFile(files.host, dos_action::kOpen, "", kOpenShared, 0, handle, ECode);
  EXPECT_EQ(ECode, 262);
  EXPECT_EQ(handle, opened);
  int16_t rc = -1;
  CloseHandle(files.host, handle, rc);
  EXPECT_EQ(rc, 6);  // DOS's own code, not 256 + 6
}

enum class Op { Read, Size };

struct ReadStep {
  Op op;
  int64_t position;
  uint16_t count;
  uint16_t got;  // bytes read, or for Size the size
  size_t from;   // where in the file the bytes read come from
};

// The steps share one handle, so each depends on where the one before left the file. Position 0
// means "go on from here", not "go to the start": after the read at 300 has taken the last 100
// bytes, a read at position 0 gets nothing. Reordering the rows changes their expected values.
TEST(DosFile, BlockIOReadsAtPositionOrWhereTheFileStands) {
  const ReadStep steps[] = {
      {Op::Read, 0, 100, 100, 0},    // just opened: from the start
      {Op::Read, 0, 100, 100, 100},  // position 0: on from the last read
      {Op::Read, 300, 303, 100, 300}, {Op::Read, 0, 303, 0, 400},  // at the end: nothing, no error
      {Op::Read, 1000, 10, 0, 400},                                // beyond the end
      {Op::Read, -145, 10, 0, 400},  // an unsigned offset to DOS: beyond the end too
      {Op::Size, 0, 0, 400, 0},      // leaves the file at its start
      {Op::Read, 0, 10, 10, 0},
  };
  Files files;
  std::string bytes(400, '\0');
  // i * 7 alone repeats every 256 bytes; adding i / 256 shifts the second stretch. Byte 0 is 0 but
  // byte 256 is 1793 mod 256 = 1, so a read from the wrong place cannot pass by matching an
  // earlier copy.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 256);
  files.host.Memory().AddFile("C:\\DATA.BIN", bytes);
  int16_t handle = 0, ECode = -1;
  OpenFile(files.host, dos_action::kOpen, Asciiz("C:\\DATA.BIN"), kOpenShared, 0, handle, ECode);
  ASSERT_EQ(ECode, 0);
  int step = 0;
  for (const ReadStep& s : steps) {
    ++step;
    ECode = -1;
    if (s.op == Op::Size) {
      int64_t size = -1;
      FileSize(files.host, handle, size, ECode);
      EXPECT_EQ(size, s.got) << step;
    } else {
      std::string buffer(s.count, ' ');
      // count goes in as the number of bytes wanted and comes back as the number read.
      uint16_t count = s.count;
      BlockIO(files.host, handle, dos_action::kRead, s.position,
              reinterpret_cast<uint8_t*>(buffer.data()), count, ECode);
      EXPECT_EQ(count, s.got) << step;
      // Steps that read nothing give from as 400, the file's length, because substr accepts a
      // start equal to the size and throws beyond it.
      EXPECT_EQ(buffer.substr(0, count), bytes.substr(s.from, count)) << step;
      // A short read must leave the rest of the buffer alone: 303 bytes asked for at 300 fill 100
      // and keep 203 blanks.
      EXPECT_EQ(buffer.substr(count), std::string(s.count - count, ' ')) << step;
    }
    EXPECT_EQ(ECode, 0) << step;
  }
}

TEST(DosFile, FileSizeOfAnEmptyFile) {
  Files files;
  files.host.Memory().AddFile("C:\\EMPTY.DAT", "");
  int16_t handle = 0, ECode = -1;
  OpenFile(files.host, dos_action::kOpen, Asciiz("C:\\EMPTY.DAT"), kOpenShared, 0, handle, ECode);
  int64_t size = -1;
  FileSize(files.host, handle, size, ECode);
  EXPECT_EQ(ECode, 0);
  EXPECT_EQ(size, 0);
  uint8_t byte = 0;
  uint16_t count = 1;
  BlockIO(files.host, handle, dos_action::kRead, 0, &byte, count, ECode);
  EXPECT_EQ(ECode, 0);
  EXPECT_EQ(count, 0);
}

// Unlike LocateFile with attribute 0, CountFiles sees hidden files and directories, so *.* in
// C:\WORK gives 3. A missing directory counts as 0, and there is no error code to tell it from an
// empty match.
TEST(DosFile, CountFilesCountsDirectoriesAndHiddenFiles) {
  const std::pair<const char*, int16_t> cases[] = {
      {"C:\\WORK\\*.*", 3},      {"C:\\WORK\\HIDDEN.DAT", 1}, {"SUB", 1},
      {"C:\\WORK\\NONE.DAT", 0}, {"C:\\NODIR\\*.*", 0},
  };
  for (auto [pattern, expected] : cases) {
    Files files;
    int16_t count = -1;
    CountFiles(files.host, Asciiz(pattern), count);
    EXPECT_EQ(count, expected) << pattern;
  }
}

struct DirCase {
  char drive;
  const char* current;
  size_t room;
  int injected;  // result of the directory call
  int16_t ECode;
  std::string text;  // NUL-terminated result, blanks after it
  int16_t drive_number;
};

// Drives are numbered from 1 for A, so C is 3 and D is 4, and the number is set even when the
// directory call fails. That failure comes back as the bare 12, without 256 added, and leaves the
// text blank.
TEST(DosFile, DirServiceGivesDirectoryAndDrive) {
  // Expected texts are spelled as directory, NUL and the remaining blanks: WORK\SUB takes 8
  // characters and a NUL, and blanks.substr(9) supplies the other 58 of the 67.
  const std::string blanks(kRoom, ' ');
  const DirCase cases[] = {
      {'C', "", kRoom, 0, 0, std::string(1, '\0') + blanks.substr(1), 3},
      {'D', "WORK\\SUB", kRoom, 0, 0, "WORK\\SUB" + std::string(1, '\0') + blanks.substr(9), 4},
      {'C', "WORK", kRoom, 12, 12, blanks, 3},
      // An empty text asks for the drive alone: nothing can fail.
      {'C', "WORK", 0, 0, 0, "", 3},
      {'C', "WORK", 0, 12, 0, "", 3},
  };
  for (const DirCase& c : cases) {
    Files files;
    files.host.Memory().SetCurrent(c.drive, c.current);
    files.host.Memory().Inject = [&](std::string_view op, std::string_view) {
      return op == "CurrentDirectory" ? c.injected : 0;
    };
    std::string text(c.room, ' ');
    int16_t drive = 0, ECode = -1;
    DirService(files.host, dos_action::kGetDirectory, drive, text, ECode);
    EXPECT_EQ(ECode, c.ECode) << c.current << c.room;
    EXPECT_EQ(text, c.text) << c.current << c.room;
    EXPECT_EQ(drive, c.drive_number) << c.current << c.room;
  }
}

}  // namespace
}  // namespace vacant
