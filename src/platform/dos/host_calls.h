// The DOS host's calls through the loader's gate (the DOS run-time's
// gate.h): DOS's result codes, paths and bytes in the transfer buffer, the
// first megabyte's memory and the ports.
#pragma once

#include <gate.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/dos_errors.h"

namespace vacant::dos_call {

// The result code of a DOS call made: a carry is 256 + DOS's error code (its
// low byte); otherwise a critical error that INT 24h answered with Fail during
// the call is DOS's critical-error code; else 0.
inline int Result(const dos::Registers& r) {
  if (r.Flags & dos::kCarry) return ecode::kDosError + static_cast<int>(r.Eax & 0xFF);
  if ((r.Events & dos::kEventCritical) && (r.Critical & 0xFF) != 0)
    return static_cast<int>(r.Critical & 0xFF);
  return 0;
}

// A BIOS (or any software) interrupt with those registers; the registers as
// it left them.
inline dos::Registers Bios(uint32_t vector, uint32_t eax, uint32_t ebx = 0, uint32_t ecx = 0,
                           uint32_t edx = 0) {
  dos::Registers r;
  r.Vector = vector;
  r.Eax = eax;
  r.Ebx = ebx;
  r.Ecx = ecx;
  r.Edx = edx;
  dos::Interrupt(r);
  return r;
}

// Runs INT 21h and gives its result code.
inline int Call21(dos::Registers& r) {
  r.Vector = 0x21;
  dos::Interrupt(r);
  return Result(r);
}

// The transfer buffer's real-mode address, at offset bytes into it.
inline void PointAt(uint32_t& segment, uint32_t& offset_register, size_t offset = 0) {
  segment = dos::gLoader->TransferSegment;
  offset_register = dos::gLoader->TransferOffset + static_cast<uint32_t>(offset);
}

// The path as DOS takes it, NUL-terminated, at offset bytes into the
// transfer buffer; false when it holds a NUL of its own or is too long.
inline bool PutPath(std::string_view path, size_t offset = 0) {
  if (path.find('\0') != std::string_view::npos || path.size() >= 128) return false;
  uint8_t* at = dos::Transfer() + offset;
  std::memcpy(at, path.data(), path.size());
  at[path.size()] = 0;
  return true;
}

// The NUL-terminated text at offset bytes into the transfer buffer.
inline std::string TakeText(size_t offset, size_t room) {
  const char* at = reinterpret_cast<const char*>(dos::Transfer() + offset);
  return std::string(at, strnlen(at, room));
}

// A search with DOS's find first and next, its matches in a find buffer of
// the program's own at offset bytes into the transfer buffer (after the
// pattern), DOS's own buffer given back at the end.
class Search {
 public:
  explicit Search(size_t offset) : offset_(offset) {
    dos::Registers r;
    r.Eax = 0x2F00;
    Call21(r);
    old_segment_ = r.Es;
    old_offset_ = r.Ebx;
    r = dos::Registers{};
    r.Eax = 0x1A00;
    PointAt(r.Ds, r.Edx, offset_);
    Call21(r);
  }
  ~Search() {
    dos::Registers r;
    r.Eax = 0x1A00;
    r.Ds = old_segment_;
    r.Edx = old_offset_;
    Call21(r);
  }
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  // The first match of the pattern at the transfer buffer's start.
  int First(uint8_t attributes) {
    dos::Registers r;
    r.Eax = 0x4E00;
    r.Ecx = attributes;
    PointAt(r.Ds, r.Edx);
    return Call21(r);
  }
  int Next() {
    dos::Registers r;
    r.Eax = 0x4F00;
    return Call21(r);
  }
  // The match's attributes and name, as DOS's find buffer holds them.
  uint8_t Attributes() const { return dos::Transfer()[offset_ + 21]; }
  std::string Name() const { return TakeText(offset_ + 30, 13); }

 private:
  size_t offset_;
  uint32_t old_segment_ = 0, old_offset_ = 0;
};

// DOS's version, major * 100 + minor (500 for 5.00).
inline int SystemVersion() {
  static int version = [] {
    dos::Registers r;
    r.Eax = 0x3000;
    Call21(r);
    return static_cast<int>(r.Eax & 0xFF) * 100 + static_cast<int>(r.Eax >> 8 & 0xFF);
  }();
  return version;
}

// A byte or word of the first megabyte, flat. The address is hidden from the
// compiler, which takes a low constant address for a null pointer's
// neighbour.
template <class T>
volatile T* Low(uintptr_t flat) {
  asm("" : "+r"(flat));
  return reinterpret_cast<volatile T*>(flat);
}

// The BIOS tick count at 0040:006Ch, 18.2 a second, since midnight.
inline uint32_t BiosTicks() { return *Low<uint32_t>(0x46C); }

inline uint8_t InPort(uint16_t port) {
  uint8_t value;
  asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}
inline void OutPort(uint16_t port, uint8_t value) {
  asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

}  // namespace vacant::dos_call
