// Helpers for the tests of the Windows host, which build only there.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace vacant::testing {

// Sets (nullptr: removes) a variable of the process until the end of the scope.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, const wchar_t* value) : name_(name) {
    wchar_t old[32768];
    const DWORD got = GetEnvironmentVariableW(name, old, 32768);
    if (got > 0 && got < 32768) old_ = std::wstring(old, got);
    SetEnvironmentVariableW(name, value);
  }
  ~ScopedVariable() { SetEnvironmentVariableW(name_.c_str(), old_ ? old_->c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::wstring name_;
  std::optional<std::wstring> old_;
};

}  // namespace vacant::testing
