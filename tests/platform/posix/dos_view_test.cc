/*
 * Resolves DOS paths to host paths, and turns host paths back into DOS form, over real files in a
 * temporary folder. The fixture unsets the drive variables and builds a small tree; a test then
 * sets the variables it needs before it makes the DosView it checks. Tests of relative paths also
 * move the process's current directory, which the view takes into account. The checks depend on a
 * host file system that tells names apart by case.
 */
#include "platform/dos_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/dos_path.h"
#include "platform/posix/host_errors.h"
#include "posix_support.h"

namespace vacant {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace vacant::testing;

// The DOS form of a host path on drive C: mapped to "/".
std::string OnDriveC(const std::string& host_path) {
  // Changes separators only: /tmp/a becomes C:\tmp\a, with the case of the names kept.
  std::string out = "C:";
  for (char c : host_path) out += c == '/' ? '\\' : c;
  return out;
}

class DosViewTest : public TempDirTest {
 protected:
  DosViewTest() : TempDirTest("vacant-view") {}
  void SetUp() override {
    // A fatal failure in the base SetUp returns from that function alone; without this wrapper the
    // lines below would go on with a folder that may not exist.
    ASSERT_NO_FATAL_FAILURE(TempDirTest::SetUp());
    root_ = dir_.Path();
    Touch("makewild.dat");
    Touch("x/board/allfiles.dat");
  }
  // The path must be relative: joining an absolute one with fs::path's / would drop root_ and
  // write outside the temporary folder.
  void Touch(const std::string& relative) { WriteFile(fs::path(root_) / relative, "x"); }
  // Resolves and checks the outcome: the host path below root_ on success
  // (and on a missing last component), or the ECode.
  void ExpectResolves(const DosView& view, std::string_view dos, int ecode,
                      const std::string& below_root = "") {
    HostPath got = view.Resolve(dos);
    // Success is kept apart from the translation because ECodeForErrno turns errno 0 into 287,
    // general failure.
    const int got_ecode = got.Error == 0 ? 0 : ECodeForErrno(got.Error, got.Part);
    EXPECT_EQ(got_ecode, ecode) << dos;
    // With below_root left empty only the code is checked, not the path.
    if (!below_root.empty()) {
      EXPECT_EQ(got.Path, root_ + below_root) << dos;
    }
  }

