// The store's quicksort: orders elements 1 to Last by a key at the front of
// each text, exchanging directory entries, never moving texts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "farstore/store.h"

namespace vacant {

// Action codes of StoreSort.
namespace sort_action {
constexpr int16_t kAscending = 0;
constexpr int16_t kDescending = 2;
}  // namespace sort_action

// Action 2 sorts descending, any other ascending. KeyStart counts from 1 (0
// counts as 1); KeyLength 0 means the whole text. ECode: 0, 3 when the store
// number is outside 0 to 19 or the store holds no reservation, or 8 when Last
// lies beyond the store's count (nothing is changed then). A key byte beyond
// a text's end counts as a blank. Allocates nothing (see SortWorkspaceBytes).
void StoreSort(FarStore& Store, int16_t Last, int16_t StoreNumber, int16_t Action, int16_t KeyStart,
               int16_t KeyLength, int16_t& ECode);

// The sort works in memory the store takes when it is reserved: this many
// bytes for a store of entries elements.
size_t SortWorkspaceBytes(uint32_t entries);

}  // namespace vacant
