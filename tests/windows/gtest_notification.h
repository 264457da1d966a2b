// Read by GoogleTest and the tests in the Windows build before anything else:
// MinGW's win32 thread model has no std::mutex or std::condition_variable,
// which GoogleTest's Notification is made of. It serves only the threads
// GoogleTest starts for its own tests, which these tests never start, so a
// flag on the one thread does.
#pragma once

#include <atomic>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

class Notification {
 public:
  void Notify() { notified_.store(true); }
  void WaitForNotification() {
    while (!notified_.load()) {
    }
  }

 private:
  std::atomic<bool> notified_{false};
};

}  // namespace testing::internal
