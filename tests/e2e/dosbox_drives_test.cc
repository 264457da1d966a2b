// A board kept for DOSBox runs the first time as a sysop types it, without
// VACANT_DRIVE_*: from its own folder, or from cron, whose environment holds
// little more than PATH=/usr/bin:/bin. vacant --drives shows where each
// drive came from.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "posix_support.h"

namespace {

namespace fs = std::filesystem;
using namespace vacant::testing;

constexpr auto kRunLimit = std::chrono::seconds(30);

// The sample's VACANT.BAT without its heading's date.
std::string SampleBatch() {
  return ReadFile(std::string(VACANT_SOURCE_DIR) + "/tests/e2e/expected/VACANT.BAT");
}

// A crontab line's command, run as cron runs it.
CommandResult AsCron(const std::string& command, const std::string& environment = "") {
  return RunCommand("env -i PATH=/usr/bin:/bin " + environment + " sh -c '" + command +
                    "' 2>&1; echo \"status $?\"");
}

class DosboxDrives : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.Path().empty());
    top_ = fs::canonical(dir_.Path()).string();
    home_ = top_ + "/home/bbs";
    drive_ = home_ + "/dosc";
    board_ = drive_ + "/wc30";
    fs::create_directories(home_);
    ASSERT_EQ(RunProgram({VACANT_MKBOARD, drive_}, top_, kRunLimit).Status, 0);
  }
  void WriteConf(const std::string& name, const std::string& autoexec) {
    ASSERT_TRUE(WriteFile(home_ + "/.dosbox/" + name,
                          "[sdl]\nfullscreen=false\n\n[autoexec]\n# Lines in this section will "
                          "be run at startup.\n" +
                              autoexec));
  }
  // The DOSBox configuration alone says where C: is: the database is not
  // under the board's folder.
  void OnlyDosboxKnows() {
    ASSERT_TRUE(SplitBoard(drive_));
    WriteConf("dosbox-0.74-3.conf", "mount c ~/dosc\nmount d \"/srv/bbs uploads\" -t dir\nc:\n");
  }
  Outcome Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::vector<std::string> all = {VACANT_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<std::string> environment = {"HOME=" + home_};
    environment.insert(environment.end(), env.begin(), env.end());
    return RunProgram(all, board_, kRunLimit, environment);
  }

  TempDir dir_{"vacant-dosbox-drives"};
  std::string top_, home_, drive_, board_;
};

// Neither a variable nor DOSBox's configuration: the board's folder ends in
// C:\WC30, so the folder above it is C:.
TEST_F(DosboxDrives, BoardFolderAloneFindsTheBoardFromItsFolderAndFromCron) {
  const Outcome here = Run({"/AUTO"});
  EXPECT_EQ(here.Status, 0) << here.Stderr;
  EXPECT_EQ(here.Stderr, "");
  EXPECT_EQ(ReadFile(board_ + "/VACANT.BAT"), SampleBatch());
  fs::remove(board_ + "/VACANT.BAT");

  const CommandResult cron = AsCron("cd " + board_ + " && " VACANT_BINARY " /AUTO > /dev/null");
  EXPECT_EQ(cron.Output, "status 0\n");
  EXPECT_EQ(ReadFile(board_ + "/VACANT.BAT"), SampleBatch());
}

// Only DOSBox's own configuration says where C: is.
TEST_F(DosboxDrives, DosboxConfigurationAloneFindsTheBoardFromItsFolderAndFromCron) {
  ASSERT_NO_FATAL_FAILURE(OnlyDosboxKnows());
  const Outcome here = Run({"/AUTO"});
  EXPECT_EQ(here.Status, 0) << here.Stderr;
  EXPECT_EQ(here.Stderr, "");
  EXPECT_EQ(ReadFile(board_ + "/VACANT.BAT"), SampleBatch());
  fs::remove(board_ + "/VACANT.BAT");

  // cron gives HOME; so does the user's entry when it does not.
  const CommandResult cron =
      AsCron("cd " + board_ + " && " VACANT_BINARY " /AUTO > /dev/null", "HOME=" + home_);
  EXPECT_EQ(cron.Output, "status 0\n");
  EXPECT_EQ(ReadFile(board_ + "/VACANT.BAT"), SampleBatch());
  fs::remove(board_ + "/VACANT.BAT");

  // "dosbox -conf board.conf": the file named, "~" the run's own home.
  fs::rename(home_ + "/.dosbox", top_ + "/confs");
  const CommandResult named =
      AsCron("cd " + board_ + " && " VACANT_BINARY " /AUTO > /dev/null",
             "HOME=" + home_ + " VACANT_DOSBOX_CONF=" + top_ + "/confs/dosbox-0.74-3.conf");
  EXPECT_EQ(named.Output, "status 0\n");
  EXPECT_TRUE(fs::exists(board_ + "/VACANT.BAT"));
}

