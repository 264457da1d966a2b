#include "platform/posix/host_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vacant {
namespace {

struct ErrnoCase {
  int Errno;
  PathPart Part;
  int ECode;
  int Failure;
};

TEST(HostErrorsTest, MapsEachHostErrorOnce) {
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

}  // namespace
}  // namespace vacant
