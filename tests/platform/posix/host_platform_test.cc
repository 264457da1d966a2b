/*
 * Runs the DOS file system and the platform services against real files, signals, pipes and
 * pseudo-terminals. The file tests set drive D: to a temporary directory and then make the file
 * system, so they can use DOS paths and compare results with what is on disk. The platform tests
 * hand a host its descriptors through HostOptions and read back what arrived there: a dump at
 * Finish when the output is no usable terminal, or escape sequences drawn as the program runs.
 * Environment variables and the current directory belong to the whole process, so each fixture
 * sets them before the object under test is made.
 */
#include "platform/posix/host_platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "posix_support.h"

namespace vacant {
namespace {

namespace fs = std::filesystem;
using namespace vacant::testing;

// A temporary directory mapped to drive D:, made the current directory.
class HostTest : public TempDirTest {
 protected:
  HostTest() : TempDirTest("vacant-host") {}
  void SetUp() override {
    // The base class makes the directory that root_ names. If that fails, this line returns at
    // once, before the current directory is changed.
    ASSERT_NO_FATAL_FAILURE(TempDirTest::SetUp());
    root_ = dir_.Path();
    fs::current_path(root_);
  }
  void Write(const std::string& relative, const std::string& bytes) {
    WriteFile(root_ / relative, bytes);
  }
  // A file in the directory for a platform's output.
  int OpenOutput(const std::string& name) {
    return open((root_ / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }

  fs::path root_;
  // Null stands for an unset variable, so drive settings from the developer's own shell do not
  // decide the results.
  ScopedEnv drive_c_{"VACANT_DRIVE_C", nullptr};
  ScopedEnv drive_z_{"VACANT_DRIVE_Z", nullptr};
  ScopedEnv drive_d_{"VACANT_DRIVE_D", nullptr};
  // A terminal that takes colours and UTF-8, unless a test says otherwise.
  ScopedEnv term_{"TERM", "xterm"};
  ScopedEnv no_color_{"NO_COLOR", nullptr};
  ScopedEnv locale_{"LC_ALL", "C.UTF-8"};
};

// The drive map is read when the file system is made, so each test makes
// its own after SetUp.
class HostFilesTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    setenv("VACANT_DRIVE_D", root_.c_str(), 1);
    files_.emplace();
  }
  // Takes things down in the reverse order of SetUp: the file system goes first, while the
  // directory it works on is still there.
  void TearDown() override {
    files_.reset();
    HostTest::TearDown();
  }
  // Valid from the end of SetUp until TearDown, since the optional is empty outside that span.
  HostDosFileSystem& Files() { return *files_; }
  // Gives just the result code of an open. A handle that was opened is closed again here, so a
  // test can try many paths without holding files open.
  int OpenResult(std::string_view dos_path) {
    int handle = 0;
    int result = Files().OpenRead(dos_path, handle);
    if (result == 0) {
      EXPECT_GE(handle, HostDosFileSystem::kFirstHandle);
      Files().CloseHandle(handle);
    }
    return result;
  }
  std::optional<HostDosFileSystem> files_;
};

TEST_F(HostFilesTest, OpenReportsDosCodes) {
  Write("board/makewild.dat", "m");
  // The two links fail differently: the first leads to a missing name and is reported as 258, the
  // second leads to itself and is reported as 259, even as the last component.
  fs::create_symlink(root_ / "nowhere", root_ / "dangling.dat");
  fs::create_symlink(root_ / "loop.dat", root_ / "loop.dat");
  EXPECT_EQ(OpenResult("D:\\BOARD\\MAKEWILD.DAT"), 0);
  // Without a drive or a leading slash the path starts at the current directory, which SetUp made
  // root_.
  EXPECT_EQ(OpenResult("board/makewild.dat"), 0);
  EXPECT_EQ(OpenResult("D:\\BOARD\\FILEAREA.DAT"), 258);
  EXPECT_EQ(OpenResult("D:\\NOBOARD\\MAKEWILD.DAT"), 259);
  EXPECT_EQ(OpenResult("D:\\BOARD"), 261);
  EXPECT_EQ(OpenResult("D:\\DANGLING.DAT"), 258);
  EXPECT_EQ(OpenResult("D:\\LOOP.DAT"), 259);
  EXPECT_EQ(OpenResult("D:\\LOOP.DAT\\X"), 259);
  EXPECT_EQ(OpenResult("Q:\\MAKEWILD.DAT"), 259);
  // No data file: refused at the open, never waited on.
  ASSERT_EQ(mkfifo((root_ / "fifo.dat").c_str(), 0644), 0);
  // The link is followed to the device behind it, so the refusal rests on the kind of the target
  // and not on the link.
  fs::create_symlink("/dev/null", root_ / "device.dat");
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (root_ / "socket.dat").string();
  // sun_path is a fixed array. The length must be strictly smaller, because strcpy also writes the
  // closing zero.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  // bind is what creates the socket's name in the directory; nothing needs to listen for the open
  // to be refused.
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  for (const char* name : {"D:\\FIFO.DAT", "D:\\DEVICE.DAT", "D:\\SOCKET.DAT"})
    EXPECT_EQ(OpenResult(name), 261) << name;
  close(sock);
}

TEST_F(HostFilesTest, ClosedHandlesAreInvalid) {
  Write("a.dat", "abc");
  int handle = 0;
  ASSERT_EQ(Files().OpenRead("A.DAT", handle), 0);
  // With nothing else open, the first file gets the lowest handle.
  EXPECT_EQ(handle, HostDosFileSystem::kFirstHandle);
  EXPECT_EQ(Files().CloseHandle(handle), 0);
  int64_t size = 0;
  uint32_t got = 0;
  uint8_t byte = 0;
  // The number is stale after the first close, and closing, sizing and reading must each report
  // 262 for it.
  EXPECT_EQ(Files().CloseHandle(handle), 262);
  EXPECT_EQ(Files().FileSize(handle, size), 262);
  EXPECT_EQ(Files().ReadAt(handle, 0, &byte, 1, got), 262);
  // Handles are the file system's own numbers: 0 and 1 were not given out by OpenRead and are
  // refused, not passed on as host descriptors.
  EXPECT_EQ(Files().CloseHandle(0), 262);
  EXPECT_EQ(Files().CloseHandle(1), 262);
}

TEST_F(HostFilesTest, ReadsAtPositionAndPointer) {
  Write("data.dat", "0123456789");
  int handle = 0;
  ASSERT_EQ(Files().OpenRead("DATA.DAT", handle), 0);
  // A position of -1 reads on from the file pointer. The first read takes bytes 2 to 4 and leaves
  // the pointer at 5, so the next gives 567 and leaves it at 8; of the 303 bytes then asked for,
  // just two remain.
  auto read = [&](int64_t position, uint32_t count) {
    std::string buffer(count, '\0');
    // Starts at a wrong count, so a call that forgot to set it would leave a buffer of the wrong
    // length and fail the comparison.
    uint32_t got = 99;
    EXPECT_EQ(
        Files().ReadAt(handle, position, reinterpret_cast<uint8_t*>(buffer.data()), count, got), 0);
    buffer.resize(got);
    return buffer;
  };
  EXPECT_EQ(read(2, 3), "234");
  EXPECT_EQ(read(-1, 3), "567");
  EXPECT_EQ(read(-1, 303), "89");  // short read at the end is no error
  EXPECT_EQ(read(-1, 5), "");
  int64_t size = -1;
  EXPECT_EQ(Files().FileSize(handle, size), 0);
  EXPECT_EQ(size, 10);
  EXPECT_EQ(read(-1, 4), "0123");  // FileSize left the pointer at 0
  EXPECT_EQ(Files().CloseHandle(handle), 0);
}

// Bytes of an open file as ReadAt gives them: "" when the read came back empty.
std::string ReadBytes(HostDosFileSystem& files, int handle, int64_t position, uint32_t count) {
  // The buffer has room for the full request and is then cut to the bytes reported, so a short
  // read shows as a shorter string.
  std::string buffer(count, '\0');
  uint32_t got = 99;
  EXPECT_EQ(files.ReadAt(handle, position, reinterpret_cast<uint8_t*>(buffer.data()), count, got),
            0);
  buffer.resize(got);
  return buffer;
}

TEST_F(HostFilesTest, EndOfAGrowingFileIsReadAtOnce) {
  Write("data.dat", "0123456789");
  int handle = 0;
  ASSERT_EQ(Files().OpenRead("DATA.DAT", handle), 0);
  EXPECT_EQ(ReadBytes(Files(), handle, 0, 4), "0123");
  EXPECT_EQ(ReadBytes(Files(), handle, 8, 4), "89");
  // The window so far holds the ten old bytes. The next read wants bytes 8 to 11, which it cannot
  // serve whole, so the file is read again and the new bytes appear.
  Write("data.dat", "0123456789ABCD");
  EXPECT_EQ(ReadBytes(Files(), handle, 8, 4), "89AB");
  EXPECT_EQ(ReadBytes(Files(), handle, 12, 4), "CD");
  int64_t size = 0;
  EXPECT_EQ(Files().FileSize(handle, size), 0);
  EXPECT_EQ(size, 14);
  // Cut short: bytes the window holds still serve, as a rewrite within it
  // would; the first read past them meets the new end at once.
  Write("data.dat", "01234");
  EXPECT_EQ(ReadBytes(Files(), handle, 2, 4), "2345");
  // Position 12 lies past the new end at 5, so nothing comes back. This read also gives up the old
  // window, which is why the next one at 2 ends after 234.
  EXPECT_EQ(ReadBytes(Files(), handle, 12, 4), "");
  EXPECT_EQ(ReadBytes(Files(), handle, 2, 4), "234");
  EXPECT_EQ(ReadBytes(Files(), handle, 4, 4), "4");
  EXPECT_EQ(Files().CloseHandle(handle), 0);
}

// Two files as ALLFILES.DAT and FILEAREA.DAT are read: each keeps its own
// window, which a refill of the other leaves as it is.
TEST_F(HostFilesTest, EachFileKeepsItsOwnWindow) {
  Write("records.dat", "record-1");
  Write("areas.dat", "area-1");
  int records = 0, areas = 0;
  ASSERT_EQ(Files().OpenRead("RECORDS.DAT", records), 0);
  ASSERT_EQ(Files().OpenRead("AREAS.DAT", areas), 0);
  EXPECT_EQ(ReadBytes(Files(), records, 0, 6), "record");
  EXPECT_EQ(ReadBytes(Files(), areas, 0, 6), "area-1");

  // Rewritten in place: within the windows the bytes read before still serve.
  Write("records.dat", "RECORD-2");
  Write("areas.dat", "AREA-2");
  // Both files already hold new text on disk. The old bytes prove that the answer came from the
  // window and that no read went to the file.
  EXPECT_EQ(ReadBytes(Files(), areas, 0, 6), "area-1");
  EXPECT_EQ(ReadBytes(Files(), records, 6, 2), "-1");

  // The areas' refill (beyond their end) leaves the records' window alone.
  EXPECT_EQ(ReadBytes(Files(), areas, 100, 6), "");
  EXPECT_EQ(ReadBytes(Files(), records, 0, 6), "record");
  EXPECT_EQ(ReadBytes(Files(), areas, 0, 6), "AREA-2");

  // Nor does the records' refill touch the areas' window: the areas are
  // seen anew when a lookup next falls outside it.
  Write("areas.dat", "AREA-3");
  EXPECT_EQ(ReadBytes(Files(), areas, 0, 6), "AREA-2");
  EXPECT_EQ(ReadBytes(Files(), records, 100, 6), "");
  EXPECT_EQ(ReadBytes(Files(), areas, 0, 6), "AREA-2");
  // Bytes 4 to 9 are wanted but the window ends after 6 bytes, so this read refills it and sees
  // the new digit. The read after it then finds AREA-3 from the start.
  EXPECT_EQ(ReadBytes(Files(), areas, 4, 6), "-3");
  EXPECT_EQ(ReadBytes(Files(), areas, 0, 6), "AREA-3");
  // The records' own read at 100 gave up their old window, so the text written long before is seen
  // here for the first time.
  EXPECT_EQ(ReadBytes(Files(), records, 0, 8), "RECORD-2");
  EXPECT_EQ(Files().CloseHandle(areas), 0);
  EXPECT_EQ(Files().CloseHandle(records), 0);
}

TEST_F(HostFilesTest, ReadsBeyondTheWindowComeFromTheFile) {
  // Two full windows and 100 bytes more, so that the file ends inside a third one.
  std::string bytes(HostDosFileSystem::kWindowBytes * 2 + 100, ' ');
  // The letters repeat every 23 bytes, so a read displaced by a distance that is not a multiple of
  // 23 gives different text.
  for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>('a' + k % 23);
  Write("big.dat", bytes);
  int handle = 0;
  ASSERT_EQ(Files().OpenRead("BIG.DAT", handle), 0);
  const uint32_t window = HostDosFileSystem::kWindowBytes;
  // The reads lie within the first window, across its end, over more than a whole window, across
  // the end of the file and back near the start. At 10 bytes before the second window's end, 400
  // are asked for but 110 remain, and substr stops there too.
  for (const auto& [position, count] : {std::pair<int64_t, uint32_t>{0, 400},
                                        {window - 200, 400},
                                        {window + 1, window + 50},
                                        {2 * window - 10, 400},
                                        {17, 3}}) {
    SCOPED_TRACE(::testing::Message() << position << " " << count);
    EXPECT_EQ(ReadBytes(Files(), handle, position, count), bytes.substr(position, count));
  }
  EXPECT_EQ(Files().CloseHandle(handle), 0);
}

TEST_F(HostFilesTest, CountsAsFindFirstDoes) {
  for (const char* name : {"alpha.dat", "beta.dat", "Gamma.DAT", ".hidden.dat", "readme"})
    Write(name, "x");
  fs::create_directory(root_ / "delta.dat");
  fs::create_symlink(root_ / "nowhere", root_ / "omega.dat");
  fs::create_symlink(root_ / "loop.dat", root_ / "loop.dat");
  struct Case {
    const char* Pattern;
    uint8_t Attributes;
    int Count;
    int Result;
  };
  // With attributes 0, *.DAT counts alpha, beta and Gamma. 0xF7 adds .hidden.dat and the directory
  // delta.dat, which makes 5. The two links that lead nowhere are not counted under either value,
  // and a pattern that finds nothing reports 258 unless its directory is missing, which is 259.
  const Case cases[] = {
      {"D:\\*.DAT", 0, 3, 0},
      {"D:\\*.DAT", 0xF7, 5, 0},  // the hidden file and the directory too
      {"D:\\?ETA.DAT", 0, 1, 0},
      {"*.*", 0, 4, 0},  // "*.*" also matches a name without an extension
      {"D:\\ALPHA.DAT", 0, 1, 0},
      {"D:\\DELTA.DAT", 0, 0, 258},
      {"D:\\DELTA.DAT", 0xF7, 1, 0},
      {"D:\\.HIDDEN.DAT", 0, 0, 258},
      {"D:\\.HIDDEN.DAT", 0xF7, 1, 0},
      {"D:\\OMEGA.DAT", 0xF7, 0, 258},
      {"D:\\LOOP.DAT", 0xF7, 0, 258},
      {"D:\\NONE*.X", 0xF7, 0, 258},
      {"D:\\NODIR\\*.DAT", 0xF7, 0, 259},
      {"D:\\", 0xF7, 0, 258},
  };
  for (const Case& c : cases) {
    // Starts at -1 so that the rows with a failing result also prove the count was set to 0.
    int count = -1;
    EXPECT_EQ(Files().CountMatches(c.Pattern, c.Attributes, count), c.Result) << c.Pattern;
    EXPECT_EQ(count, c.Count) << c.Pattern << " attributes " << int(c.Attributes);
  }
}

TEST_F(HostFilesTest, TextReplacesTheFileOfTheSameDosName) {
  Write("vacant.rpt", "old contents that are longer");
  // The upper-case name finds vacant.rpt on disk and replaces its contents. Creating the name as
  // spelled would leave two host files for one DOS name.
  Files().CreateText("VACANT.RPT");
  Files().WriteText("LINE\r\n");
  // Ten bytes more than the text buffer holds, after a line that is already in it. The text must
  // therefore go out in parts and still arrive in order, with the high bytes unchanged.
  const std::string big(HostDosFileSystem::kTextBufferBytes + 10, '\xDB');
  Files().WriteText(big);
  Files().CloseText();
  EXPECT_EQ(ReadFile(root_ / "vacant.rpt"), "LINE\r\n" + big);
  EXPECT_FALSE(fs::exists(root_ / "VACANT.RPT"));

  // No file has this name in any case, so it is created as spelled. Closing without a write still
  // leaves an empty file.
  Files().CreateText("D:\\VACANT.BAT");
  Files().CloseText();
  EXPECT_TRUE(fs::exists(root_ / "VACANT.BAT"));
  EXPECT_EQ(fs::file_size(root_ / "VACANT.BAT"), 0u);
}

TEST_F(HostFilesTest, FailedTextWriteDropsTheChannel) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Writes to /dev/full fail with ENOSPC, which arrives as failure 61. The link lets a DOS name
  // reach the device.
  fs::create_symlink("/dev/full", root_ / "VACANT.RPT");
  // Returns the number of the failure thrown, or 0 when the call came back normally.
  auto failure_of = [](auto&& call) {
    try {
      call();
    } catch (const RuntimeFailure& failure) {
      return failure.Number;
    }
    return 0;
  };

