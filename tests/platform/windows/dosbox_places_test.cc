// Where the Windows host finds DOSBox's configuration, and the drives it
// places from there.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/dos_view.h"
#include "test_support.h"
#include "windows_support.h"

namespace vacant {
namespace {

namespace fs = std::filesystem;
using namespace vacant::testing;

class DosboxPlaces : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    root_ = fs::temp_directory_path() /
            ("vacant-places-" + std::to_string(random()) + std::to_string(random()));
    ASSERT_TRUE(fs::create_directories(root_ / "local" / "DOSBox"));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path root_;
  ScopedVariable drive_c_{L"VACANT_DRIVE_C", nullptr};
  ScopedVariable drive_q_{L"VACANT_DRIVE_Q", nullptr};
  ScopedVariable named_{L"VACANT_DOSBOX_CONF", nullptr};
};

// LOCALAPPDATA's DOSBox folder; on Windows XP, which has no LOCALAPPDATA,
// the profile's Local Settings\Application Data.
TEST_F(DosboxPlaces, ConfigurationFolderIsLocalApplicationData) {
  {
    ScopedVariable local(L"LOCALAPPDATA", L"C:\\Users\\bbs\\AppData\\Local");
    EXPECT_EQ(host_path::DosboxConfFolders(L"C:\\Users\\bbs"),
              std::vector<std::wstring>{L"C:\\Users\\bbs\\AppData\\Local\\DOSBox"});
  }
  ScopedVariable none(L"LOCALAPPDATA", nullptr);
  EXPECT_EQ(host_path::DosboxConfFolders(L"C:\\Documents and Settings\\bbs"),
            std::vector<std::wstring>{
                L"C:\\Documents and Settings\\bbs\\Local Settings\\Application Data\\DOSBox"});
}

// Only files whose names end in ".conf", in the order of their names.
TEST_F(DosboxPlaces, ConfFilesAreTheConfFilesOfTheFolder) {
  const fs::path folder = root_ / "local" / "DOSBox";
  for (const char* name : {"b.conf", "A.CONF", "c.confx", "d.txt"})
    ASSERT_TRUE(WriteFile(folder / name, "[autoexec]\n"));
  fs::create_directory(folder / "e.conf");
  EXPECT_EQ(
      host_path::ConfFiles(folder.wstring()),
      (std::vector<std::wstring>{(folder / "A.CONF").wstring(), (folder / "b.conf").wstring()}));
}

// A mount in LOCALAPPDATA's configuration places its drive where the file
// sought is; a relative folder places nothing.
TEST_F(DosboxPlaces, MountsOfTheConfigurationPlaceTheirDrives) {
  ASSERT_TRUE(WriteFile(root_ / "dosc" / "WCDATA" / "ALLFILES.DAT", "x"));
  ASSERT_TRUE(WriteFile(
      root_ / "local" / "DOSBox" / "dosbox-0.74-3.conf",
      "[autoexec]\r\nmount c \"" + (root_ / "dosc").string() + "\"\r\nmount q relative\r\n"));
  ScopedVariable local(L"LOCALAPPDATA", (root_ / "local").wstring().c_str());
  const DosView view;
  const std::optional<HostText> root = view.RootFor('C', "C:\\WCDATA\\ALLFILES.DAT");
  ASSERT_TRUE(root);
  EXPECT_EQ(*root, (root_ / "dosc").wstring());
  EXPECT_EQ(view.Resolve("C:\\WCDATA\\ALLFILES.DAT").Error, 0u);
  EXPECT_NE(view.MapText("C:\\WCDATA\\ALLFILES.DAT").find("(mount in "), std::string::npos);
  EXPECT_FALSE(view.RootFor('Q', "Q:\\X"));
}

}  // namespace
}  // namespace vacant
