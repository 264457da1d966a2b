// The Windows host on its own files and handles: sharing, bytes as they are,
// the Win32 error table, the attribute filter, the drive map, the colour
// choice and the final screen on a pipe.
#include "platform/windows/host_platform.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "platform/windows/host_errors.h"
#include "platform/windows/host_text.h"
#include "test_support.h"
#include "windows_support.h"

namespace vacant {
namespace {

namespace fs = std::filesystem;
using namespace vacant::testing;

// A fresh directory mapped to drive D: and made the current directory; the
// file system is made after the map is set.
class WindowsHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    root_ = fs::temp_directory_path() /
            ("vacant-win-" + std::to_string(random()) + std::to_string(random()));
    ASSERT_TRUE(fs::create_directories(root_));
    old_cwd_ = fs::current_path();
    fs::current_path(root_);
    drive_d_.emplace(L"VACANT_DRIVE_D", root_.wstring().c_str());
    files_.emplace();
  }
  void TearDown() override {
    files_.reset();
    fs::current_path(old_cwd_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  void Write(const std::string& relative, const std::string& bytes) {
    ASSERT_TRUE(WriteFile(root_ / relative, bytes));
  }
  // Opens a file of the directory the way another program would.
  HANDLE Hold(const std::string& relative, DWORD access, DWORD sharing) {
    return CreateFileW((root_ / relative).wstring().c_str(), access, sharing, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  fs::path root_;
  fs::path old_cwd_;
  ScopedVariable drive_c_{L"VACANT_DRIVE_C", nullptr};
  std::optional<ScopedVariable> drive_d_;
  std::optional<HostDosFileSystem> files_;
};

TEST_F(WindowsHostTest, AFileHeldOpenForWritingIsStillReadUnlessItsHolderSharesNothing) {
  Write("ALLFILES.DAT", "record bytes");
  struct Case {
    const char* name;
    DWORD sharing;  // of the other program's write handle
    uint8_t mode;   // our open mode
    int result;
  };
  const Case cases[] = {
      {"read and write shared, deny none", FILE_SHARE_READ | FILE_SHARE_WRITE, 0x40, 0},
      {"read shared only: our read access fits", FILE_SHARE_READ, 0x40, 0},
      {"no sharing", 0, 0x40, 256 + 32},
      {"compatibility mode beside a writer", FILE_SHARE_READ | FILE_SHARE_WRITE, 0x00, 256 + 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE writer = Hold("ALLFILES.DAT", GENERIC_READ | GENERIC_WRITE, c.sharing);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    int handle = 0;
    EXPECT_EQ(files_->OpenWithMode("D:\\allfiles.dat", c.mode, handle), c.result);
    if (c.result == 0) {
      uint8_t buffer[32] = {};
      uint32_t got = 0;
      EXPECT_EQ(files_->ReadAt(handle, 7, buffer, sizeof buffer, got), 0);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "bytes");
      files_->CloseHandle(handle);
    }
    CloseHandle(writer);
  }
}

TEST_F(WindowsHostTest, BytesGoInAndOutAsTheyAre) {
  // A text-mode read would stop at 0x1A and drop the CRs.
  const std::string data("A\r\nB\x1A\r\r\n\0\xFF", 10);
  Write("DATA.DAT", data);
  int handle = 0;
  ASSERT_EQ(files_->OpenRead("DATA.DAT", handle), 0);
  int64_t size = 0;
  EXPECT_EQ(files_->FileSize(handle, size), 0);
  EXPECT_EQ(size, 10);
  uint8_t buffer[64] = {};
  uint32_t got = 0;
  EXPECT_EQ(files_->ReadAt(handle, -1, buffer, 4, got), 0);
  EXPECT_EQ(files_->ReadAt(handle, -1, buffer + 4, 60, got), 0);
  EXPECT_EQ(got, 6u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 10), data);
  EXPECT_EQ(files_->ReadAt(handle, 100, buffer, 60, got), 0);  // past the end: nothing, no error
  EXPECT_EQ(got, 0u);
  files_->CloseHandle(handle);

  // A text-mode write would make CR CR LF; an existing file of another case is replaced.
  Write("vacant.rpt", std::string(5000, 'x'));
  files_->CreateText("VACANT.RPT");
  files_->WriteText("LINE\r\n");
  files_->WriteText(std::string("\x1A\xB0\n\r", 4));
  files_->CloseText();
  EXPECT_EQ(ReadFile(root_ / "vacant.rpt"), std::string("LINE\r\n\x1A\xB0\n\r", 10));
}

// Bytes of an open file as ReadAt gives them: "" when the read came back empty.
std::string ReadBytes(HostDosFileSystem& files, int handle, int64_t position, uint32_t count) {
  std::string buffer(count, '\0');
  uint32_t got = 99;
  EXPECT_EQ(files.ReadAt(handle, position, reinterpret_cast<uint8_t*>(buffer.data()), count, got),
            0);
  buffer.resize(got);
  return buffer;
}

// The data files are read through windows, not a ReadFile per record: bytes
// rewritten in place by another program are seen only when a read next
// falls outside the window that holds them, and the end of the file at once.
TEST_F(WindowsHostTest, DataFilesAreReadThroughTheirWindows) {
  std::string bytes(HostDosFileSystem::kHostWindowBytes * 2 + 100, ' ');
  for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>('a' + k % 23);
  Write("ALLFILES.DAT", bytes);
  int handle = 0;
  ASSERT_EQ(files_->OpenRead("ALLFILES.DAT", handle), 0);
  EXPECT_EQ(ReadBytes(*files_, handle, 0, 400), bytes.substr(0, 400));
  std::string rewritten = bytes;
  rewritten.replace(400, 400, std::string(400, 'R'));
  Write("ALLFILES.DAT", rewritten);
  EXPECT_EQ(ReadBytes(*files_, handle, 400, 400), bytes.substr(400, 400));
  const uint32_t window = HostDosFileSystem::kHostWindowBytes;
  for (const auto& [position, count] : {std::pair<int64_t, uint32_t>{window - 200, 400},
                                        {window + 1, window + 50},
                                        {2 * window - 10, 400},
                                        {2 * window + 90, 400},
                                        {400, 400}}) {
    SCOPED_TRACE(::testing::Message() << position << " " << count);
    EXPECT_EQ(ReadBytes(*files_, handle, position, count),
              rewritten.substr(static_cast<size_t>(position), count));
  }
  EXPECT_EQ(files_->CloseHandle(handle), 0);
}

TEST_F(WindowsHostTest, PathsKeepTheirDriveAndNeverClimbAboveItsRoot) {
  Write("WC\\MAKEWILD.DAT", "m");
  fs::create_directories(root_ / "here");
  fs::current_path(root_ / "here");
  HostDosFileSystem files;
  int drive = 0;
  std::string directory;
  EXPECT_EQ(files.CurrentDirectory(drive, directory), 0);
  EXPECT_EQ(drive, 4);  // D:, the longest root that holds the current directory
  EXPECT_EQ(directory, "here");
  const std::pair<const char*, int> cases[] = {
      {"D:\\WC\\MAKEWILD.DAT", 0},
      {"d:/wc/makewild.dat", 0},
      {"..\\WC\\MAKEWILD.DAT", 0},
      {"\\..\\..\\..\\WC\\MAKEWILD.DAT", 0},  // ".." stops at D:'s root
      {"D:\\WC\\..\\..\\WC\\MAKEWILD.DAT", 0},
      {"D:\\WC\\NONE.DAT", 258},
      {"D:\\NONE\\MAKEWILD.DAT", 259},
      {"D:\\WC", 261},  // a directory
  };
  for (const auto& [path, result] : cases) {
    int handle = 0;
    const int got = files.OpenRead(path, handle);
    if (got == 0) files.CloseHandle(handle);
    EXPECT_EQ(got, result) << path;
  }
}

TEST_F(WindowsHostTest, DriveMapOverridesUnmapsAndAbsentDrivesHoldNothing) {
  Write("B\\FILE.DAT", "b");
  ScopedVariable q(L"VACANT_DRIVE_Q", (root_ / "B").wstring().c_str());
  ScopedVariable c(L"VACANT_DRIVE_C", L"");
  HostDosFileSystem files;
  int count = 0;
  EXPECT_EQ(files.CountMatches("Q:\\FILE.DAT", 0, count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(files.CountMatches("C:\\WINDOWS\\*.*", attribute::kAllButLabel, count), 259);
  EXPECT_EQ(count, 0);
  // A letter no variable names and the system has no root for.
  char absent = 0;
  for (char letter = 'Y'; letter >= 'E' && absent == 0; --letter) {
    const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', 0};
    if (letter != 'Q' && GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) absent = letter;
  }
  ASSERT_NE(absent, 0);
  EXPECT_EQ(files.CountMatches(std::string(1, absent) + ":\\FILE.DAT", 0, count), 259);
  int handle = 0;
  EXPECT_EQ(files.OpenRead(std::string(1, absent) + ":\\FILE.DAT", handle), 259);
}

// When no drive holds the current directory, the current drive is C:, and
// "C:NAME" starts where we are, as a relative path on the current drive does.
TEST_F(WindowsHostTest, WithNoDriveHoldingTheCurrentFolderCIsTheCurrentDrive) {
  Write("here\\HERE.DAT", "h");
  Write("c\\ROOT.DAT", "r");
  fs::current_path(root_ / "here");
  std::vector<std::unique_ptr<ScopedVariable>> unmapped;
  for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
    const std::wstring name = std::wstring(L"VACANT_DRIVE_") + letter;
    const std::wstring value = letter == L'C' ? (root_ / "c").wstring() : std::wstring();
    unmapped.push_back(std::make_unique<ScopedVariable>(name.c_str(), value.c_str()));
  }
  HostDosFileSystem files;
  int drive = 0;
  std::string directory;
  EXPECT_EQ(files.CurrentDirectory(drive, directory), 256 + 15);
  EXPECT_EQ(drive, 3);
  const std::pair<const char*, int> cases[] = {
      {"HERE.DAT", 0},
      {"C:HERE.DAT", 0},
      {"C:\\ROOT.DAT", 0},
      {"C:ROOT.DAT", 258},
  };
  for (const auto& [path, result] : cases) {
    int handle = 0;
    const int got = files.OpenRead(path, handle);
    if (got == 0) files.CloseHandle(handle);
    EXPECT_EQ(got, result) << path;
  }
}

TEST_F(WindowsHostTest, AttributeFilterCountsDirectoriesAndHiddenFilesOnlyWhenAsked) {
  Write("MAKEWILD.DAT", "m");
  Write("HIDDEN.DAT", "h");
  Write("MAKEWILD.DATA", "not a match");
  SetFileAttributesW((root_ / "HIDDEN.DAT").wstring().c_str(), FILE_ATTRIBUTE_HIDDEN);
  fs::create_directories(root_ / "AREA.DAT");
  const std::tuple<const char*, uint8_t, int> cases[] = {
      {"*.DAT", attribute::kNormal, 1},        {"*.DAT", attribute::kHidden, 2},
      {"*.DAT", attribute::kDirectory, 2},     {"*.DAT", attribute::kAllButLabel, 3},
      {"MAKEWILD.DAT", attribute::kNormal, 1}, {"makewild.dat", attribute::kNormal, 1},
      {"AREA.DAT", attribute::kNormal, 0},     {"AREA.DAT", attribute::kAllButLabel, 1},
      {"HIDDEN.DAT", attribute::kNormal, 0},   {"?IDDEN.*", attribute::kAllButLabel, 1},
  };
  for (const auto& [pattern, attributes, want] : cases) {
    int count = -1;
    const int result = files_->CountMatches(pattern, attributes, count);
    EXPECT_EQ(count, want) << pattern << " " << int(attributes);
    EXPECT_EQ(result, want > 0 ? 0 : 258) << pattern << " " << int(attributes);
  }
}

TEST_F(WindowsHostTest, TextFileFailuresHaveTheirNumbers) {
  fs::create_directories(root_ / "VACANT.RPT");
  Write("VACANT.BAT", "old");
  Write("READONLY.RPT", "old");
  SetFileAttributesW((root_ / "READONLY.RPT").wstring().c_str(), FILE_ATTRIBUTE_READONLY);
  HANDLE holder = Hold("VACANT.BAT", GENERIC_READ, 0);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // Each fails at the creation, before a byte is written, not at the end.
  const std::pair<const char*, int> cases[] = {
      {"VACANT.RPT", failure::kPathOrFileAccess},  // a directory in the way
      {"VACANT.BAT", failure::kPermissionDenied},  // held open, sharing nothing
      {"READONLY.RPT", failure::kPermissionDenied},
      {"NONE\\VACANT.RPT", failure::kPathNotFound},
  };
  for (const auto& [name, number] : cases) {
    try {
      files_->CreateText(name);
      ADD_FAILURE() << name << " was created";
    } catch (const RuntimeFailure& failure) {
      EXPECT_EQ(failure.Number, number) << name << ": " << failure.Detail;
      // Held open by another program: what to do, not the system's words.
      if (std::string(name) == "VACANT.BAT") {
        EXPECT_EQ(failure.Detail,
                  "another program has VACANT.BAT open; close it and run again; VACANT.BAT is as "
                  "it was before the run");
      }
    }
  }
  CloseHandle(holder);
  EXPECT_EQ(ReadFile(root_ / "VACANT.BAT"), "old");
  SetFileAttributesW((root_ / "READONLY.RPT").wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
}

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(dir))
    out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(WindowsHostTest, OutputReplacesTheOldFileOnlyWhenComplete) {
  Write("VACANT.RPT", "old");
  // Discarded: the old file as it was, no temporary beside it.
  files_->CreateText("VACANT.RPT");
  files_->WriteText(std::string(HostDosFileSystem::kTextBufferBytes + 10, 'x'));
  EXPECT_EQ(ReadFile(root_ / "VACANT.RPT"), "old");
  EXPECT_EQ(Entries(root_).size(), 2u);  // the temporary while it is written
  files_->DiscardText();
  EXPECT_EQ(ReadFile(root_ / "VACANT.RPT"), "old");
  EXPECT_EQ(Entries(root_), std::vector<std::string>{"VACANT.RPT"});
  files_->CloseText();  // nothing open: nothing to do

  // Closed: the new bytes in the old file's place; the same when no old
  // file was there, and when the run ends with the channel still open.
  files_->CreateText("VACANT.RPT");
  files_->WriteText("new\r\n");
  files_->CloseText();
  EXPECT_EQ(ReadFile(root_ / "VACANT.RPT"), "new\r\n");
  files_->CreateText("VACANT.BAT");
  files_->WriteText("@ECHO OFF\r\n");
  files_->CloseText();
  files_->CreateText("VACANT.BAT");
  files_->WriteText("cut short");
  files_.reset();
  EXPECT_EQ(ReadFile(root_ / "VACANT.BAT"), "@ECHO OFF\r\n");
  EXPECT_EQ(Entries(root_), (std::vector<std::string>{"VACANT.BAT", "VACANT.RPT"}));
}

// A file the run has read is never the output, whatever name leads to it;
// a stale temporary of a process that is gone is removed, a live one kept.
TEST_F(WindowsHostTest, OutputIsNeverADataFileAndStaleTemporariesGo) {
  Write("ALLFILES.DAT", "data");
  ASSERT_TRUE(CreateHardLinkW((root_ / "VACANT.RPT").wstring().c_str(),
                              (root_ / "ALLFILES.DAT").wstring().c_str(), nullptr));
  int handle = 0;
  ASSERT_EQ(files_->OpenRead("ALLFILES.DAT", handle), 0);
  try {
    files_->CreateText("VACANT.RPT");
    ADD_FAILURE() << "the data file was made the output";
  } catch (const RuntimeFailure& failure) {
    EXPECT_EQ(failure.Number, failure::kPermissionDenied);
    EXPECT_NE(failure.Detail.find("it is the data file "), std::string::npos) << failure.Detail;
    EXPECT_NE(failure.Detail.find("ALLFILES.DAT, which is never written"), std::string::npos)
        << failure.Detail;
  }
  EXPECT_EQ(files_->CloseHandle(handle), 0);
  EXPECT_EQ(ReadFile(root_ / "ALLFILES.DAT"), "data");
  // A data file the run found but never opened is no output either.
  Write("FILEAREA.DAT", "areas");
  ASSERT_TRUE(DeleteFileW((root_ / "VACANT.RPT").wstring().c_str()));
  ASSERT_TRUE(CreateHardLinkW((root_ / "VACANT.RPT").wstring().c_str(),
                              (root_ / "FILEAREA.DAT").wstring().c_str(), nullptr));
  files_->NoteDataFile("FILEAREA.DAT");
  try {
    files_->CreateText("VACANT.RPT");
    ADD_FAILURE() << "the data file was made the output";
  } catch (const RuntimeFailure& failure) {
    EXPECT_NE(failure.Detail.find("FILEAREA.DAT, which is never written; VACANT.RPT is as it was "
                                  "before the run"),
              std::string::npos)
        << failure.Detail;
  }
  EXPECT_EQ(ReadFile(root_ / "FILEAREA.DAT"), "areas");
  ASSERT_TRUE(DeleteFileW((root_ / "FILEAREA.DAT").wstring().c_str()));

  // A temporary is removed when it is an hour old and no run holds its
  // lock: a locked one (its run alive, here held by this test) and a recent
  // one stay.
  const std::string stale = ".VACANT.BAT.4294967295-0.tmp";
  const std::string live = ".VACANT.BAT.1-00000000000000aa.tmp";
  const std::string recent = ".VACANT.BAT.1-00000000000000bb.tmp";
  for (const std::string& name : {stale, live, recent}) Write(name, "partial");
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER ticks{};
  ticks.LowPart = now.dwLowDateTime;
  ticks.HighPart = now.dwHighDateTime;
  ticks.QuadPart -= 2ull * 3600 * 10000000;  // two hours
  const FILETIME old_time{ticks.LowPart, ticks.HighPart};
  HANDLE held = INVALID_HANDLE_VALUE;
  for (const std::string& name : {stale, live}) {
    HANDLE file = CreateFileW((root_ / name).wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &old_time));
    if (name == live) {
      OVERLAPPED at{};
      ASSERT_TRUE(
          LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
      held = file;
    } else {
      ::CloseHandle(file);
    }
  }
  files_->CreateText("VACANT.BAT");
  files_->WriteText("new\r\n");
  files_->CloseText();
  ::CloseHandle(held);
  std::vector<std::string> expected{live, recent, "ALLFILES.DAT", "VACANT.BAT", "VACANT.RPT"};
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> left = Entries(root_);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, expected);
}

TEST_F(WindowsHostTest, HostTermsNameTheFolderTriedAndTheSettingThatFindsIt) {
  Write("WC\\MAKEWILD.DAT", "m");
  fs::create_directories(root_ / "here");
  fs::current_path(root_ / "here");
  ScopedVariable e(L"VACANT_DRIVE_E", L"");
  ScopedVariable f(L"VACANT_DRIVE_F", (root_ / "here").wstring().c_str());
  HostDosFileSystem files;
  const std::string root = root_.string();
  struct Case {
    const char* path;
    std::string part;  // found in the text
  };
  const Case cases[] = {
      {"D:\\WC\\MAKEWILD.DAT", "(" + root + "\\WC\\MAKEWILD.DAT on Windows)"},
      {"E:\\WC\\MAKEWILD.DAT",
       "drive E: is not mapped to a folder (VACANT_DRIVE_E is empty); "
       "set \"VACANT_DRIVE_E=" +
           root + "\""},
      // cmd's own quoting: pasted as it stands, a folder with blanks works.
      {"F:\\WC\\MAKEWILD.DAT", " at " + root + "\\here\\WC\\MAKEWILD.DAT (F: is " + root +
                                   "\\here); set \"VACANT_DRIVE_F=" + root + "\""},
      {"F:\\NONE.DAT", "; set "},  // no ancestor holds it
  };
  for (const Case& c : cases) {
    const std::string text = files.HostTerms(c.path);
    EXPECT_EQ(text.rfind(c.path, 0), 0u) << text;
    if (std::string(c.path) == "F:\\NONE.DAT") {
      EXPECT_EQ(text.find(c.part), std::string::npos) << text;
    } else {
      EXPECT_NE(text.find(c.part), std::string::npos) << text;
    }
  }
  EXPECT_EQ(files.ResultText(258).rfind("file not found", 0), 0u);
  // The host path is named once: a path on the system's own drive is itself.
  const std::string own = fs::current_path().string();
  EXPECT_EQ(files.HostTerms(own), own);
  // A directory in place of a file is said so, not as access denied.
  EXPECT_EQ(files.ResultTextAt(261, "D:\\WC"), "Is a directory");
  EXPECT_NE(files.ResultTextAt(261, "D:\\WC\\MAKEWILD.DAT").find("access denied"),
            std::string::npos);
  EXPECT_NE(files.ResultText(2).find("drive not ready ("), std::string::npos);
  // The system's words only where they say more: never "sharing violation
  // (Sharing violation)".
  const std::string sharing = files.ResultText(256 + 32);
  EXPECT_EQ(sharing.rfind("sharing violation", 0), 0u) << sharing;
  EXPECT_EQ(sharing.find("(Sharing violation)"), std::string::npos) << sharing;
  EXPECT_EQ(files.ResultText(287), "general failure");
  EXPECT_EQ(files.ResultText(256 + 19), "DOS error 19 (" + Win32Text(ERROR_WRITE_PROTECT) + ")");
  EXPECT_EQ(files.ResultText(5), "DOS result 5");
}

// A relative path starts from the system's own names of the current folder,
// even those that code page 437 cannot write.
TEST_F(WindowsHostTest, RelativePathsStartFromTheCurrentFolderAsTheSystemNamesIt) {
  const fs::path folder = root_ / L"board\u03c9";  // omega: not in code page 437
  ASSERT_TRUE(WriteFile(folder / "MAKEWILD.DAT", "m"));
  fs::current_path(folder);
  int handle = 0;
  ASSERT_EQ(files_->OpenRead("MAKEWILD.DAT", handle), 0);
  files_->CloseHandle(handle);
  int count = 0;
  EXPECT_EQ(files_->CountMatches("MAKEWILD.DAT", attribute::kNormal, count), 0);
  EXPECT_EQ(count, 1);
}

TEST_F(WindowsHostTest, PathEntriesComeInDosFormOnTheDriveThatHoldsThem) {
  Write("WC\\MAKEWILD.DAT", "m");
  char absent = 0;
  for (char letter = 'Y'; letter >= 'E' && absent == 0; --letter) {
    const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', 0};
    if (GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) absent = letter;
  }
  ASSERT_NE(absent, 0);
  const std::pair<std::string, std::string> cases[] = {
      {(root_ / "WC").string(), "D:\\WC"},  // the longest root that holds it
      {"WC", "D:\\WC"},                     // from the current directory
      {root_.string(), "D:\\"},
      {std::string(1, absent) + ":\\WC", ""},  // no drive holds it: passed over
      // cmd takes an entry in double quotes without them.
      {"\"" + (root_ / "WC").string() + "\"", "D:\\WC"},
      {"\"\"", ""},
      {"", ""},
      // The system's own form for long paths names the same folder.
      {"\\\\?\\" + (root_ / "WC").string(), "D:\\WC"},
      // An entry far over DOS's 66 characters is still an entry.
      {(root_ / std::string(80, 'L')).string(), "D:\\" + std::string(80, 'L')},
      {"\\\\srv\\bbs", ""},  // on no drive
  };
  for (const auto& [entry, dos] : cases) EXPECT_EQ(files_->PathEntryToDos(entry), dos) << entry;
  const std::string passed_over = files_->PassedOverEntries();
  EXPECT_EQ(passed_over, "; the PATH entries " + std::string(1, absent) +
                             ":\\WC and \\\\srv\\bbs are on no drive (no VACANT_DRIVE_<letter> "
                             "names a folder that holds them)");
  EXPECT_EQ(files_->DirectoryRoom(), 32768u);  // the system's longest path
  // The DOS form leads to that entry's folder.
  int handle = 0;
  ASSERT_EQ(files_->OpenRead("D:\\WC\\MAKEWILD.DAT", handle), 0);
  files_->CloseHandle(handle);
}

TEST(WindowsErrors, Win32ErrorsMapOntoECodesAndFailureNumbers) {
  struct Case {
    uint32_t error;
    bool on_directory;
    int ecode;
    int failure;
  };
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, false, 258, failure::kPathOrFileAccess},
      {ERROR_PATH_NOT_FOUND, false, 259, failure::kPathNotFound},
      {ERROR_TOO_MANY_OPEN_FILES, false, 260, failure::kPathOrFileAccess},
      {ERROR_ACCESS_DENIED, false, 261, failure::kPermissionDenied},
      {ERROR_ACCESS_DENIED, true, 261, failure::kPathOrFileAccess},
      {ERROR_INVALID_HANDLE, false, 262, failure::kPathOrFileAccess},
      {ERROR_NOT_READY, false, 2, failure::kDriveNotReady},
      {ERROR_CRC, false, 11, failure::kDiskMediaError},
      {ERROR_SECTOR_NOT_FOUND, false, 11, failure::kDiskMediaError},
      {ERROR_READ_FAULT, false, 11, failure::kDiskMediaError},
      {ERROR_SHARING_VIOLATION, false, 288, failure::kPermissionDenied},
      {ERROR_LOCK_VIOLATION, false, 289, failure::kPermissionDenied},
      {ERROR_HANDLE_DISK_FULL, false, 295, failure::kDiskFull},
      {ERROR_DISK_FULL, false, 287, failure::kDiskFull},
      {ERROR_CANT_RESOLVE_FILENAME, false, 259, failure::kPathOrFileAccess},
      {ERROR_NETWORK_BUSY, false, 256 + 54, failure::kPathOrFileAccess},
      {88, false, 256 + 88, failure::kPathOrFileAccess},
      {89, false, 287, failure::kPathOrFileAccess},
      {ERROR_INVALID_NAME, false, 259, failure::kPathOrFileAccess},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ECodeForWin32(c.error), c.ecode) << c.error;
    EXPECT_EQ(FailureForWin32(c.error, c.on_directory), c.failure) << c.error;
  }
}