// Each source of the map, as vacant --drives prints it; nothing written,
// no screen.
TEST_F(DosboxDrives, DrivesShowsEachDriveAndWhereItCameFrom) {
  const std::string conf = home_ + "/.dosbox/dosbox-0.74-3.conf";
  struct Case {
    const char* what;
    bool split;
    std::string autoexec;
    std::vector<std::string> environment;
    std::string map;
  };
  const Case cases[] = {
      {"the board's folder",
       false,
       "",
       {},
       "C: " + drive_ + "  (the board's folder " + board_ +
           " is C:\\WC30)\nZ: /  (the host's root)\n"},
      {"DOSBox's configuration",
       true,
       "mount c ~/dosc\nmount e /srv/cd -t cdrom\n",
       {},
       "C: " + drive_ + "  (mount in " + conf + ")\nE: /srv/cd  (mount in " + conf +
           ")\nZ: /  (the host's root)\n"},
      {"a variable before both",
       false,
       "mount c ~/dosc\n",
       {"VACANT_DRIVE_C=" + top_},
       "C: " + top_ + "  (VACANT_DRIVE_C)\nZ: /  (the host's root)\n"},
      {"an empty variable",
       false,
       "",
       {"VACANT_DRIVE_C=", "VACANT_DRIVE_Z="},
       "C: no folder  (VACANT_DRIVE_C is empty)\nZ: no folder  (VACANT_DRIVE_Z is empty)\n"},
      {"the host's root", true, "", {}, "C: /  (the host's root)\nZ: /  (the host's root)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(top_);
    fs::create_directories(home_);
    ASSERT_EQ(RunProgram({VACANT_MKBOARD, drive_}, top_, kRunLimit).Status, 0);
    if (c.split) {
      ASSERT_TRUE(SplitBoard(drive_));
    }
    if (!c.autoexec.empty()) {
      ASSERT_NO_FATAL_FAILURE(WriteConf("dosbox-0.74-3.conf", c.autoexec));
    }
    std::vector<std::string> before;
    for (const auto& entry : fs::directory_iterator(board_)) before.push_back(entry.path());
    const Outcome run = Run({"--drives"}, c.environment);
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_EQ(run.Stdout, c.map);
    EXPECT_EQ(run.Stderr, "");
    std::vector<std::string> after;
    for (const auto& entry : fs::directory_iterator(board_)) after.push_back(entry.path());
    EXPECT_EQ(after.size(), before.size());
  }
}

// Two configurations that mount C: in different places, both holding the
// database: neither is taken, and the line of the failing run names both.
TEST_F(DosboxDrives, ConfigurationsThatDisagreeAreNamedOnStandardError) {
  ASSERT_TRUE(SplitBoard(drive_));
  fs::create_directories(home_ + "/copy");
  fs::copy(drive_, home_ + "/copy", fs::copy_options::recursive);
  ASSERT_NO_FATAL_FAILURE(WriteConf("dosbox-0.74-3.conf", "mount c ~/dosc\n"));
  ASSERT_NO_FATAL_FAILURE(WriteConf("dosbox-0.74.conf", "mount c ~/copy\n"));
  const std::string places = "(DOSBox's configuration mounts C: at " + drive_ + " in " + home_ +
                             "/.dosbox/dosbox-0.74-3.conf and at " + home_ + "/copy in " + home_ +
                             "/.dosbox/dosbox-0.74.conf)";
  const Outcome drives = Run({"--drives"});
  EXPECT_EQ(drives.Stdout, "C: /  (the host's root) " + places + "\nZ: /  (the host's root)\n");
  const Outcome run = Run({"/PATH"});
  EXPECT_EQ(run.Status, 2);
  EXPECT_NE(run.Stderr.find("(looked in /, C: is /) " + places), std::string::npos) << run.Stderr;
  EXPECT_EQ(std::count(run.Stderr.begin(), run.Stderr.end(), '('),
            std::count(run.Stderr.begin(), run.Stderr.end(), ')'));

  // When only one of them holds it, that one is used.
  fs::remove(home_ + "/copy/wcdata/allfiles.dat");
  EXPECT_EQ(Run({"/PATH"}).Status, 0);
}

// No MAKEWILD.DAT: status 2, the map so far, and the line that says why.
TEST_F(DosboxDrives, DrivesWithoutABoardEndsWithStatus2AndTheMapSoFar) {
  ASSERT_NO_FATAL_FAILURE(WriteConf("dosbox-0.74-3.conf", "mount c ~/dosc\n"));
  const Outcome run = RunProgram({VACANT_BINARY, "--drives"}, home_, kRunLimit, {"HOME=" + home_});
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Stdout, "C: " + drive_ + "  (mount in " + home_ +
                            "/.dosbox/dosbox-0.74-3.conf)\nZ: /  (the host's root)\n");
  EXPECT_EQ(run.Stderr.rfind("vacant: MAKEWILD.DAT is neither in the current directory", 0), 0u)
      << run.Stderr;
}

}  // namespace

