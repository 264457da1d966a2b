// The scan: every live record of ALLFILES.DAT whose description is empty or
// says "dropped carrier" becomes a FileEntry in store 1.
#pragma once

#include "run/run_state.h"

namespace vacant {

// Reads from record 1 to the end of the file. Stores until Element reaches
// StoreCapacity or the store's text is full (StoreFull is then set), then
// only counts the selected records in NotStored. Leaves AnyStored,
// EntryCount, LongestEntry, Element and NotStored. A failing file or store
// routine throws ECodeFailure, for the run sequence's ECode error screen.
void ScanFileDatabase(Platform& host, DataFilesState& files, RecordStoreState& records,
                      ScanState& scan, bool PathOption);
// Puts FileEntry under Element. A full text (ECode 10) sets StoreFull and
// stores nothing; any other ECode > 0 throws ECodeFailure.
void StoreEntry(RecordStoreState& records, ScanState& scan);
// True when the text holds "DROPPED CARRIER" in any mixture of case.
bool ContainsDroppedCarrier(std::string_view text);

}  // namespace vacant
