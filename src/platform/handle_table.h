// The table of open files behind DOS handles, for every host: handles are 5
// and up (0 to 4 are DOS's standard devices, and 0 is never given out), at
// most kMaxHandles open at once. Slot is the host's record of one open file;
// its InUse() says whether it holds one.
#pragma once

#include <array>

namespace vacant {

constexpr int kFirstDosHandle = 5;
constexpr int kMaxDosHandles = 20;

template <class Slot>
class HandleTable {
 public:
  static constexpr int kFirstHandle = kFirstDosHandle;
  static constexpr int kMaxHandles = kMaxDosHandles;

  // The open file of a handle; nullptr when the handle holds none.
  Slot* Find(int handle) {
    const int index = handle - kFirstHandle;
    if (index < 0 || index >= kMaxHandles || !slots_[index].InUse()) return nullptr;
    return &slots_[index];
  }
  // The first free slot; nullptr when every handle is taken.
  Slot* Free() {
    for (Slot& slot : slots_)
      if (!slot.InUse()) return &slot;
    return nullptr;
  }
  int HandleOf(const Slot& slot) const {
    return kFirstHandle + static_cast<int>(&slot - slots_.data());
  }

  auto begin() { return slots_.begin(); }
  auto end() { return slots_.end(); }

 private:
  std::array<Slot, kMaxHandles> slots_{};
};

}  // namespace vacant
