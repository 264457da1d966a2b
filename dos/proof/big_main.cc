// BIGIMAGE.EXE: a payload larger than conventional memory, which the loader
// must read in pieces into extended memory: a 1 MB table in its image. Prints
// "sum S", S the table's hash (workload.h's BigTableSum gives it too).
#include <cstdint>
#include <cstdio>

extern "C" const uint32_t kBigTable[];

// Entry n is n * 7919 + 13, written by the assembler, not by a loop at run time.
asm(".section .rodata.big,\"a\",@progbits\n"
    ".globl kBigTable\n"
    ".balign 4\n"
    "kBigTable:\n"
    ".set n, 0\n"
    ".rept 262144\n"
    ".long n * 7919 + 13\n"
    ".set n, n + 1\n"
    ".endr\n"
    ".previous\n");

int main() {
  uint32_t sum = 0;
  for (uint32_t k = 0; k < 262144; ++k) sum = sum * 31 + kBigTable[k];
  std::printf("sum %08lX\r\n", static_cast<unsigned long>(sum));
  return 0;
}
