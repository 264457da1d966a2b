/*
 * Moves bytes between two counters, the pool and the free DOS memory, and backs each block with
 * host heap memory charged to the second. Free memory starts at zero, so a negative Resize must
 * come before a block of one paragraph or more.
 */
#include "platform/far_pool.h"

#include <algorithm>
#include <cstdlib>

namespace vacant {

FarMemoryPool::~FarMemoryPool() {
  for (auto& [block, bytes] : blocks_) std::free(block);
}

int32_t FarMemoryPool::Resize(int32_t delta_bytes) {
  if (delta_bytes < 0) {
    // Widened before negating: the lowest int32_t has no positive counterpart in 32 bits.
    const int64_t give = -static_cast<int64_t>(delta_bytes);
    if (give > pool_bytes_) return pool_bytes_;
    pool_bytes_ -= static_cast<int32_t>(give);
    free_dos_bytes_ += give;
  } else {
    const int64_t take = std::min<int64_t>(delta_bytes, free_dos_bytes_);
    pool_bytes_ += static_cast<int32_t>(take);
    free_dos_bytes_ -= take;
  }
  return pool_bytes_;
}

uint8_t* FarMemoryPool::Allocate(uint32_t paragraphs, uint32_t& largest) {
  // In 32 bits, 0x10000000 paragraphs would wrap to 0 bytes and pass the check below.
  const int64_t bytes = static_cast<int64_t>(paragraphs) * 16;
  // calloc: zeroed, yet a large block's pages become resident only when the
  // store writes them.
  uint8_t* block = bytes <= free_dos_bytes_
                       ? static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1))
                       : nullptr;
  if (block == nullptr) {
    // Rounds down: 100 free bytes give 6 paragraphs.
    largest = static_cast<uint32_t>(free_dos_bytes_ / 16);
    return nullptr;
  }
  free_dos_bytes_ -= bytes;
  blocks_[block] = bytes;
  return block;
}

bool FarMemoryPool::Free(uint8_t* block) {
  auto found = blocks_.find(block);
  // Null or an already freed block ends here, the counters untouched.
  if (found == blocks_.end()) return false;
  free_dos_bytes_ += found->second;
  std::free(found->first);
  blocks_.erase(found);
  return true;
}

}  // namespace vacant
