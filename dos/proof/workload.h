// A fixed workload over the core's own sources, the same on every target:
// generated ALLFILES.DAT records go through the record parser, the chosen
// entries into the far store, the store's quicksort orders them, and the
// batch-file writer writes VACANT.BAT, whose bytes make the digest. DOS and
// POSIX builds of it must print the same line.
#pragma once

#include <cstdint>
#include <string>

namespace vacant::proof {

struct WorkloadResult {
  uint64_t Digest = 0;  // FNV-1a over every byte written to VACANT.BAT
  int Records = 0;
  int Entries = 0;  // records without a description, stored
  int Unsafe = 0;   // entries the writer left out of VACANT.BAT
  uint32_t Bytes = 0;
};

// Runs the workload over records generated records. A RunEnded thrown by
// the core passes to the caller.
WorkloadResult RunWorkload(int records);
// "digest D records R entries E unsafe U bytes B", D in 16 hex digits.
std::string ResultLine(const WorkloadResult& result);
// Opens a file database that is not there: the core ends the run on its
// screen and the common exit throws RunEnded, which this does not catch.
void OpenMissingDatabase();
// Called between records (0 to records - 1); the DOS build makes a DOS call
// here so that a Ctrl-C is seen, the POSIX build does nothing.
extern void (*gBetweenRecords)(int record);

}  // namespace vacant::proof
