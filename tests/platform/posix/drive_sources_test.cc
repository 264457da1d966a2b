// Drives found without a variable: from the board's folder and from DOSBox's
// configuration, each taken only where the file sought is.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/dos_view.h"
#include "posix_support.h"

namespace vacant {
namespace {

namespace fs = std::filesystem;
using namespace vacant::testing;

class DriveSourcesTest : public TempDirTest {
 protected:
  DriveSourcesTest() : TempDirTest("vacant-sources") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TempDirTest::SetUp());
    root_ = fs::canonical(dir_.Path()).string();
    fs::create_directories(root_ + "/home/.dosbox");
    home_.emplace("HOME", (root_ + "/home").c_str());
    // Two drives that both hold the board, and one that holds only the database.
    for (const char* file : {"/dosc/wc30/MAKEWILD.DAT", "/dosc/wc30/ALLFILES.DAT",
                             "/other/wc30/ALLFILES.DAT", "/data/wcdata/ALLFILES.DAT"})
      WriteFile(root_ + file, "x");
  }
  // Writes a configuration file whose [autoexec] section holds lines.
  std::string Conf(const std::string& name, const std::string& lines) {
    const std::string path = root_ + "/home/.dosbox/" + name;
    WriteFile(path, "[sdl]\nfullscreen=false\n[autoexec]\n" + lines);
    return path;
  }
  // The host folder the view walks a path from, as the drive map says it.
  static std::string RootOf(const DosView& view, char drive, const std::string& dos_path) {
    const std::optional<HostText> root = view.RootFor(drive, dos_path);
    return root ? *root : "(none)";
  }

  std::string root_;
  std::optional<ScopedEnv> home_;
  ScopedEnv named_{"VACANT_DOSBOX_CONF", nullptr};
  ScopedEnv drive_c_{"VACANT_DRIVE_C", nullptr};
  ScopedEnv drive_d_{"VACANT_DRIVE_D", nullptr};
};

// The folder of MAKEWILD.DAT ends in the database folder's names: the folder
// above them is the drive's root, in any case of the names.
TEST_F(DriveSourcesTest, TheBoardsFolderPlacesTheDatabasesDrive) {
  fs::current_path(root_ + "/dosc/wc30");
  DosView view;
  EXPECT_EQ(RootOf(view, 'C', "C:\\WC30\\ALLFILES.DAT"), "/");
  view.BoardFound("MAKEWILD.DAT", "c:\\Wc30\\ALLFILES.DAT");
  EXPECT_EQ(RootOf(view, 'C', "C:\\WC30\\ALLFILES.DAT"), root_ + "/dosc");
  EXPECT_EQ(view.Resolve("C:\\WC30\\ALLFILES.DAT").Path, root_ + "/dosc/wc30/ALLFILES.DAT");
  // Not where the file sought is not.
  EXPECT_EQ(RootOf(view, 'C', "C:\\NONE\\ALLFILES.DAT"), "/");
  EXPECT_NE(view.MapText("C:\\WC30\\ALLFILES.DAT")
                .find("C: " + root_ + "/dosc  (the board's folder " + root_ +
                      "/dosc/wc30 is C:\\WC30)\n"),
            std::string::npos)
      << view.MapText("C:\\WC30\\ALLFILES.DAT");

  // A folder that does not end in the database's names says nothing.
  DosView other;
  other.BoardFound("MAKEWILD.DAT", "C:\\WCDATA\\ALLFILES.DAT");
  EXPECT_EQ(RootOf(other, 'C', "C:\\WC30\\ALLFILES.DAT"), "/");
}

struct PrecedenceCase {
  const char* what;
  const char* variable;     // VACANT_DRIVE_C, nullptr for unset
  const char* conf_lines;   // of dosbox-0.74-3.conf
  const char* second_conf;  // of dosbox-x.conf, nullptr for none
  bool board_found;         // BoardFound with C:\WC30\ALLFILES.DAT
  const char* sought;       // the DOS path
  const char* root;         // below root_, or "/" or "(none)"
};

