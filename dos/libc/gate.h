// The payload's side of the loader's gate (dos/loader.asm): real-mode
// software interrupts with a block of registers, the transfer buffer in
// conventional memory, and the end of the program.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dos {

// The registers of one real-mode interrupt, in the loader's order. Events
// and Critical are written by the loader after the call.
struct Registers {
  uint32_t Eax = 0, Ebx = 0, Ecx = 0, Edx = 0, Esi = 0, Edi = 0, Ebp = 0;
  uint32_t Ds = 0, Es = 0;
  uint32_t Flags = 0;
  uint32_t Vector = 0;
  uint32_t Events = 0;    // bit 0 Ctrl-C or Ctrl-Break, bit 1 a critical error
  uint32_t Critical = 0;  // the critical error: DOS's code in the low byte
};
constexpr uint32_t kEventBreak = 1;
constexpr uint32_t kEventCritical = 2;
constexpr uint32_t kCarry = 1;

// What the loader hands the payload at its entry.
struct LoaderInfo {
  uint32_t GateOffset;
  uint16_t GateSelector, Unused;
  uint32_t BlockStart, BlockEnd;
  uint32_t TransferBuffer;  // flat
  uint32_t TransferBytes;
  uint16_t TransferSegment, TransferOffset;
  uint16_t PspSegment, Unused2;
};

extern const LoaderInfo* gLoader;

// Runs the interrupt in real mode. A Ctrl-C or Ctrl-Break that came since
// the last call is passed to the break handler (SetBreakHandler) first;
// a critical error stays in r.Events and r.Critical for the caller.
void Interrupt(Registers& r);
// Runs INT 21h with AH (and the rest) in r; true when the carry came back clear.
bool Int21(Registers& r);
// Called when a Ctrl-C or Ctrl-Break was seen; by default the program ends
// with ERRORLEVEL 3 through exit(). It may throw: the call then does not return.
void SetBreakHandler(void (*handler)());
// Ends the program at once with the status (no destructors, no atexit).
[[noreturn]] void Leave(int status);

// The transfer buffer, flat, and its real-mode segment and offset.
inline uint8_t* Transfer() { return reinterpret_cast<uint8_t*>(gLoader->TransferBuffer); }
// Bytes written to a DOS handle through the buffer; false on a DOS error.
bool WriteHandle(int handle, const void* bytes, size_t count);

}  // namespace dos
