/*
 * Checks two text builders against tables: quoting a word for a POSIX shell, and the hint that
 * names a drive variable to set. Every row pairs an input with the exact text expected, so a
 * change of wording or quoting shows up here as a plain difference.
 */
#include "platform/drive_map.h"

#include <gtest/gtest.h>

namespace vacant {
namespace {

struct WordCase {
  std::string text;
  std::string word;
};

// sh reads each word back as the text it came from.
TEST(DriveMap, PosixShellWordQuotesOnlyWhatShWouldChange) {
  // A single quote can't stand inside single quotes, so the word closes them, adds \' and opens
  // them again: it's becomes 'it'\''s'. Empty text still needs '', or sh would see no argument.
  const WordCase cases[] = {
      {"/home/bbs/dosc", "/home/bbs/dosc"},
      {"/PATH", "/PATH"},
      {"/home/bbs/my dosc", "'/home/bbs/my dosc'"},
      {"it's dosc", "'it'\\''s dosc'"},
      {"$HOME", "'$HOME'"},
      {"a\"b`c\\d*e", "'a\"b`c\\d*e'"},
      {"", "''"},
  };
  for (const WordCase& c : cases) EXPECT_EQ(PosixShellWord(c.text), c.word) << c.text;
}

struct HintCase {
  const char* what;
  // Without a holder, a mapped drive gets no hint at all, and an unmapped one gets general advice.
  std::optional<std::string> holder;
  bool mapped;
  HintShell shell;
  std::vector<std::string> words;
  std::string hint;
};

TEST(DriveMap, SettingHintIsALineToPasteIntoTheHostsShell) {
  const HintCase cases[] = {
      {"sh, the run's own command",
       "/home/bbs/my dosc",
       true,
       HintShell::kPosix,
       {"vacant", "/PATH"},
       "; run again as: VACANT_DRIVE_C='/home/bbs/my dosc' vacant /PATH"},
      {"sh, a program run by its path",
       "/srv/dosc",
       true,
       HintShell::kPosix,
       {"/opt/my tools/vacant", "x/auto"},
       "; run again as: VACANT_DRIVE_C=/srv/dosc '/opt/my tools/vacant' x/auto"},
      {"cmd",
       "D:\\my dosc",
       true,
       HintShell::kCmd,
       {"vacant"},
       "; set \"VACANT_DRIVE_C=D:\\my dosc\""},
      {"no folder holds it, drive mapped", std::nullopt, true, HintShell::kPosix, {}, ""},
      {"no folder holds it, drive unmapped",
       std::nullopt,
       false,
       HintShell::kPosix,
       {},
       // "host folder" on POSIX, "folder" on Windows.
       "; set VACANT_DRIVE_C to the " + std::string(kSystemFolder) + " that is C:\\"},
  };
  for (const HintCase& c : cases)
    EXPECT_EQ(DriveSettingHint('C', c.holder, c.mapped, c.shell, c.words), c.hint) << c.what;
}

}  // namespace
}  // namespace vacant