TEST_F(DriveSourcesTest, EachDriveComesFromTheFirstSourceThatHoldsTheFileSought) {
  const PrecedenceCase cases[] = {
      {"a variable wins, even where the file is not", "/data", "mount c ~/../dosc\n", nullptr, true,
       "C:\\WC30\\ALLFILES.DAT", "/data"},
      {"an empty variable leaves the drive unmapped", "", "mount c ~/../dosc\n", nullptr, true,
       "C:\\WC30\\ALLFILES.DAT", "(none)"},
      {"the board's folder before DOSBox", nullptr, "mount c ~/../other\n", nullptr, true,
       "C:\\WC30\\ALLFILES.DAT", "/dosc"},
      {"DOSBox where the board's folder does not hold it", nullptr, "mount c ~/../data\n", nullptr,
       true, "C:\\WCDATA\\ALLFILES.DAT", "/data"},
      {"DOSBox, not where the file is not", nullptr, "mount c ~/../other\n", nullptr, false,
       "C:\\WCDATA\\ALLFILES.DAT", "/"},
      {"two places, one holds it", nullptr, "mount c ~/../data\n", "mount c ~/../dosc\n", false,
       "C:\\WCDATA\\ALLFILES.DAT", "/data"},
      {"two places, both hold it", nullptr, "mount c ~/../other\n", "mount c ~/../dosc\n", false,
       "C:\\WC30\\ALLFILES.DAT", "/"},
      {"two places, neither holds it", nullptr, "mount c ~/../other\n", "mount c ~/../dosc\n",
       false, "C:\\WCDATA\\ALLFILES.DAT", "/"},
      {"a drive of DOSBox's alone", nullptr, "mount d ~/../data -t cdrom\n", nullptr, false,
       "D:\\WCDATA\\ALLFILES.DAT", "/data"},
      {"a relative folder is nowhere", nullptr, "mount d data\n", nullptr, false,
       "D:\\WCDATA\\ALLFILES.DAT", "(none)"},
  };
  for (const PrecedenceCase& c : cases) {
    fs::remove_all(root_ + "/home/.dosbox");
    fs::create_directories(root_ + "/home/.dosbox");
    Conf("dosbox-0.74-3.conf", c.conf_lines);
    if (c.second_conf) Conf("dosbox-x.conf", c.second_conf);
    const std::string variable = c.variable && c.variable[0] ? root_ + c.variable : "";
    ScopedEnv drive("VACANT_DRIVE_C", c.variable ? variable.c_str() : nullptr);
    fs::current_path(root_ + "/dosc/wc30");
    DosView view;
    if (c.board_found) view.BoardFound("MAKEWILD.DAT", "C:\\WC30\\ALLFILES.DAT");
    const std::string want = std::string(c.root) == "/" || std::string(c.root) == "(none)"
                                 ? std::string(c.root)
                                 : root_ + c.root;
    EXPECT_EQ(RootOf(view, c.sought[0], c.sought), want) << c.what;
  }
}

// The places that disagree are named, on standard error and in the map.
TEST_F(DriveSourcesTest, ConfigurationsThatDisagreeAreNamedWithBothPlaces) {
  const std::string first = Conf("dosbox-0.74-3.conf", "mount c ~/../other\n");
  const std::string second = Conf("dosbox-x.conf", "mount c \"~/../dosc\"\n");
  DosView view;
  const std::string words = " (DOSBox's configuration mounts C: at " + root_ + "/other in " +
                            first + " and at " + root_ + "/dosc in " + second + ")";
  EXPECT_EQ(view.DisagreementText('C'), words);
  EXPECT_NE(view.MapText("C:\\WC30\\ALLFILES.DAT").find("C: /  (the host's root)" + words + "\n"),
            std::string::npos)
      << view.MapText("C:\\WC30\\ALLFILES.DAT");
  EXPECT_EQ(view.DisagreementText('D'), "");
}

// A file that VACANT_DOSBOX_CONF names, separated as PATH is; "~" is the
// run's own home.
TEST_F(DriveSourcesTest, FilesThatTheVariableNamesAreRead) {
  WriteFile(root_ + "/board.conf", "[autoexec]\nmount d ~/../data\n");
  WriteFile(root_ + "/more.conf", "[autoexec]\nmount e /srv/cd -t cdrom\n");
  const std::string list =
      root_ + "/board.conf::" + root_ + "/missing.conf:" + root_ + "/more.conf";
  ScopedEnv named("VACANT_DOSBOX_CONF", list.c_str());
  DosView view;
  EXPECT_EQ(RootOf(view, 'D', "D:\\WCDATA\\ALLFILES.DAT"), root_ + "/data");
  EXPECT_EQ(view.MapText(""), "C: /  (the host's root)\nD: " + root_ + "/data  (mount in " + root_ +
                                  "/board.conf)\nE: /srv/cd  (mount in " + root_ +
                                  "/more.conf)\nZ: /  (the host's root)\n");
}

// The owner's home comes from the password database, whatever HOME says:
// root's cron job reads the configuration of the user who runs the board.
TEST_F(DriveSourcesTest, OwnerHomeIsThatOfTheFoldersOwner) {
  const passwd* me = getpwuid(getuid());
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(host_path::OwnerHome(root_ + "/dosc"), std::optional<HostText>(me->pw_dir));
  REQUIRE_ROOT("to give the folder another owner");
  const passwd* other = getpwuid(65534);
  ASSERT_NE(other, nullptr) << "no user 65534";
  const std::string other_home = other->pw_dir;
  ASSERT_EQ(chown((root_ + "/dosc").c_str(), 65534, 65534), 0);
  EXPECT_EQ(host_path::OwnerHome(root_ + "/dosc"), std::optional<HostText>(other_home));
}

}  // namespace
}  // namespace vacant