// A platform whose output is one end of a pipe, read back after Finish.
class PipePlatform {
 public:
  explicit PipePlatform(const char* argument = nullptr) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, FALSE};
    CreatePipe(&read_, &write_, &inherit, 1 << 16);
    CreatePipe(&error_read_, &error_write_, &inherit, 1 << 16);
    char program[] = "vacant";
    char* argv[] = {program, const_cast<char*>(argument), nullptr};
    const std::wstring line = L"VACANT " + (argument ? Utf8ToWide(argument) : std::wstring());
    host_.emplace(argument ? 2 : 1, argv,
                  HostOptions{.Input = GetStdHandle(STD_INPUT_HANDLE),
                              .Output = write_,
                              .Error = error_write_,
                              .CommandLine = line.c_str()});
  }
  ~PipePlatform() {
    host_.reset();
    for (HANDLE h : {read_, write_, error_read_, error_write_}) CloseHandle(h);
  }
  HostPlatform& Host() { return *host_; }
  // Finishes the platform and returns what it wrote on output and error.
  std::pair<std::string, std::string> Finish() {
    host_->Finish();
    return {Drain(read_), Drain(error_read_)};
  }

 private:
  static std::string Drain(HANDLE pipe) {
    std::string out;
    DWORD waiting = 0;
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0) {
      char buffer[4096];
      DWORD got = 0;
      if (!::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
      out.append(buffer, got);
    }
    return out;
  }
  HANDLE read_ = nullptr, write_ = nullptr, error_read_ = nullptr, error_write_ = nullptr;
  std::optional<HostPlatform> host_;
};