  Files().CreateText("VACANT.RPT");
  Files().WriteText("held in the buffer");
  // The short text fits in the buffer, so the device is first written, and the error first seen,
  // at the close. That failed close still drops the channel, and a second close finds nothing to
  // do.
  EXPECT_EQ(failure_of([&] { Files().CloseText(); }), 61);
  EXPECT_EQ(failure_of([&] { Files().CloseText(); }), 0);

  Files().CreateText("vacant.rpt");
  // This text is too long to be held back, so the failure comes from WriteText itself and the
  // later close has nothing left to write.
  EXPECT_EQ(failure_of([&] { Files().WriteText(std::string(70000, 'x')); }), 61);
  EXPECT_EQ(failure_of([&] { Files().CloseText(); }), 0);
  EXPECT_EQ(failure_of([&] { Files().WriteText("x"); }), 75);  // no channel left

  EXPECT_EQ(failure_of([&] { Files().CreateText("D:\\NODIR\\VACANT.RPT"); }), 76);
  EXPECT_EQ(failure_of([&] { Files().CreateText("Q:\\VACANT.RPT"); }), 76);  // no such drive
}

TEST_F(HostFilesTest, CurrentDirectoryAndPathEntries) {
  fs::create_directories(root_ / "wc" / "sub");
  fs::current_path(root_ / "wc" / "sub");
  HostDosFileSystem files;
  int drive = 0;
  std::string directory = "unchanged";
  EXPECT_EQ(files.CurrentDirectory(drive, directory), 0);
  // Drives count from 1 for A, so D is 4, and C further down is 3.
  EXPECT_EQ(drive, 4);
  EXPECT_EQ(directory, "wc\\sub");
  EXPECT_EQ(files.PathSeparator(), ':');
  EXPECT_EQ(files.PathEntryToDos((root_ / "wc").string()), "D:\\wc");
  // The entry is taken from the current directory wc/sub and its parent step is worked out, so the
  // result is a full path without dots.
  EXPECT_EQ(files.PathEntryToDos(".."), "D:\\wc");

  // Leaves no drive that holds the current directory: C names a folder beside it, an empty value
  // unmaps Z, and D is unset. The call then reports 271, yet still names C as the drive.
  ScopedEnv c("VACANT_DRIVE_C", (root_ / "elsewhere").c_str());
  ScopedEnv z("VACANT_DRIVE_Z", "");
  ScopedEnv d("VACANT_DRIVE_D", nullptr);
  HostDosFileSystem unmapped;
  drive = 0;
  EXPECT_EQ(unmapped.CurrentDirectory(drive, directory), 256 + 15);
  EXPECT_EQ(drive, 3);
}

// ---- HostPlatform with output that is not a terminal -----------------------

char kProgram[] = "vacant";
// Arrays and not string literals, because argv holds pointers to char that may be written through.
char kPathOption[] = "/path";
char kOther[] = "x";

TEST_F(HostTest, WithoutTerminalDumpsTheScreenAtFinish) {
  const int out = OpenOutput("screen.txt");
  const int keys = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(out, 0);
  {
    // The inner block destroys the host before the file is read again, so the dump can be checked
    // for a second copy.
    char* argv[] = {kProgram, kPathOption, kOther, nullptr};
    HostPlatform host(3, argv, HostOptions{.InputFd = keys, .OutputFd = out});
    EXPECT_FALSE(host.DrawsLive());
    // The program's name is left out and the remaining arguments are joined by a space.
    EXPECT_EQ(host.CommandLineText(), "/path x");
    host.ClearScreen();
    host.MoveCursor(2, 3);
    host.SetColours(14, 1);
    // The bytes are characters of code page 437: C9, CD and BB are frame pieces and 01 is the
    // smiling face, which the dump must give as UTF-8.
    host.WriteText("\xC9\xCD\xBB Board \x01");
    host.WriteLine(" end");
    host.WriteText(std::string(200, 'z'));
    EXPECT_FALSE(host.PollKey());
    host.PlayTone(660, 0);
    host.ClockSeconds();
    EXPECT_EQ(ReadFile(root_ / "screen.txt"), "");  // nothing while running
    // Taken before Finish, so the file is compared with the screen as it stood when the program
    // ended.
    const std::string expected = host.Display().RenderUtf8();
    host.Finish();
    EXPECT_EQ(ReadFile(root_ / "screen.txt"), expected);
    EXPECT_NE(expected.find("╔═╗ Board ☺ end"), std::string::npos);
    host.Finish();
  }  // the destructor's Finish writes nothing more
  const std::string dump = ReadFile(root_ / "screen.txt");
  // One line end for each of the 25 rows; a second dump would make 50.
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 25);
  close(out);
  close(keys);
}