namespace {

// Every line on standard output and standard error shows a DOS name (code
// page 437 from MAKEWILD.DAT) in the locale's characters, as the screen
// does, beside a host name that is UTF-8 already.
TEST_F(DosboxDrives, LinesShowDosNamesInTheLocalesCharacters) {
  const std::string folder = drive_ + "/\xc3\x84RGER";  // the host's UTF-8 name
  fs::rename(board_, folder);
  ASSERT_TRUE(WriteFile(folder + "/MAKEWILD.DAT",
                        vacant::MakewildBytes({"The Sample Board BBS", "C:\\\x8eRGER\\"})));
  const Outcome drives = RunProgram({VACANT_BINARY, "--drives"}, folder, kRunLimit);
  EXPECT_EQ(drives.Status, 0) << drives.Stderr;
  EXPECT_NE(drives.Stdout.find("(the board's folder " + folder + " is C:\\\xc3\x84RGER)"),
            std::string::npos)
      << drives.Stdout;

  fs::remove(folder + "/allfiles.dat");
  const struct {
    const char* lang;
    std::string dos;
  } cases[] = {{"C.UTF-8", "C:\\\xc3\x84RGER\\ALLFILES.DAT"}, {"C", "C:\\?RGER\\ALLFILES.DAT"}};
  for (const auto& c : cases) {
    const Outcome run =
        RunProgram({VACANT_BINARY}, folder, kRunLimit,
                   {std::string("LANG=") + c.lang, "HOME=" + home_, "VACANT_DRIVE_C=" + drive_});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Stderr.find("MAKEWILD.DAT names: " + c.dos + ": "), std::string::npos)
        << c.lang << ": " << run.Stderr;
    EXPECT_NE(run.Stderr.find(" at " + folder + "/ALLFILES.DAT"), std::string::npos)
        << c.lang << ": " << run.Stderr;
  }
}

}  // namespace

namespace {

// A database on D: that nothing places, in a folder beside the board's
// drive: the hint is a line to paste for D: as for C:, and pasted into sh
// it finds the board.
TEST_F(DosboxDrives, HintGivesALineToPasteForADatabaseOnAnotherDrive) {
  fs::create_directories(home_ + "/dosd/wcdata");
  fs::rename(board_ + "/allfiles.dat", home_ + "/dosd/wcdata/allfiles.dat");
  ASSERT_TRUE(WriteFile(board_ + "/MAKEWILD.DAT",
                        vacant::MakewildBytes({"The Sample Board BBS", "D:\\WCDATA\\"})));
  const Outcome run = Run({"/PATH"});
  EXPECT_EQ(run.Status, 2);
  const std::string hint =
      "; run again as: VACANT_DRIVE_D=" + home_ + "/dosd " VACANT_BINARY " /PATH\n";
  ASSERT_GE(run.Stderr.size(), hint.size());
  EXPECT_EQ(run.Stderr.substr(run.Stderr.size() - hint.size()), hint) << run.Stderr;
  ASSERT_TRUE(WriteFile(top_ + "/pasted.sh", hint.substr(16)));
  const Outcome pasted = RunProgram({"/bin/sh", top_ + "/pasted.sh"}, board_, kRunLimit);
  EXPECT_EQ(pasted.Status, 0) << pasted.Stderr;

  // Two folders beside it that both hold the database: no guess.
  fs::create_directories(home_ + "/dosd2");
  fs::copy(home_ + "/dosd", home_ + "/dosd2", fs::copy_options::recursive);
  const Outcome two = Run({"/PATH"});
  EXPECT_EQ(two.Status, 2);
  EXPECT_EQ(two.Stderr.find("run again as"), std::string::npos) << two.Stderr;
}

}  // namespace