  std::string root_;
  // nullptr unsets a variable, which is not the same as an empty value: unset leaves C: at the
  // host's root, empty unmaps it.
  ScopedEnv drive_c_{"VACANT_DRIVE_C", nullptr};
  ScopedEnv drive_d_{"VACANT_DRIVE_D", nullptr};
  ScopedEnv drive_e_{"VACANT_DRIVE_E", nullptr};
  ScopedEnv drive_z_{"VACANT_DRIVE_Z", nullptr};
};

TEST_F(DosViewTest, ResolvesThroughMappedDrive) {
  // The root ends in a slash here, yet the paths expected below have a single one after it.
  ScopedEnv d("VACANT_DRIVE_D", (root_ + "/").c_str());
  DosView view;
  ExpectResolves(view, "D:\\MAKEWILD.DAT", 0, "/makewild.dat");
  ExpectResolves(view, "d:/makewild.dat", 0, "/makewild.dat");
  ExpectResolves(view, "D:\\X\\\\BOARD\\\\ALLFILES.DAT", 0, "/x/board/allfiles.dat");
  ExpectResolves(view, "D:/x/./board/../BOARD/allfiles.dat", 0, "/x/board/allfiles.dat");
  ExpectResolves(view, "D:\\..\\..\\MAKEWILD.DAT", 0, "/makewild.dat");  // not above the root
  // The s suffix keeps the NUL and the junk in the string. A bare literal would end at the NUL
  // before Resolve saw it, and the row would test nothing.
  ExpectResolves(view, "D:\\MAKEWILD.DAT\0junk"s, 0, "/makewild.dat");
  // Only the last component is missing, so the path is still given: X takes the host's spelling x,
  // and NEW.RPT stays as written. A missing folder, or a file used as one, gives 259 instead.
  ExpectResolves(view, "D:\\X\\NEW.RPT", 258, "/x/NEW.RPT");  // the file to create
  ExpectResolves(view, "D:\\NODIR\\MAKEWILD.DAT", 259);
  ExpectResolves(view, "D:\\MAKEWILD.DAT\\X", 259);
  ExpectResolves(view, "E:\\MAKEWILD.DAT", 259);  // unmapped: no such drive
}

TEST_F(DosViewTest, DefaultDrivesAreTheHostRoot) {
  DosView view;
  ASSERT_TRUE(view.Root('C'));
  EXPECT_EQ(*view.Root('C'), "/");
  EXPECT_EQ(*view.Root('z'), "/");
  EXPECT_FALSE(view.Root('D'));
  // The upper-casing covers the temporary folder's own path too, so each component from the host's
  // root down has to be found without regard to case.
  ExpectResolves(view, AsciiUpper(OnDriveC(root_) + "\\X\\BOARD\\ALLFILES.DAT"), 0,
                 "/x/board/allfiles.dat");

  // Set after the first view was made, so the checks below make new ones.
  ScopedEnv c("VACANT_DRIVE_C", "");
  EXPECT_FALSE(DosView().Root('C'));
  ExpectResolves(DosView(), OnDriveC(root_) + "\\MAKEWILD.DAT", 259);
}

TEST_F(DosViewTest, ExactSpellingFirstThenSmallestName) {
  for (const char* name :
       {"MakeWild.dat", "makeWILD.dat", "MAKEWILD.daT", "mAKEWILD.DAT", "makewild.DAT"})
    Touch(name);
  ScopedEnv d("VACANT_DRIVE_D", root_.c_str());
  DosView view;
  ExpectResolves(view, "D:\\makewild.dat", 0, "/makewild.dat");
  ExpectResolves(view, "D:\\MakeWild.dat", 0, "/MakeWild.dat");
  // No file has this exact spelling, so the smallest name in byte order is taken. MAKEWILD.daT
  // comes before MakeWild.dat because A (0x41) is less than a (0x61).
  ExpectResolves(view, "D:\\MAKEWILD.DAT", 0, "/MAKEWILD.daT");
}

TEST_F(DosViewTest, CurrentDirectoryOnLongestRoot) {
  ScopedEnv d("VACANT_DRIVE_D", root_.c_str());
  ScopedEnv e("VACANT_DRIVE_E", root_.c_str());  // a tie: D wins
  fs::current_path(root_ + "/x");
  DosView view;
  // C: at / holds this folder too, but D:'s root is longer and so names it. Directory is relative
  // to that root, with no leading backslash.
  DosCurrent current = view.Current();
  EXPECT_EQ(current.Error, 0);
  EXPECT_EQ(current.Drive, 'D');
  EXPECT_EQ(current.Directory, "x");
  ExpectResolves(view, "BOARD\\ALLFILES.DAT", 0, "/x/board/allfiles.dat");
  ExpectResolves(view, "D:BOARD\\ALLFILES.DAT", 0, "/x/board/allfiles.dat");
  ExpectResolves(view, "..\\..\\MAKEWILD.DAT", 0, "/makewild.dat");
  ExpectResolves(view, "\\MAKEWILD.DAT", 0, "/makewild.dat");
  ExpectResolves(view, "E:MAKEWILD.DAT", 0, "/makewild.dat");  // another drive: its root

  // The same view gives the new answer, so the current directory must not be remembered from an
  // earlier call.
  fs::current_path(root_);
  EXPECT_EQ(view.Current().Directory, "");
}

TEST_F(DosViewTest, CurrentDirectoryUnderNoDrive) {
  // C: is the only drive left, and its root lies below the current directory, so no drive holds
  // that directory. C: is still reported, and a path with a leading backslash starts at its root,
  // x.
  ScopedEnv c("VACANT_DRIVE_C", (root_ + "/x").c_str());
  ScopedEnv z("VACANT_DRIVE_Z", "");
  fs::current_path(root_);
  DosView view;
  DosCurrent current = view.Current();
  EXPECT_EQ(current.Error, DosView::kNoDriveHoldsIt);
  EXPECT_EQ(current.Drive, 'C');
  ExpectResolves(view, "MAKEWILD.DAT", 0, "/makewild.dat");  // still from where we are
  ExpectResolves(view, "\\BOARD\\ALLFILES.DAT", 0, "/x/board/allfiles.dat");
}

TEST_F(DosViewTest, HostPathsInDosForm) {
  ScopedEnv d("VACANT_DRIVE_D", root_.c_str());
  fs::current_path(root_);
  DosView view;
  EXPECT_EQ(view.HostToDos(root_ + "/x/board"), "D:\\x\\board");
  EXPECT_EQ(view.HostToDos(root_), "D:\\");
  // C: and Z: are both at / here; the earlier letter is used.
  EXPECT_EQ(view.HostToDos("/"), "C:\\");
  EXPECT_EQ(view.HostToDos(old_cwd_.string()), DosView().HostToDos(old_cwd_.string()));

  EXPECT_EQ(view.PathEntryToDos(root_ + "/x/board/"), "D:\\x\\board");
  // A relative entry counts from the current directory, and the next one shows that a folder need
  // not exist to get a DOS form. An entry already in DOS form comes back unchanged.
  EXPECT_EQ(view.PathEntryToDos("x/board"), "D:\\x\\board");
  EXPECT_EQ(view.PathEntryToDos(root_ + "/none/yet"), "D:\\none\\yet");
  EXPECT_EQ(view.PathEntryToDos("c:\\wc30"), "c:\\wc30");
  EXPECT_EQ(view.PathEntryToDos(""), "");
  EXPECT_EQ(PathListSeparator(), ':');

  ScopedEnv c("VACANT_DRIVE_C", root_.c_str());
  ScopedEnv z("VACANT_DRIVE_Z", "");
  // C: and D: are both at root_ and Z: is unmapped, so nothing holds /usr/bin. Asking twice must
  // list it once.
  DosView unheld;
  EXPECT_EQ(unheld.PathEntryToDos("/usr/bin"), "");  // no drive holds it: passed over
  EXPECT_EQ(unheld.PathEntryToDos("/usr/bin"), "");
  EXPECT_FALSE(unheld.HostToDos("/usr/bin"));
  // Said once, with why.
  EXPECT_EQ(unheld.PassedOverEntries(),
            "; the PATH entry /usr/bin is on no drive (no VACANT_DRIVE_<letter> names a folder "
            "that holds it)");
  unheld.PathEntryToDos("/bin");
  unheld.PathEntryToDos("/sbin");
  EXPECT_EQ(unheld.PassedOverEntries(),
            "; the PATH entries /usr/bin, /bin and /sbin are on no drive (no "
            "VACANT_DRIVE_<letter> names a folder that holds them)");
  // Each view keeps its own list: the three entries passed over by the other one don't appear
  // here.
  EXPECT_EQ(view.PassedOverEntries(), "");
}

// Where a DOS path leads when names differ from the DOS form only in case,
// in their code page, or hold a '\\' on the host.
struct LeadCase {
  const char* what;
  std::string dos;
  std::string below_root;  // "" for "not found" (259 or 258)
};

TEST_F(DosViewTest, PathEntriesCodePageAndHostComponents) {
  Touch("wc/MAKEWILD.DAT");
  Touch("WC/MAKEWILD.DAT");            // another board beside it, differing in case only
  Touch("\xC3\x84RGER/ALLFILES.DAT");  // \u00c4RGER in UTF-8
  Touch("raw\x8e/ALLFILES.DAT");
  Touch("back\\slash/here/MAKEWILD.DAT");
  ScopedEnv d("VACANT_DRIVE_D", root_.c_str());
  // This folder's name holds a backslash. Passing through DOS text would split it into two
  // components, so a relative path has to start from the host folder itself.
  fs::current_path(root_ + "/back\\slash");
  DosView view;
  // The PATH entry .../wc gives its DOS form, which then leads to that
  // folder whatever case it is written in.
  ASSERT_EQ(view.PathEntryToDos(root_ + "/wc"), "D:\\wc");
  // In code page 437, 0x8E is Ä and 0x84 is ä. Only a folder with Ä exists, so the 0x84 row finds
  // nothing, while ASCII letters after 0x8E match in either case.
  const LeadCase cases[] = {
      {"PATH entry, as the run upper-cases it", "D:\\WC\\MAKEWILD.DAT", "/wc/MAKEWILD.DAT"},
      {"PATH entry as given", "D:\\wc\\MAKEWILD.DAT", "/wc/MAKEWILD.DAT"},
      {"code page 437 to UTF-8", "D:\\\x8eRGER\\ALLFILES.DAT", "/\xC3\x84RGER/ALLFILES.DAT"},
      {"code page 437 folds ASCII only", "D:\\\x8erger\\ALLFILES.DAT",
       "/\xC3\x84RGER/ALLFILES.DAT"},
      {"high bytes as they stand", "D:\\RAW\x8e\\ALLFILES.DAT", "/raw\x8e/ALLFILES.DAT"},
      {"no case folding above ASCII", "D:\\\x84RGER\\ALLFILES.DAT", ""},
      {"relative, by host components", "HERE\\MAKEWILD.DAT", "/back\\slash/here/MAKEWILD.DAT"},
  };
  for (const LeadCase& c : cases) {
    HostPath got = view.Resolve(c.dos);
    if (c.below_root.empty()) {
      EXPECT_NE(got.Error, 0) << c.what;
    } else {
      EXPECT_EQ(got.Error, 0) << c.what;
      EXPECT_EQ(got.Path, root_ + c.below_root) << c.what;
    }
  }
  // Without the PATH entry, the exact spelling wins as for every path.
  ExpectResolves(DosView(), "D:\\WC\\MAKEWILD.DAT", 0, "/WC/MAKEWILD.DAT");
}

TEST_F(DosViewTest, AncestorHoldingAPathNamesTheDriveToSet) {
  Touch("dosc/wc30/allfiles.dat");
  fs::current_path(root_ + "/dosc/wc30");
  DosView view;
  // The search goes up from the current directory: dosc/wc30 has no wc30 inside it, but dosc does,
  // so dosc is the folder to set as C:. The expected path is canonical because the system reports
  // the current directory with symbolic links resolved.
  EXPECT_EQ(view.AncestorHolding("C:\\WC30\\ALLFILES.DAT"),
            fs::canonical(root_ + "/dosc").string());
  EXPECT_EQ(view.AncestorHolding("C:\\WC30\\NONE.DAT"), std::nullopt);
  EXPECT_EQ(view.AncestorHolding("ALLFILES.DAT"), std::nullopt);  // relative: no drive to set
}

}  // namespace
}  // namespace vacant