// The code page a console tool writes a file or pipe in.
UINT OutputCodePage() { return GetConsoleOutputCP() != 0 ? GetConsoleOutputCP() : GetOEMCP(); }

// Redirected, the screen and the error line are what "type" shows: the
// console's code page with CR LF, the screen's code page 437 glyphs and a
// folder's name in one encoding.
TEST(WindowsPlatform, ScreenAndErrorLineOnAPipeAreInTheConsolesCodePageWithCrLf) {
  PipePlatform pipe("/path");
  HostPlatform& host = pipe.Host();
  EXPECT_FALSE(host.DrawsLive());
  EXPECT_FALSE(host.PollKey());
  EXPECT_EQ(host.CommandLineText(), "/path");
  host.SetColours(14, 1);
  host.ClearScreen();
  host.MoveCursor(3, 5);
  host.WriteText("\xC9\xCD\xBB caf\x82");
  const std::string expected = host.Display().RenderUtf8();
  host.Finish();
  HostDosFileSystem files;
  // A DOS path with a code page 437 byte, named in a message beside the
  // system's names.
  host.WriteErrorLine("vacant: " + files.HostTerms("Q:\\D\x8E\\FILE.DAT"));
  const auto [output, error] = pipe.Finish();
  EXPECT_EQ(output, WideToCodePage(Utf8ToWide(expected), OutputCodePage()));
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 25);
  EXPECT_EQ(std::count(output.begin(), output.end(), '\r'), 25);
  const std::string start = WideToCodePage(L"vacant: Q:\\D\u00c4\\FILE.DAT", OutputCodePage());
  EXPECT_EQ(error.substr(0, start.size()), start);
  EXPECT_EQ(error.substr(error.size() - 2), "\r\n");
  if (OutputCodePage() == 437) {
    EXPECT_NE(output.find("\xC9\xCD\xBB caf\x82"), std::string::npos);
    EXPECT_EQ(error.rfind("vacant: Q:\\D\x8E\\FILE.DAT", 0), 0u) << error;
  }
}

