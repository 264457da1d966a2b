// cmake --install into a fresh prefix: the programs, the manual page, the
// README and the licence land in their usual places, and the installed
// program runs on the installed tool's sample board.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "posix_support.h"

namespace {

namespace fs = std::filesystem;
using namespace vacant::testing;

TEST(Install, InstalledProgramRunsOnTheSampleBoard) {
  TempDir dir("vacant-install");
  ASSERT_FALSE(dir.Path().empty());
  const std::string prefix = dir.Path() + "/prefix";
  const CommandResult installed =
      RunCommand("cmake --install '" VACANT_BUILD_DIR "' --prefix '" + prefix + "' 2>&1");
  ASSERT_EQ(installed.Status, 0) << installed.Output;
  for (const char* path : {"bin/vacant", "bin/vacant-mkboard", "share/man/man1/vacant.1.gz",
                           "share/man/man1/vacant-mkboard.1.gz", "share/doc/vacant/README.md",
                           "share/doc/vacant/LICENSE", "share/doc/vacant/NEWS.md",
                           "share/doc/vacant/copyright", "share/doc/vacant/changelog.gz"})
    EXPECT_TRUE(fs::is_regular_file(prefix + "/" + path)) << path;

  const std::string drive = dir.Path() + "/dosc";
  ASSERT_EQ(
      RunProgram({prefix + "/bin/vacant-mkboard", drive}, dir.Path(), std::chrono::seconds(30))
          .Status,
      0);
  Outcome run = RunProgram({prefix + "/bin/vacant", "/AUTO"}, drive + "/wc30",
                           std::chrono::seconds(30), {"VACANT_DRIVE_C=" + drive});
  EXPECT_EQ(run.Status, 0) << run.Stdout << run.Stderr;
  EXPECT_EQ(run.Stderr, "");
  EXPECT_EQ(ReadFile(drive + "/wc30/VACANT.BAT").rfind("ECHO OFF\r\nINSCRIBE C:\\WC30\\FILES\\", 0),
            0u);
}

}  // namespace