TEST_F(HostTest, ClockDateAndEnvironment) {
  char* argv[] = {kProgram, nullptr};
  HostPlatform host(1, argv, HostOptions{.OutputFd = OpenOutput("screen.txt")});
  EXPECT_EQ(host.CommandLineText(), "");
  const double first = host.ClockSeconds();
  const double second = host.ClockSeconds();
  EXPECT_GE(first, 0.0);
  EXPECT_LT(second, 86400.0);
  EXPECT_GT(second, first);  // each reading waits for the next hundredth
  // The date is ten characters with the month first, two digits each for month and day, parted by
  // dashes.
  const std::string date = host.DateText();
  ASSERT_EQ(date.size(), 10u) << date;
  EXPECT_EQ(date[2], '-');
  EXPECT_EQ(date[5], '-');
  const int month = std::stoi(date.substr(0, 2));
  EXPECT_TRUE(month >= 1 && month <= 12) << date;
  ScopedEnv path("PATH", "/a:/b");
  EXPECT_EQ(host.EnvironmentValue("PATH"), "/a:/b");
  EXPECT_EQ(host.EnvironmentValue("VACANT_SURELY_UNSET"), std::nullopt);
}

TEST_F(HostTest, DisplayFlagsFollowTermAndNoColor) {
  char* argv[] = {kProgram, nullptr};
  HostPlatform host(1, argv, HostOptions{.OutputFd = OpenOutput("screen.txt")});
  struct Case {
    const char* Term;
    const char* NoColor;
    bool Colour;
  };
  // An empty NO_COLOR still counts as set and turns colour off; null means unset. A missing TERM
  // is treated like a dumb one.
  for (const Case& c : {Case{"xterm", nullptr, true}, Case{"xterm", "", false},
                        Case{"dumb", nullptr, false}, Case{nullptr, nullptr, false}}) {
    ScopedEnv term("TERM", c.Term);
    ScopedEnv no_color("NO_COLOR", c.NoColor);
    // One host answers differently from case to case, so the environment must be read at each
    // probe and not kept from the constructor. Mode and size stay the same without colour.
    DisplayProbe probe = host.ProbeDisplay();
    EXPECT_EQ(probe.DisplayFlags != 0, c.Colour) << (c.Term ? c.Term : "no TERM");
    EXPECT_EQ(probe.Mode, 3);
    EXPECT_EQ(probe.Columns, 80);
    EXPECT_EQ(probe.Rows, 25);
  }
}

