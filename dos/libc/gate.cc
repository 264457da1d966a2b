/*
 * Each real-mode interrupt goes through one far call, which hands the loader a register block and
 * looks for a break event in it afterwards. gLoader must be set before any call here, since the
 * gate's address and the transfer buffer come from it.
 */
#include "gate.h"

#include <cstdlib>
#include <cstring>

namespace dos {

const LoaderInfo* gLoader = nullptr;

namespace {

void DefaultBreak() { std::exit(3); }
void (*break_handler)() = DefaultBreak;

// The far call through the loader's gate; function 0 an interrupt, 1 the end.
void Gate(uint32_t function, uint32_t status, Registers* r) {
  asm volatile("lcall *(%3)"
               : "+a"(function), "+b"(status), "+S"(r)
               : "r"(gLoader)
               : "memory", "cc");
}

}  // namespace

void Interrupt(Registers& r) {
  Gate(0, 0, &r);
  if (r.Events & kEventBreak) break_handler();
}

bool Int21(Registers& r) {
  r.Vector = 0x21;
  Interrupt(r);
  return (r.Flags & kCarry) == 0;
}

void SetBreakHandler(void (*handler)()) { break_handler = handler ? handler : DefaultBreak; }

void Leave(int status) {
  Gate(1, static_cast<uint32_t>(status) & 0xFF, nullptr);
  __builtin_unreachable();
}

bool WriteHandle(int handle, const void* bytes, size_t count) {
  const uint8_t* from = static_cast<const uint8_t*>(bytes);
  while (count > 0) {
    const size_t piece = count < gLoader->TransferBytes ? count : gLoader->TransferBytes;
    std::memcpy(Transfer(), from, piece);
    Registers r;
    r.Eax = 0x4000;
    r.Ebx = static_cast<uint32_t>(handle);
    r.Ecx = static_cast<uint32_t>(piece);
    r.Ds = gLoader->TransferSegment;
    r.Edx = gLoader->TransferOffset;
    // DOS can clear the carry and still write less than asked, as on a full disk, so the count in
    // AX must match too; EAX's upper half is masked off.
    if (!Int21(r) || (r.Eax & 0xFFFF) != piece) return false;
    from += piece;
    count -= piece;
  }
  return true;
}

}  // namespace dos
