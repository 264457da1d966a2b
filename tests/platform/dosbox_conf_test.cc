/*
 * Checks which folders DosboxMounts takes from the text of a DOSBox configuration. Each case
 * compares the full list of mounts, in order, so a line wrongly taken fails as much as one missed.
 */
#include "platform/dosbox_conf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vacant {
namespace {

struct ConfCase {
  const char* what;
  std::string text;
  // The letter is expected in upper case however it was typed, and the folder as written, with ~
  // left alone.
  std::vector<std::string> mounts;  // "C=folder", in order
};

std::vector<std::string> Shown(const std::vector<DosboxMount>& mounts) {
  std::vector<std::string> out;
  for (const DosboxMount& m : mounts) out.push_back(std::string(1, m.Drive) + "=" + m.Folder);
  return out;
}

// Only what DOSBox would mount from its [autoexec] section counts.
TEST(DosboxConf, MountLinesOfTheAutoexecSectionAsDosboxRunsThem) {
  // -t and -label take a value that must be skipped with them: in "mount -t floppy a /srv/fd" the
  // drive is a. In the -u case C is freed and mounted again on /second, while D is freed by a -u
  // after its letter, so one mount remains.
  const ConfCase cases[] = {
      {"the plain line", "[autoexec]\nmount c ~/dosc\n", {"C=~/dosc"}},
      {"quotes, options, case",
       "[AutoExec]\r\nMOUNT D \"/srv/bbs uploads\" -t dir\r\n",
       {"D=/srv/bbs uploads"}},
      {"a CD-ROM and a floppy, options first",
       "[autoexec]\nmount e /srv/cd -t cdrom -label BBSCD\nmount -t floppy a /srv/fd\n",
       {"E=/srv/cd", "A=/srv/fd"}},
      {"a letter with its colon, @, tabs", "[autoexec]\n\t@mount\tc:\t/dosc\n", {"C=/dosc"}},
      {"other sections", "[sdl]\nmount c /no\n[dosbox]\nmount c /no\n", {}},
      {"the section ends at the next",
       "[autoexec]\nmount c /yes\n[serial]\nmount d /no\n",
       {"C=/yes"}},
      {"comments and rem", "[autoexec]\n# mount c /no\nrem mount c /no\nREM mount d /no\n", {}},
      {"images, overlays, unknown types and no folder",
       "[autoexec]\nimgmount c /img/c.img -t hdd\nmount c /dosc -t overlay\n"
       "mount d /x -t iso\nmount e\nmount\nmount cc /x\n",
       {}},
      {"a drive mounted twice keeps the first",
       "[autoexec]\nmount c /first\nmount c /second\n",
       {"C=/first"}},
      {"mount -u frees it for the next",
       "[autoexec]\nmount c /first\nmount -u c\nmount c /second\nmount d /d\nmount d -u\n",
       {"C=/second"}},
      {"other commands", "[autoexec]\nc:\ncd \\wc30\nmounted c /no\n", {}},
  };
  for (const ConfCase& c : cases) EXPECT_EQ(Shown(DosboxMounts(c.text)), c.mounts) << c.what;
}

}  // namespace
}  // namespace vacant