TEST(WindowsPlatform, NoColorChoosesTheMonochromeScheme) {
  for (const wchar_t* value : {static_cast<const wchar_t*>(nullptr), L"", L"1"}) {
    ScopedVariable no_color(L"NO_COLOR", value);
    PipePlatform pipe;
    EXPECT_EQ(pipe.Host().ProbeDisplay().DisplayFlags, value ? 0 : 0x81)
        << (value ? "set" : "unset");
    EXPECT_EQ(pipe.Host().DosVersion() >= 300, true);
  }
}

TEST(WindowsPlatform, WithoutAConsoleNobodyReadsTheScreen) {
  PipePlatform pipe;
  EXPECT_FALSE(pipe.Host().ScreenHasReader());
  // No tone and no pause for nobody.
  const auto start = GetTickCount();
  pipe.Host().PlayTone(800, 18);
  EXPECT_LT(GetTickCount() - start, 500u);
}

TEST(WindowsPlatform, InformationTakesThePlaceOfTheScreenAndTheErrorLineFollowsIt) {
  {
    PipePlatform pipe("--help");
    pipe.Host().WriteInformation("Usage: vacant\n");
    const auto [output, error] = pipe.Finish();
    EXPECT_EQ(output, "Usage: vacant\r\n");
    EXPECT_EQ(error, "");
  }
  PipePlatform pipe;
  pipe.Host().WriteText("screen");
  pipe.Host().Finish();
  pipe.Host().WriteErrorLine("vacant: what went wrong");
  const auto [output, error] = pipe.Finish();
  EXPECT_EQ(SplitLines(output).size(), 25u);
  EXPECT_EQ(output.substr(output.size() - 2), "\r\n");
  EXPECT_EQ(error, "vacant: what went wrong\r\n");
}

TEST(WindowsPlatform, UntrappedFailureIsOneLineOnStandardError) {
  PipePlatform pipe;
  pipe.Host().ReportUntrappedFailure(RuntimeFailure{7, "Unable to use Setmem"});
  const auto [output, error] = pipe.Finish();
  EXPECT_EQ(error, "vacant: Unable to use Setmem (failure 7)\r\n");
}

}  // namespace
}  // namespace vacant
