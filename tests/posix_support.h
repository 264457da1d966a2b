// Helpers for the tests that work on a POSIX host itself: shell commands,
// the tools they need, child processes, scratch directories and the
// environment. The portable helpers come with them.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "test_support.h"
#include "wildcat/board_writer.h"

namespace vacant::testing {

// What a shell command wrote on standard output, and its exit status (-1
// when it could not be started or did not exit).
struct CommandResult {
  int Status = -1;
  std::string Output;
};

// Runs a command through /bin/sh; standard error is left to the command.
inline CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.Output.append(buffer, got);
  const int status = pclose(pipe);
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// How a program run by RunProgram ended and what it wrote.
struct Outcome {
  int Status = -1;  // exit status, or 128 + the signal that ended it
  bool TimedOut = false;
  std::string Stdout;
  std::string Stderr;
};

// Runs args[0] in cwd (stdin /dev/null, outputs piped, killed past limit) with only PATH=cwd,
// LANG=C.UTF-8, TZ and the "NAME=value" entries of extra (a PATH or LANG one replaces the
// default); Status -1 if not started.
inline Outcome RunProgram(const std::vector<std::string>& args, const std::string& cwd,
                          std::chrono::seconds limit, const std::vector<std::string>& extra = {}) {
  Outcome outcome;
  std::vector<std::string> env_text;
  bool path_given = false, lang_given = false;
  for (const std::string& e : extra) {
    path_given = path_given || e.rfind("PATH=", 0) == 0;
    lang_given = lang_given || e.rfind("LANG=", 0) == 0;
  }
  if (!path_given) env_text.push_back("PATH=" + cwd);
  // The final screen comes in UTF-8 only where the locale says so.
  if (!lang_given) env_text.push_back("LANG=C.UTF-8");
  if (const char* tz = std::getenv("TZ")) env_text.push_back(std::string("TZ=") + tz);
  env_text.insert(env_text.end(), extra.begin(), extra.end());
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env_text) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return outcome;
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return outcome;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // The program starts with no signal blocked, whatever a platform of
    // this process left.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int in = open("/dev/null", O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0 || dup2(out_pipe[1], 1) < 0 || dup2(err_pipe[1], 2) < 0 ||
        chdir(cwd.c_str()) != 0)
      _exit(127);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (pid < 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    return outcome;
  }

  const auto deadline = std::chrono::steady_clock::now() + limit;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&outcome.Stdout, &outcome.Stderr};
  int open_pipes = 2;
  while (open_pipes > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      outcome.TimedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[k].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[k]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open_pipes;
      }
    }
  }
  for (pollfd& p : fds)
    if (p.fd >= 0) close(p.fd);
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(wait_status)) outcome.Status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) outcome.Status = 128 + WTERMSIG(wait_status);
  return outcome;
}

// True when the shell finds the program on PATH.
inline bool HaveTool(const std::string& name) {
  return RunCommand("command -v " + name + " >/dev/null 2>&1").Status == 0;
}

// Ends the test when a tool is missing: a failure in CI, elsewhere a skip.
#define REQUIRE_TOOL(name)                                                   \
  if (!::vacant::testing::HaveTool(name)) {                                  \
    if (std::getenv("CI") != nullptr) FAIL() << name << " is not installed"; \
    GTEST_SKIP() << name << " is not installed";                             \
  }

// Ends the test when it needs root and runs as another user: a failure in
// CI, elsewhere a skip.
#define REQUIRE_ROOT(why)                                               \
  if (geteuid() != 0) {                                                 \
    if (std::getenv("CI") != nullptr) FAIL() << "needs root " << (why); \
    GTEST_SKIP() << "needs root " << (why);                             \
  }

// Polls until the condition holds, every 10 ms; false past the limit. What
// a test waits for is what it can see (a file made, a line in a log).
inline bool WaitUntil(const std::function<bool()>& holds,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!holds()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A fresh directory /tmp/<prefix>-XXXXXX, removed with all in it when the
// object goes; Path() is "" when it could not be made. Always under /tmp, so
// the path stays short enough for a DOS directory and a socket name. A
// process that ends without unwinding (_exit, a signal) leaves it behind.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;
    std::error_code ignored;
    path_ = std::filesystem::canonical(pattern, ignored).string();
    if (path_.empty()) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A fixture around a fresh TempDir: a test may change the current directory
// at will, TearDown gives back the one SetUp found, and the directory goes
// with the fixture. A SetUp that overrides this one runs it through
// ASSERT_NO_FATAL_FAILURE, so nothing is written when no directory was made.
class TempDirTest : public ::testing::Test {
 protected:
  explicit TempDirTest(const std::string& prefix) : dir_(prefix) {}
  void SetUp() override {
    ASSERT_FALSE(dir_.Path().empty());
    old_cwd_ = std::filesystem::current_path();
  }
  void TearDown() override {
    if (!old_cwd_.empty()) std::filesystem::current_path(old_cwd_);
  }

  TempDir dir_;
  std::filesystem::path old_cwd_;
};

// Moves the database of the sample board in drive/wc30 (as vacant-mkboard
// writes it) to drive/wcdata, which its MAKEWILD.DAT then names as
// C:\WCDATA\: the board's folder no longer says where C: is.
inline bool SplitBoard(const std::string& drive) {
  std::error_code ec;
  std::filesystem::create_directory(drive + "/wcdata", ec);
  std::filesystem::rename(drive + "/wc30/allfiles.dat", drive + "/wcdata/allfiles.dat", ec);
  return !ec && WriteFile(drive + "/wc30/MAKEWILD.DAT",
                          MakewildBytes({"The Sample Board BBS", "C:\\WCDATA\\"}));
}

// Sets (or, given nullptr, removes) an environment variable until the end of
// the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace vacant::testing
