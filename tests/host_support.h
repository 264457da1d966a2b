// Helpers for the tests that work on the host itself: shell commands, the
// tools they need, scratch directories, files and the final screen as text.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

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

// The bytes of a file; "<missing PATH>" when it cannot be read, so a missing
// file never equals an empty one.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing " + path.string() + ">";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces a file with the bytes, making the directories above it; false
// when it could not be written.
inline bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

// The lines of a text ended by LF, without their ends (a CR stays).
inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The double frame of the program's screen as UTF-8 text: 79 columns, the
// 80th blank and cut off in a dump or a terminal capture.
inline std::string FrameLine(const char* left, const char* right) {
  std::string line = left;
  for (int k = 0; k < 77; ++k) line += "\u2550";
  return line + right;
}
// Row 1 of the frame.
inline std::string FrameTop() { return FrameLine("\u2554", "\u2557"); }
// Row 5, under the title.
inline std::string FrameSeparator() { return FrameLine("\u2560", "\u2563"); }
// Row 25.
inline std::string FrameBottom() { return FrameLine("\u255A", "\u255D"); }

// A row inside the frame with the text centred at column 40 - length / 2.
inline std::string FramedRow(const std::string& text = "") {
  std::string inner(77, ' ');
  if (!text.empty()) inner.replace(40 - text.size() / 2 - 2, text.size(), text);
  return "\u2551" + inner + "\u2551";
}

}  // namespace vacant::testing
