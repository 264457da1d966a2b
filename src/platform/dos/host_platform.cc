#include "platform/dos/host_platform.h"

#include "platform/dos/host_calls.h"

namespace vacant {

using dos_call::Low;

namespace {

// The command tail at PSP:80h, without the blanks around it.
std::string CommandTail() {
  const volatile uint8_t* psp = Low<uint8_t>(static_cast<uintptr_t>(dos::gLoader->PspSegment) * 16);
  std::string tail;
  const int length = psp[0x80] < 127 ? psp[0x80] : 127;
  for (int k = 0; k < length && psp[0x81 + k] != '\r'; ++k)
    tail.push_back(static_cast<char>(psp[0x81 + k]));
  const size_t first = tail.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return tail.substr(first, tail.find_last_not_of(" \t") - first + 1);
}

// Whether a word of the display's memory keeps 55AAh written into it; the
// old word is always put back.
bool KeepsPattern(uintptr_t flat) {
  volatile uint16_t* word = Low<uint16_t>(flat);
  const uint16_t old = *word;
  *word = 0x55AA;
  const bool kept = *word == 0x55AA;
  *word = old;
  return kept;
}

// The video BIOS, INT 10h.
dos::Registers Video(uint32_t eax, uint32_t ebx = 0) { return dos_call::Bios(0x10, eax, ebx); }

}  // namespace

HostPlatform::HostPlatform(int argc, char** argv) : HostBase(argc, argv, kFarPoolBytes) {
  // Before the first DOS call: a Ctrl-C at any of them ends the run through
  // the common exit.
  dos::SetBreakHandler(HostPlatform::OnBreak);
  SetCommandLine(CommandTail());
  dos_version_ = static_cast<int16_t>(dos_call::SystemVersion());
  dos::Registers device;
  device.Eax = 0x4400;
  device.Ebx = 1;
  dump_ = dos_call::Call21(device) == 0 && !(device.Edx & 0x80);
  const dos::Registers mode = Video(0x0F00);
  const uint32_t now = mode.Eax & 0x7F;
  if (now != 2 && now != 3 && now != 7) Video(0x0003);
  video_ = now == 7 ? 0xB0000 : 0xB8000;
  live_ = true;
  keyboard_ = true;
}

HostPlatform::~HostPlatform() { Finish(); }

DisplayProbe HostPlatform::ProbeDisplay() {
  CheckSignal();
  // The display stays what it is for the run, and every colour asks again:
  // the probe, which writes into the display's memory and reads a port
  // thousands of times, is made once.
  if (probed_) return probe_;
  DisplayProbe probe;
  uint16_t flags = 0;
  dos::Registers r = dos_call::Bios(0x11, 0);  // the equipment list
  if ((r.Eax >> 4 & 3) != 3) flags |= 128;
  r = Video(0x1A00);
  if ((r.Eax & 0xFF) == 0x1A && ((r.Ebx & 0xFF) == 7 || (r.Ebx & 0xFF) == 8)) flags |= 16;
  r = Video(0x1200, 0x10);
  if ((r.Ebx & 0xFF) != 0x10) {
    const bool monochrome = (r.Ebx >> 8 & 0xFF) != 0;
    if (monochrome) {
      flags = static_cast<uint16_t>(flags + ((flags & 16) ? 16 : 8));
    } else if (!(flags & 16)) {
      flags |= 4;
    }
    probe.VideoMemory = static_cast<int16_t>(((r.Ebx & 0xFF) + 1) * 64);
    const dos::Registers font = Video(0x1130);
    probe.Rows = static_cast<int16_t>((font.Edx & 0xFF) + 1);
  }
  if (!(flags & (8 | 32)) && KeepsPattern(0xB0000 + 4000)) flags |= 2;
  if (!(flags & (4 | 16)) && KeepsPattern(0xB8000 + 4000)) flags |= 1;
  r = Video(0x0F00);
  probe.Mode = static_cast<int16_t>(r.Eax & 0xFF);
  probe.Columns = static_cast<int16_t>(r.Eax >> 8 & 0xFF);
  if (!(flags & (8 | 32))) {
    // A monochrome board's retrace bit moves, and its 32 KiB answer.
    const uint8_t first = dos_call::InPort(0x3BA) & 0x80;
    bool moved = false;
    for (int pass = 0; pass < 256 && !moved; ++pass)
      for (int k = 0; k < 64 && !moved; ++k) moved = (dos_call::InPort(0x3BA) & 0x80) != first;
    if (moved) {
      bool answers = KeepsPattern(0xB0000 + 32766);
      if (!answers) {
        dos_call::OutPort(0x3BF, 1);
        answers = KeepsPattern(0xB0000 + 32766);
      }
      if (answers) flags |= 64;
    }
  }
  if (probe.Rows == 0 && (probe.Mode <= 3 || probe.Mode == 7)) probe.Rows = 25;
  probe.DisplayFlags = flags;
  monochrome_ = flags == 0;
  probe_ = probe;
  probed_ = true;
  return probe;
}

std::string host_memory::LimitText() { return ""; }

std::string host_signal::InterruptWords(int) { return "Ctrl-C"; }

bool HostConsole::Monochrome(HostPlatform& host) { return host.monochrome_; }

DosFileSystem& HostConsole::HostFiles(HostPlatform& host) { return host.files_; }

}  // namespace vacant
