// The payload's heap, between the end of its bss and its stack.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dos {

// Takes the bytes from start to end (both 16-byte aligned) for malloc.
void HeapInit(uintptr_t start, uintptr_t end);
// Bytes never yet handed out (the room between the highest block and the end).
size_t HeapUntouched();

}  // namespace dos
