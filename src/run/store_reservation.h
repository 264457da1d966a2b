// The store's reservation: sizing store 1 from the run-time's far-memory pool
// and reserving it. The store itself is farstore/store.h.
#pragma once

#include "run/run_state.h"

namespace vacant {

// Keeps 65,536 bytes of the pool, gives the rest back and reserves store 1
// with it, 35 bytes for each element. Sets StoreCapacity and Element. Ends
// the run when the pool cannot be resized (StageEnded, after its line on the
// screen) or the reservation fails (ECodeFailure).
void ReserveRecordStore(Platform& host, RecordStoreState& s);

}  // namespace vacant
