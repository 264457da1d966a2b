// A memory allocator for the store's tests: real blocks from new[], a limit
// on the bytes it hands out, and switches that make it refuse.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>

#include "platform/platform.h"

namespace vacant::farstore_test {

class TestAllocator : public MemoryAllocator {
 public:
  explicit TestAllocator(uint32_t limit_bytes = 1u << 20) : limit_bytes_(limit_bytes) {}

  uint8_t* AllocateParagraphs(uint32_t paragraphs, uint32_t& largest) override {
    const uint32_t available = (limit_bytes_ - in_use_bytes_) / 16;
    if (RefuseAllocation || paragraphs > available) {
      largest = available;
      return nullptr;
    }
    auto block = std::make_unique<uint8_t[]>(paragraphs * 16);
    // Fresh memory holds rubbish, so nothing may rely on it being zero.
    std::memset(block.get(), 0xA5, paragraphs * 16);
    uint8_t* address = block.get();
    in_use_bytes_ += paragraphs * 16;
    blocks_[address] = {std::move(block), paragraphs * 16};
    ++Allocations;
    return address;
  }

  bool FreeParagraphs(uint8_t* block) override {
    auto found = blocks_.find(block);
    if (RefuseFree || found == blocks_.end()) return false;
    in_use_bytes_ -= found->second.Bytes;
    blocks_.erase(found);
    return true;
  }

  // Working memory holds rubbish too; it is counted apart from the blocks.
  uint8_t* AllocateWorkspace(size_t bytes) override {
    if (RefuseWorkspace) return nullptr;
    uint8_t* block = new uint8_t[bytes];
    std::memset(block, 0x5A, bytes);
    ++WorkspacesHeld;
    return block;
  }
  void FreeWorkspace(uint8_t* block) override {
    --WorkspacesHeld;
    delete[] block;
  }

  uint32_t BlocksHeld() const { return static_cast<uint32_t>(blocks_.size()); }

  bool RefuseWorkspace = false;
  int WorkspacesHeld = 0;
  bool RefuseAllocation = false;
  bool RefuseFree = false;
  int Allocations = 0;

 private:
  struct Held {
    std::unique_ptr<uint8_t[]> Memory;
    uint32_t Bytes;
  };
  uint32_t limit_bytes_;
  uint32_t in_use_bytes_ = 0;
  std::map<uint8_t*, Held> blocks_;
};

}  // namespace vacant::farstore_test
