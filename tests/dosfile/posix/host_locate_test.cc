// Locating the data files on the host's own files: PATH as the host writes
// it, the DOS form of the directory found, and names in any case.
#include <gtest/gtest.h>

#include "dosfile/dos_file.h"
#include "driver/run_sequence.h"
#include "platform/dos_path.h"
#include "platform/fake/fake_platform.h"
#include "platform/posix/host_platform.h"
#include "posix_support.h"

namespace vacant::testing {
namespace {

class HostLocate : public TempDirTest {
 protected:
  HostLocate() : TempDirTest("vacant-locate") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TempDirTest::SetUp());
    std::filesystem::create_directories(dir_.Path() + "/wc");
    std::filesystem::create_directories(dir_.Path() + "/here");
    ASSERT_TRUE(WriteFile(dir_.Path() + "/wc/makewild.dat", std::string(256, '\0')));
    std::filesystem::current_path(dir_.Path() + "/here");
  }
  // The DOS form of a directory below the temporary one, on drive C.
  std::string Dos(const std::string& below) const {
    std::string dos = "C:" + dir_.Path() + below;
    for (char& c : dos)
      if (c == '/') c = '\\';
    return dos;
  }

  ScopedEnv no_c_map_{"VACANT_DRIVE_C", nullptr};
  ScopedEnv no_z_map_{"VACANT_DRIVE_Z", nullptr};
  HostDosFileSystem files_;
  FakePlatform host_;
};

TEST_F(HostLocate, PathEntriesAreHostDirectoriesFoundInTheirDosForm) {
  host_.UseFiles(&files_);
  host_.Environment["PATH"] = "/no/such/dir:" + dir_.Path() + "/wc";
  std::string dir_text(67, ' ');
  int16_t ECode = -1;
  LocateFile(host_, std::string("MAKEWILD.DAT") + '\0', 0, dir_text, ECode);
  EXPECT_EQ(ECode, 0);
  EXPECT_EQ(dir_text.substr(0, dir_text.find('\0')), Dos("/wc"));

  RunState s(host_);
  const std::string found = LocateDataFile(s, "MAKEWILD.DAT");
  EXPECT_EQ(found, AsciiUpper(Dos("/wc")) + "\\MAKEWILD.DAT");
  int16_t count = 0;
  CountFiles(host_, found + '\0', count);
  EXPECT_EQ(count, 1);
}

TEST_F(HostLocate, NotOnPathIsNotFoundAndLeavesTheTextAlone) {
  host_.UseFiles(&files_);
  host_.Environment["PATH"] = "/no/such/dir::" + dir_.Path();
  std::string dir_text(67, ' ');
  int16_t ECode = 0;
  LocateFile(host_, std::string("MAKEWILD.DAT") + '\0', 0, dir_text, ECode);
  EXPECT_EQ(ECode, 258);
  EXPECT_EQ(dir_text, std::string(67, ' '));
}

// A POSIX PATH often holds "::"; the entries after it are still searched.
TEST_F(HostLocate, EmptyPathEntryIsPassedOver) {
  host_.UseFiles(&files_);
  host_.Environment["PATH"] = "/no/such/dir::" + dir_.Path() + "/wc:";
  std::string dir_text(67, ' ');
  int16_t ECode = -1;
  LocateFile(host_, std::string("MAKEWILD.DAT") + '\0', 0, dir_text, ECode);
  EXPECT_EQ(ECode, 0);
  EXPECT_EQ(dir_text.substr(0, dir_text.find('\0')), Dos("/wc"));
}

}  // namespace
}  // namespace vacant::testing
