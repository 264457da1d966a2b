// PROOF.EXE: the core's workload run by the DOS loader, and the loader's
// other duties shown one at a time. The command tail picks which:
//   (none)    the workload; prints its result line (workload.h)
//   THROW     the core's common exit throws RunEnded; main catches it and
//             ends with its status
//   UNCAUGHT  an exception no one catches: terminate, ERRORLEVEL 252
//   TICKS     a busy loop without DOS calls; prints how far the BIOS tick and
//             DOS's clock moved
//   BREAK     the workload, with a DOS call between records: a Ctrl-C ends
//             it through main with ERRORLEVEL 3
//   CTRLBREAK INT 1Bh, as the BIOS raises it for Ctrl-Break: the same end
//   CRITICAL  INT 24h, as DOS raises it for a drive that is not ready: prints
//             the code the payload got back
//   FAULT     an invalid opcode: the loader reports it, ERRORLEVEL 255
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "gate.h"
#include "platform/platform.h"
#include "run/run_end.h"
#include "workload.h"

namespace {

constexpr int kRecords = 4000;
constexpr int kInterruptedStatus = 3;

struct Interrupted {};

void Print(const std::string& line) {
  dos::WriteHandle(1, line.data(), line.size());
  dos::WriteHandle(1, "\r\n", 2);
}

// The BIOS tick count at 0040:006C, flat; hidden from the compiler, which
// takes a fixed low address for a null pointer's neighbour.
volatile uint32_t& BiosTicks() {
  uintptr_t at = 0x46C;
  asm("" : "+r"(at));
  return *reinterpret_cast<volatile uint32_t*>(at);
}

// DOS's time of day in hundredths of a second.
uint32_t DosHundredths() {
  dos::Registers r;
  r.Eax = 0x2C00;
  dos::Int21(r);
  return (((r.Ecx >> 8 & 0xFF) * 60 + (r.Ecx & 0xFF)) * 60 + (r.Edx >> 8 & 0xFF)) * 100 +
         (r.Edx & 0xFF);
}

int Ticks() {
  const uint32_t dos_start = DosHundredths();
  const uint32_t start = BiosTicks();
  uint32_t now = start;
  uint32_t spins = 0;
  // Three seconds of ticks, or so many spins that a tick that never moves
  // still ends the loop.
  while (now - start < 55 && spins < 400000000u) {
    now = BiosTicks();
    ++spins;
  }
  const uint32_t dos_end = DosHundredths();
  Print("ticks " + std::to_string(now - start) + " spins " + std::to_string(spins) +
        " hundredths " + std::to_string(dos_end - dos_start));
  return 0;
}

int Critical() {
  dos::Registers r;
  r.Vector = 0x24;
  r.Eax = 0x0800;  // AH: Fail allowed; a read on drive A
  r.Edi = 2;       // drive not ready
  dos::Interrupt(r);
  Print("critical " + std::to_string(r.Events & dos::kEventCritical ? r.Critical & 0xFF : 256) +
        " answer " + std::to_string(r.Eax & 0xFF));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "TICKS") return Ticks();
  if (mode == "CRITICAL") return Critical();
  if (mode == "FAULT") asm volatile("ud2");
  if (mode == "UNCAUGHT") throw std::string("nobody catches this");
  if (mode == "THROW") {
    try {
      vacant::proof::OpenMissingDatabase();
    } catch (const vacant::RunEnded& end) {
      Print("RunEnded " + std::to_string(end.Status) + " reached main");
      return end.Status;
    }
    return 0;
  }
  if (mode == "CTRLBREAK") {
    dos::SetBreakHandler([] { throw Interrupted(); });
    try {
      dos::Registers r;
      r.Vector = 0x1B;
      dos::Interrupt(r);
    } catch (const Interrupted&) {
      Print("interrupted");
      return kInterruptedStatus;
    }
    Print("not interrupted");
    return 0;
  }
  if (mode == "BREAK") {
    dos::SetBreakHandler([] { throw Interrupted(); });
    // DOS looks for a Ctrl-C waiting at its console calls: check input status.
    vacant::proof::gBetweenRecords = [](int record) {
      if (record % 64 != 0) return;
      dos::Registers r;
      r.Eax = 0x0B00;
      dos::Int21(r);
    };
  }
  try {
    Print(vacant::proof::ResultLine(vacant::proof::RunWorkload(kRecords)));
  } catch (const Interrupted&) {
    Print("interrupted");
    return kInterruptedStatus;
  }
  return 0;
}
