// The payload's start: the loader jumps to _start with the information
// block in EAX. The heap, the unwinder's frame tables and the constructors
// are set up here, then main runs with the command tail split at blanks.
#include <cstdint>
#include <cstdlib>

#include "gate.h"
#include "heap.h"

extern "C" {
extern char __memory_end[];
extern char __eh_frame_start[];
extern char __stack_bytes[];
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();
void __register_frame(void* begin);
int main(int argc, char** argv);
[[noreturn]] void DosStart(const dos::LoaderInfo* info);
}

asm(".section .text.start,\"ax\",@progbits\n"
    ".globl _start\n"
    "_start:\n"
    "  cld\n"
    "  subl $12, %esp\n"  // the stack 16-byte aligned at the call, as the ABI has it
    "  pushl %eax\n"
    "  call DosStart\n"
    "  hlt\n"
    ".previous\n");

namespace {

constexpr int kMaxArguments = 64;
char tail[128];
char* arguments[kMaxArguments + 1];
char program_name[] = "PROGRAM";

int SplitTail() {
  const uint8_t* psp = reinterpret_cast<const uint8_t*>(dos::gLoader->PspSegment * 16u);
  const int length = psp[0x80] < 127 ? psp[0x80] : 127;
  for (int k = 0; k < length; ++k) tail[k] = static_cast<char>(psp[0x81 + k]);
  tail[length] = '\0';
  int count = 0;
  arguments[count++] = program_name;
  char* p = tail;
  while (*p != '\0' && count < kMaxArguments) {
    while (*p == ' ' || *p == '\t') *p++ = '\0';
    if (*p == '\0' || *p == '\r') break;
    arguments[count++] = p;
    while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\r') ++p;
    if (*p == '\r') *p = '\0';
  }
  arguments[count] = nullptr;
  return count;
}

}  // namespace

void DosStart(const dos::LoaderInfo* info) {
  dos::gLoader = info;
  const uintptr_t heap_start = reinterpret_cast<uintptr_t>(__memory_end);
  const uintptr_t heap_end = info->BlockEnd - reinterpret_cast<uintptr_t>(__stack_bytes);
  dos::HeapInit(heap_start, heap_end);
  __register_frame(__eh_frame_start);
  for (void (**f)() = __init_array_start; f != __init_array_end; ++f) (*f)();
  const int argc = SplitTail();
  std::exit(main(argc, arguments));
}
