// The run-time's far-memory pool and the free DOS memory beside it, as both
// hosts keep them: the pool gives bytes back to DOS memory, and the record
// store's blocks are allocated out of that.
#pragma once

#include <cstdint>
#include <map>

namespace vacant {

class FarMemoryPool {
 public:
  explicit FarMemoryPool(int32_t pool_bytes) : pool_bytes_(pool_bytes) {}
  ~FarMemoryPool();
  FarMemoryPool(const FarMemoryPool&) = delete;
  FarMemoryPool& operator=(const FarMemoryPool&) = delete;

  // Resizes by delta (0 asks) and returns the new size. Giving back more than
  // the pool holds changes nothing (the caller sees the size it did not
  // expect); growing takes at most the free DOS memory.
  int32_t Resize(int32_t delta_bytes);
  // A zeroed block out of the free DOS memory, or nullptr with the largest
  // block available (in paragraphs) when refused.
  uint8_t* Allocate(uint32_t paragraphs, uint32_t& largest);
  // Gives a block back; false when it was not one of ours.
  bool Free(uint8_t* block);
  int64_t FreeDosMemory() const { return free_dos_bytes_; }

 private:
  int32_t pool_bytes_;
  int64_t free_dos_bytes_ = 0;
  std::map<uint8_t*, int64_t> blocks_;
};

}  // namespace vacant