TEST_F(HostTest, PoolGivesBytesToDosMemory) {
  char* argv[] = {kProgram, nullptr};
  HostPlatform host(1, argv,
                    HostOptions{.OutputFd = OpenOutput("screen.txt"), .FarPoolBytes = 100000});
  // A change of 0 just reports the size. Bytes taken from the pool become DOS memory: 100000 less
  // 40000 leaves 60000 there and 40000 here.
  EXPECT_EQ(host.ResizeFarPool(0), 100000);
  EXPECT_EQ(host.ResizeFarPool(-40000), 60000);
  EXPECT_EQ(host.FreeDosMemory(), 40000);
  uint32_t largest = 0;
  // A paragraph is 16 bytes, so 2000 of them take 32000 of the 40000 free bytes. The 8000 left are
  // 500 paragraphs, hence the refusal of 501 below with 500 given as the largest. The block comes
  // filled with zeros.
  uint8_t* block = host.AllocateParagraphs(2000, largest);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::count(block, block + 32000, 0), 32000);
  EXPECT_EQ(host.AllocateParagraphs(501, largest), nullptr);
  EXPECT_EQ(largest, 500u);
  EXPECT_TRUE(host.FreeParagraphs(block));
  EXPECT_FALSE(host.FreeParagraphs(block));
  EXPECT_EQ(host.ResizeFarPool(-70000), 60000);  // more than it holds: unchanged
  // The block was freed above, so DOS memory has its 40000 bytes again. The request for 50000 is
  // cut down to them, whereas the request to shrink by too much was refused whole.
  EXPECT_EQ(host.ResizeFarPool(50000), 100000);  // only what DOS memory has
  EXPECT_EQ(host.FreeDosMemory(), 0);

  char* argv_default[] = {kProgram, nullptr};
  HostPlatform standard(1, argv_default, HostOptions{.OutputFd = OpenOutput("other.txt")});
  EXPECT_EQ(standard.ResizeFarPool(0), kFarPoolBytes);
}

