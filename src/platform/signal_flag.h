// One flag that every host's signal handlers raise when something arrives
// for the platform to act on (an interrupt, job control, a resize). The
// platform's service calls, each record's read among them, look only at the
// flag, and ask the host what came only when it is up.
#pragma once

#include <atomic>

namespace vacant {

namespace signal_flag {

// Lock-free, so a signal handler may touch it.
inline std::atomic<int> raised{0};
static_assert(std::atomic<int>::is_always_lock_free);

// From a signal handler, or the thread a console's handler runs on, after
// the event itself is recorded.
inline void Raise() noexcept { raised.store(1, std::memory_order_release); }
// One relaxed load: the whole cost of a service call when nothing came.
inline bool Up() noexcept { return raised.load(std::memory_order_relaxed) != 0; }
// Lowered before the host looks at what came, so that an event arriving
// meanwhile raises it again.
inline void Lower() noexcept { raised.exchange(0, std::memory_order_acq_rel); }

}  // namespace signal_flag

}  // namespace vacant
