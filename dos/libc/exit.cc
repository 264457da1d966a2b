// exit, atexit, abort, errno and the C++ run-time's hooks into them.
#include <cxxabi.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <typeinfo>

#include "gate.h"

namespace {

constexpr int kMaxExitFunctions = 64;
struct ExitFunction {
  void (*Function)(void*);
  void* Argument;
};
ExitFunction exit_functions[kMaxExitFunctions];
int exit_count = 0;
int error_number = 0;

void WriteError(const char* text) { dos::WriteHandle(2, text, std::strlen(text)); }

}  // namespace

extern "C" {

void* __dso_handle = nullptr;

int* __errno_location() { return &error_number; }

int __cxa_atexit(void (*function)(void*), void* argument, void*) {
  if (exit_count == kMaxExitFunctions) return -1;
  exit_functions[exit_count++] = {function, argument};
  return 0;
}

int atexit(void (*function)()) {
  return __cxa_atexit(reinterpret_cast<void (*)(void*)>(reinterpret_cast<void*>(function)), nullptr,
                      nullptr);
}

void exit(int status) {
  while (exit_count > 0) {
    const ExitFunction f = exit_functions[--exit_count];
    f.Function(f.Argument);
  }
  dos::Leave(status);
}

// ERRORLEVEL 252: the run-time gave up (an exception no one caught).
void abort() {
  WriteError("abnormal program termination\r\n");
  dos::Leave(252);
}

}  // extern "C"

// std::terminate's default handler: the type of the exception no one
// caught, then abort.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
  if (std::type_info* type = abi::__cxa_current_exception_type()) {
    WriteError("terminate called after throwing an exception of type ");
    WriteError(type->name());
    WriteError("\r\n");
  } else {
    WriteError("terminate called without an active exception\r\n");
  }
  abort();
}
}  // namespace __gnu_cxx
