#include "platform/posix/host_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace vacant {
namespace {

struct ErrnoCase {
  int Errno;
  PathPart Part;
  int ECode;
  int Failure;
};

TEST(HostErrorsTest, MapsEachHostErrorOnce) {
  // The two numbers cannot be derived from each other: ENOSPC and EROFS share 287 but fail as 61
  // and 70, while ELOOP and ENOTDIR share 259 but fail as 75 and 76.
  const ErrnoCase cases[] = {
      {ENOENT, PathPart::kLast, 258, 75},
      {ENOENT, PathPart::kDirectory, 259, 76},
      {ENOTDIR, PathPart::kLast, 259, 76},
      {ELOOP, PathPart::kLast, 259, 75},
      {ENAMETOOLONG, PathPart::kDirectory, 259, 75},
      {EMFILE, PathPart::kLast, 260, 75},
      {ENFILE, PathPart::kLast, 260, 75},
      {EACCES, PathPart::kDirectory, 261, 70},
      {EPERM, PathPart::kLast, 261, 70},
      {EISDIR, PathPart::kLast, 261, 75},
      {EBADF, PathPart::kLast, 262, 75},
      {EROFS, PathPart::kLast, 287, 70},
      {ENXIO, PathPart::kLast, 2, 71},
      {ENODEV, PathPart::kLast, 2, 71},
      {ENOMEDIUM, PathPart::kLast, 2, 71},
      {EIO, PathPart::kLast, 11, 72},
      {ENOSPC, PathPart::kLast, 287, 61},
      {EDQUOT, PathPart::kLast, 287, 61},
      {EXDEV, PathPart::kLast, 287, 75},  // not named: general failure
      {0, PathPart::kLast, 287, 75},      // a failed call never reports 0
  };
  for (const ErrnoCase& c : cases) {
    EXPECT_EQ(ECodeForErrno(c.Errno, c.Part), c.ECode) << "errno " << c.Errno;
    EXPECT_EQ(FailureForErrno(c.Errno, c.Part), c.Failure) << "errno " << c.Errno;
  }
}

// The words of the shared table, with the errno text that stands for each
// code this host gives, unless they only say the same again; a code it
// never gives is only a number.
TEST(HostErrors, DescribeECodeNamesTheCodesThisHostGives) {
  const std::pair<int, std::string> cases[] = {
      {2, std::string("drive not ready (") + std::strerror(ENXIO) + ")"},
      {11, std::string("read fault (") + std::strerror(EIO) + ")"},
      {258, std::string("file not found (") + std::strerror(ENOENT) + ")"},
      {259, std::string("path not found (") + std::strerror(ENOENT) + ")"},
      {260, "too many open files"},  // strerror's words are the same
      {261, std::string("access denied (") + std::strerror(EACCES) + ")"},
      {262, std::string("invalid handle (") + std::strerror(EBADF) + ")"},
      {271, std::string("invalid drive (") + std::strerror(ENODEV) + ")"},
      {287, "general failure"},
      {288, "DOS result 288"},  // sharing: no errno gives it
      {275, "DOS result 275"},
      {5, "DOS result 5"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(DescribeECode(code), text) << code;
}

}  // namespace
}  // namespace vacant