TEST_F(HostTest, UntrappedFailureIsOneLine) {
  const int err = OpenOutput("stderr.txt");
  char* argv[] = {kProgram, nullptr};
  HostPlatform host(1, argv, HostOptions{.OutputFd = OpenOutput("screen.txt"), .ErrorFd = err});
  host.ReportUntrappedFailure(RuntimeFailure{7, "Unable to use Setmem"});
  EXPECT_EQ(ReadFile(root_ / "stderr.txt"), "vacant: Unable to use Setmem (failure 7)\n");
  close(err);
}

TEST_F(HostTest, SignalInterruptsTheNextServiceCall) {
  for (int signal_number : {SIGTERM, SIGQUIT}) {
    char* argv[] = {kProgram, nullptr};
    HostPlatform host(1, argv, HostOptions{.OutputFd = OpenOutput("screen.txt")});
    // raise returns after the handler has run, so the signal is already noted here. The exception
    // comes from the next service call, outside the handler, where it can unwind normally.
    raise(signal_number);
    try {
      host.PollKey();
      FAIL() << "no RunInterrupted";
    } catch (const RunInterrupted& interrupted) {
      EXPECT_EQ(interrupted.Signal, signal_number);
    }
    // The interruption is not used up by the first throw: another service call throws again, while
    // Finish below must still complete.
    EXPECT_THROW(host.Files(), RunInterrupted);
    host.Finish();
  }
  for (int signal_number : {SIGTERM, SIGQUIT, SIGTSTP, SIGWINCH, SIGPIPE}) {
    // With no new action given, sigaction just reports the current one. Each host above is gone by
    // now, so the list also covers signals that were not raised.
    struct sigaction now {};
    sigaction(signal_number, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << signal_number;  // handlers given back
  }
}

// Runs in the child of the death test. The first signal is merely noted; the second must end the
// process from within raise, since no service call comes between them.
void SignalTwice(int output_fd) {
  char* argv[] = {kProgram, nullptr};
  HostPlatform host(1, argv, HostOptions{.OutputFd = output_fd});
  raise(SIGINT);
  raise(SIGINT);
}

// Not a HostTest: the threadsafe style runs the test again in a child that
// ends in _exit, so a directory the fixture made there would stay behind.
TEST(HostSignals, SecondSignalEndsAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int screen = open("/dev/null", O_WRONLY | O_CLOEXEC);
  // The exit status is 128 plus the signal number, 130 for SIGINT. The pattern is anchored at both
  // ends, so nothing else may appear on the error output.
  EXPECT_EXIT(SignalTwice(screen), ::testing::ExitedWithCode(128 + SIGINT),
              "^vacant: ended at once by a second signal 2\n$");
  close(screen);
}

// ---- HostPlatform on a terminal --------------------------------------------

// A pseudo-terminal of a given size: the platform gets the terminal side, the
// test reads what it drew from the other.
class Pty {
 public:
  // A failed step returns early with terminal_ still -1, which Ok reports. O_NOCTTY keeps the pair
  // from becoming the controlling terminal of the test process.
  Pty(int rows, int columns) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    terminal_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(terminal_, TIOCSWINSZ, &size);
  }
  ~Pty() {
    if (terminal_ >= 0) close(terminal_);
    if (master_ >= 0) close(master_);
  }
  bool Ok() const { return terminal_ >= 0; }
  // The host is lent this descriptor and Pty closes it, so a Pty must be declared before the host
  // that uses it and so outlive it.
  int Terminal() const { return terminal_; }
  void Type(std::string_view keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
  }
  // Everything drawn so far.
  std::string Drawn() {
    std::string out;
    char buffer[4096];
    // Reading ends once nothing has arrived for 50 milliseconds. What was read is used up, so each
    // call returns just what was drawn since the one before.
    pollfd ready{master_, POLLIN, 0};
    while (poll(&ready, 1, 50) > 0 && (ready.revents & POLLIN)) {
      ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      out.append(buffer, static_cast<size_t>(got));
    }
    return out;
  }

 private:
  int master_ = -1;
  int terminal_ = -1;
};

