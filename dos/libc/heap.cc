// malloc and its kin over the heap. Small blocks (up to kSmallLimit bytes)
// come from one free list per 16-byte size and go back to it; larger ones
// from an address-ordered free list whose neighbours merge, and from the
// untouched top. Every block has a 16-byte header and 16-byte alignment.
#include "heap.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace dos {

namespace {

constexpr size_t kHeader = 16;
constexpr size_t kSmallLimit = 512;

struct Block {
  size_t Size;  // bytes including the header
  Block* Next;  // while free
  uint32_t Pad[2];
};
static_assert(sizeof(Block) == kHeader);

uintptr_t top = 0;
uintptr_t limit = 0;
Block* small_free[kSmallLimit / 16 + 1];
Block* large_free = nullptr;

size_t Rounded(size_t bytes) { return (bytes + kHeader + 15) & ~static_cast<size_t>(15); }

Block* FromTop(size_t size) {
  if (size > limit - top) return nullptr;
  Block* b = reinterpret_cast<Block*>(top);
  top += size;
  b->Size = size;
  return b;
}

Block* TakeLarge(size_t size) {
  for (Block** link = &large_free; *link != nullptr; link = &(*link)->Next) {
    Block* b = *link;
    if (b->Size < size) continue;
    if (b->Size - size >= kSmallLimit + kHeader) {
      // The rest stays in the list, in the same place.
      Block* rest = reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(b) + size);
      rest->Size = b->Size - size;
      rest->Next = b->Next;
      *link = rest;
      b->Size = size;
    } else {
      *link = b->Next;
    }
    return b;
  }
  return FromTop(size);
}

void GiveLarge(Block* b) {
  Block** link = &large_free;
  Block* before = nullptr;
  while (*link != nullptr && *link < b) {
    before = *link;
    link = &(*link)->Next;
  }
  b->Next = *link;
  *link = b;
  if (b->Next != nullptr &&
      reinterpret_cast<uintptr_t>(b) + b->Size == reinterpret_cast<uintptr_t>(b->Next)) {
    b->Size += b->Next->Size;
    b->Next = b->Next->Next;
  }
  if (before != nullptr &&
      reinterpret_cast<uintptr_t>(before) + before->Size == reinterpret_cast<uintptr_t>(b)) {
    before->Size += b->Size;
    before->Next = b->Next;
    b = before;
  }
  // The last free block, when it touches the top, goes back to it.
  if (b->Next == nullptr && reinterpret_cast<uintptr_t>(b) + b->Size == top) {
    Block** last = &large_free;
    while (*last != b) last = &(*last)->Next;
    *last = nullptr;
    top = reinterpret_cast<uintptr_t>(b);
  }
}

}  // namespace

void HeapInit(uintptr_t start, uintptr_t end) {
  top = start;
  limit = end;
}

size_t HeapUntouched() { return limit - top; }

}  // namespace dos

using dos::Block;

extern "C" void* malloc(size_t bytes) {
  if (bytes > (1u << 30)) {
    errno = ENOMEM;
    return nullptr;
  }
  const size_t size = dos::Rounded(bytes);
  Block* b;
  if (size <= dos::kSmallLimit + dos::kHeader) {
    Block*& list = dos::small_free[(size - dos::kHeader) / 16];
    b = list;
    if (b != nullptr) {
      list = b->Next;
    } else {
      b = dos::FromTop(size);
    }
  } else {
    b = dos::TakeLarge(size);
  }
  if (b == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  return reinterpret_cast<char*>(b) + dos::kHeader;
}

extern "C" void free(void* p) {
  if (p == nullptr) return;
  Block* b = reinterpret_cast<Block*>(static_cast<char*>(p) - dos::kHeader);
  if (b->Size <= dos::kSmallLimit + dos::kHeader) {
    Block*& list = dos::small_free[(b->Size - dos::kHeader) / 16];
    b->Next = list;
    list = b;
  } else {
    dos::GiveLarge(b);
  }
}

extern "C" void* calloc(size_t count, size_t each) {
  if (each != 0 && count > static_cast<size_t>(-1) / each) return nullptr;
  void* p = malloc(count * each);
  if (p != nullptr) std::memset(p, 0, count * each);
  return p;
}

extern "C" void* realloc(void* p, size_t bytes) {
  if (p == nullptr) return malloc(bytes);
  Block* b = reinterpret_cast<Block*>(static_cast<char*>(p) - dos::kHeader);
  const size_t have = b->Size - dos::kHeader;
  if (bytes <= have) return p;
  void* q = malloc(bytes);
  if (q == nullptr) return nullptr;
  std::memcpy(q, p, have);
  free(p);
  return q;
}

// Alignment beyond the heap's own 16 bytes is refused.
extern "C" void* aligned_alloc(size_t alignment, size_t bytes) {
  return alignment <= 16 ? malloc(bytes) : nullptr;
}

extern "C" int posix_memalign(void** out, size_t alignment, size_t bytes) {
  *out = aligned_alloc(alignment, bytes);
  return *out != nullptr ? 0 : ENOMEM;
}
