// The memory the operating system hands the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

namespace vacant {

// Size of the far-memory pool the run-time hands the program. 522,268 bytes
// gives the largest element count the store's directory allows (13,049).
constexpr int32_t kFarPoolBytes = 522268;

// The operating system's memory allocator, in 16-byte paragraphs.
class MemoryAllocator {
 public:
  virtual ~MemoryAllocator() = default;
  // A block of paragraphs * 16 bytes, or nullptr with the largest block
  // available (in paragraphs) when refused.
  virtual uint8_t* AllocateParagraphs(uint32_t paragraphs, uint32_t& largest) = 0;
  // Gives a block back; false when refused.
  virtual bool FreeParagraphs(uint8_t* block) = 0;
  // Working memory of the program's own (not far memory), taken when a store
  // is reserved and given back with it; nullptr when refused. Its bytes are
  // not cleared.
  virtual uint8_t* AllocateWorkspace(size_t bytes) { return new (std::nothrow) uint8_t[bytes]; }
  virtual void FreeWorkspace(uint8_t* block) { delete[] block; }
  // The limit the host sets on the program's memory, in words for standard
  // error ("the memory limit (ulimit -v) is 3,000 KiB"); "" when there is none.
  std::string MemoryLimitText() const { return memory_limit_text_; }

 protected:
  // Set by a host whose system limits the program's memory.
  std::string memory_limit_text_;
};

}  // namespace vacant