TEST_F(HostTest, DrawsInPlaceOnTerminal) {
  Pty pty(25, 80);
  ASSERT_TRUE(pty.Ok());
  termios before{};
  ASSERT_EQ(tcgetattr(pty.Terminal(), &before), 0);
  char* argv[] = {kProgram, nullptr};
  {
    HostPlatform host(1, argv, HostOptions{.InputFd = pty.Terminal(), .OutputFd = pty.Terminal()});
    ASSERT_TRUE(host.DrawsLive());
    EXPECT_TRUE(host.ScreenHasReader());
    host.SetColours(7, 0);
    host.ClearScreen();
    host.MoveCursor(2, 3);
    host.SetColours(14, 1);
    EXPECT_EQ(pty.Drawn(), "");  // gathered until text is written
    host.WriteText("\xC9\xCD");
    const std::string drawn = pty.Drawn();
    // DOS colours swap the red and blue bits of the terminal's: 14 is bright red plus green, which
    // gives 93, and background 1 is blue, which gives 44. The colours and the cursor move come out
    // together, just ahead of the first text.
    EXPECT_EQ(drawn, "\x1b[37;40m\x1b[2J\x1b[2;3H\x1b[93;44m╔═");
    EXPECT_EQ(drawn.find("\x1b[?1049h"), std::string::npos);  // not the alternate screen
    host.SetColours(11, 0);
    host.MoveCursor(25, 80);
    host.WriteText("ab");  // the second byte falls off the screen
    // Column 80 is the last, so a is drawn and b is dropped. The cursor is then placed again,
    // because a terminal may treat it differently after its last column is filled.
    EXPECT_EQ(pty.Drawn(), "\x1b[25;80H\x1b[96;40ma\x1b[25;80H");
    host.MoveCursor(9, 1);
    host.Files();  // a file operation may block: the cursor's move goes first
    EXPECT_EQ(pty.Drawn(), "\x1b[9;1H");

    pty.Type("k");
    // One key was typed, so one poll sees it and the next finds nothing waiting.
    EXPECT_TRUE(host.PollKey());
    EXPECT_FALSE(host.PollKey());

    host.MoveCursor(5, 1);
    host.WriteText("ONE TWO");
    host.PlayTone(660, 0);
    EXPECT_EQ(pty.Drawn(), "\x1b[5;1HONE TWO\a");  // the blank drawn, not jumped
    host.Finish();
    // The shell's prompt below the frame: the last row scrolls up (the
    // terminal turns the line end into CR LF).
    EXPECT_EQ(pty.Drawn(), "\x1b[0m\x1b[25;1H\r\n");
  }
  termios after{};
  // The descriptor still works after the host is destroyed, and its local modes must be as they
  // were before, or the user's shell would be left with changed input handling.
  ASSERT_EQ(tcgetattr(pty.Terminal(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

// The terminal's size and environment decide how the screen is drawn.
TEST_F(HostTest, TerminalKindDecidesTheDrawing) {
  // Live drawing needs a usable TERM and at least 24 rows. At 24 the bottom corner on row 25 is
  // left out while the top one is drawn. NO_COLOR turns bright white into bold, and the C locale
  // turns a corner into a plus sign, with no E2 byte, the first byte of a UTF-8 frame character.
  const struct {
    int rows, columns;
    const char *term, *no_color, *locale;
    bool live;
    const char *has, *lacks;  // in what a frame corner and a bright text draw
  } cases[] = {
      {25, 80, "xterm", nullptr, "C.UTF-8", true, "\x1b[97;40m╚", "\x1b[0"},
      {24, 80, "xterm", nullptr, "C.UTF-8", true, "\x1b[97;40m╔", "╚"},
      {25, 80, "xterm", "1", "C.UTF-8", true, "\x1b[0;1m╚", "40m"},
      {25, 80, "xterm", nullptr, "C", true, "\x1b[97;40m+", "\xE2"},
      {25, 80, "dumb", nullptr, "C.UTF-8", false, "", ""},
      {25, 80, nullptr, nullptr, "C.UTF-8", false, "", ""},
      {23, 80, "xterm", nullptr, "C.UTF-8", false, "", ""},
  };
  for (const auto& c : cases) {
    const std::string label = std::to_string(c.columns) + "x" + std::to_string(c.rows) + " " +
                              (c.term ? c.term : "-") + " " + (c.no_color ? "NO_COLOR " : "") +
                              c.locale;
    ScopedEnv term("TERM", c.term);
    ScopedEnv no_color("NO_COLOR", c.no_color);
    ScopedEnv locale("LC_ALL", c.locale);
    Pty pty(c.rows, c.columns);
    ASSERT_TRUE(pty.Ok());
    char* argv[] = {kProgram, nullptr};
    HostPlatform host(1, argv, HostOptions{.InputFd = pty.Terminal(), .OutputFd = pty.Terminal()});
    EXPECT_EQ(host.DrawsLive(), c.live) << label;
    EXPECT_EQ(host.ScreenHasReader(), c.live) << label;
    host.SetColours(7, 0);
    host.ClearScreen();
    host.MoveCursor(24, 2);
    host.WriteText("bottom");
    host.SetColours(15, 0);
    host.MoveCursor(25, 1);
    host.WriteText("\xC8");
    host.MoveCursor(1, 1);
    host.WriteText("\xC9");
    host.PlayTone(660, 0);
    const std::string drawn = pty.Drawn();
    if (!c.live) {
      EXPECT_EQ(drawn, "") << label;
      host.Finish();
      // Without live drawing the text appears at Finish. It was written from column 2, so one
      // blank comes before it, and the terminal turns the line end into CR LF.
      EXPECT_NE(pty.Drawn().find(" bottom\r\n"), std::string::npos) << label;
      continue;
    }
    const std::string shown = label + ": " + ::testing::PrintToString(drawn);
    EXPECT_NE(drawn.find(c.has), std::string::npos) << shown;
    EXPECT_EQ(drawn.find(c.lacks), std::string::npos) << shown;
    EXPECT_NE(drawn.find('\a'), std::string::npos) << label;
  }
}

TEST_F(HostTest, ResizeDrawsTheScreenAgainOrStopsTheLiveDrawing) {
  Pty pty(25, 80);
  ASSERT_TRUE(pty.Ok());
  char* argv[] = {kProgram, nullptr};
  HostPlatform host(1, argv, HostOptions{.InputFd = pty.Terminal(), .OutputFd = pty.Terminal()});
  host.SetColours(7, 0);
  host.ClearScreen();
  host.MoveCursor(9, 30);
  host.WriteText("Reading");
  // Throws away the first drawing, so the comparisons below see just what a resize causes.
  pty.Drawn();
  const auto resize = [&](int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(pty.Terminal(), TIOCSWINSZ, &size);
    // The pty is not the test's controlling terminal: the signal comes by hand.
    raise(SIGWINCH);
    // The signal is acted on at a service call, not in the handler, so a poll is needed before
    // anything is drawn.
    host.PollKey();
    return pty.Drawn();
  };
  // Seventy columns cannot hold the 80-column screen. The colours are reset and the terminal is
  // cleared once, and then drawing stops.
  EXPECT_EQ(resize(25, 70), "\x1b[0m\x1b[H\x1b[2J");
  EXPECT_FALSE(host.DrawsLive());
  host.MoveCursor(11, 30);
  // Nothing reaches the terminal now, but the text is still kept in the screen's memory. That is
  // why it appears beside the older text when the size fits again.
  host.WriteText("Sorting");
  host.PlayTone(660, 0);
  EXPECT_EQ(pty.Drawn(), "");
  const std::string again = resize(25, 80);
  EXPECT_TRUE(host.DrawsLive());
  // Twelve characters are the two opening sequences: eight that set the colours and four that
  // clear the screen.
  EXPECT_EQ(again.substr(0, 12), "\x1b[37;40m\x1b[2J");
  EXPECT_NE(again.find("\x1b[9;30HReading"), std::string::npos) << again;
  EXPECT_NE(again.find("\x1b[11;30HSorting"), std::string::npos) << again;
  const std::string taller = resize(40, 100);
  EXPECT_NE(taller.find("Reading"), std::string::npos);
  host.Finish();
  // On 40 rows there is space under the 25-row screen, so the cursor just moves to row 26. No line
  // end is needed to scroll, unlike on a terminal of exactly 25 rows.
  EXPECT_EQ(pty.Drawn(), "\x1b[0m\x1b[26;1H");
}

TEST_F(HostTest, ClosedPipeEndsOnlyTheScreenOutput) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  // With the reading end closed first, a write to the other end fails with EPIPE and raises
  // SIGPIPE, whose default action ends the process.
  close(ends[0]);
  char* argv[] = {kProgram, nullptr};
  {
    HostPlatform host(1, argv, HostOptions{.OutputFd = ends[1]});
    host.WriteText("nobody reads this");
    host.Finish();  // the dump's write fails; SIGPIPE would have ended the test
    struct sigaction now {};
    sigaction(SIGPIPE, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);  // given back after the dump
  }
  close(ends[1]);
}

}  // namespace
}  // namespace vacant
