// The run state: every module-wide variable of one run, alive from start-up
// to the common exit, grouped by the stage that owns it. Flags start false,
// texts empty, as the run expects.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "farstore/store.h"
#include "platform/platform.h"
#include "run/run_end.h"

namespace vacant {

// The screen helpers' inputs: callers set these, then call the helper,
// which writes through Host.
struct ScreenState {
  explicit ScreenState(Platform& host) : Host(host) {}

  Platform& Host;
  int16_t Foreground = 0;
  int16_t Background = 0;
  uint16_t DisplayFlags = 0;
  std::string MessageLine;
  int16_t FirstRow = 0;
  int16_t LastRow = 0;
  int16_t WaitCount = 0;
  int16_t ToneFrequency = 0;
  std::string TitleLine1;
  std::string TitleLine2;
  std::string TitleLine3;
};

// The Wildcat data files: where they were found, how they are opened and
// their handles (0: no file open on it).
struct DataFilesState {
  std::string MakewildPath;
  std::string FileareaPath;
  std::string AllfilesPath;  // set by ReadConfiguration; empty until then
  int16_t OpenMode = 0;
  int16_t DatabaseHandle = 0;
  int16_t AreaHandle = 0;
};

// The scan: what it leaves for the sort and the writer, and the scratch of
// the record being read.
struct ScanState {
  int16_t EntryCount = 0;
  int16_t LongestEntry = 0;
  int64_t NotStored = 0;   // files selected after the store filled, counted only
  bool StoreFull = false;  // the scan stopped at StoreCapacity, or the store's text filled

  // The header's unsigned 16-bit record length, kept whole.
  uint16_t RecordLength = 0;
  // 64-bit, so that a database of more than 2,147,483,647 records reads to
  // its end.
  int64_t RecordNumber = 0;

  // Per record.
  std::string RecordBuffer;
  std::string FileName;
  std::string AreaText;
  // The area number as the record holds it; AreaText keeps only three digits.
  int32_t AreaNumber = 0;
  std::string Description;
  std::string AreaDirectory;
  std::string AreaBuffer;  // one FILEAREA.DAT record, made afresh per lookup
  std::string FileEntry;
};

// The writer: its line buffer, and what it left out or put in place.
struct WriterState {
  std::array<std::string, 301> LineBuffer{};  // slots 1 to 300
  int16_t LineIndex = 1;
  int32_t UnsafeEntries = 0;               // batch entries left out for their bytes
  std::vector<std::string> UnsafeNames;    // the first of them, printable, for standard error
  std::vector<std::string> UnsafeReasons;  // why each of those is left out
  bool OutputInPlace = false;              // its close put the new output file in place
};

// The error screens and the end of the run.
struct FailureState {
  std::string FailureMessage;
  int16_t SavedFailureNumber = 0;
  bool TrapArmed = false;
  bool Ending = false;  // an error screen or the common exit is running
  // What went wrong in the host's terms, set where a failure is found: the
  // line on standard error of a run that does not end with status 0.
  std::string HostReason;
};

// The far record store and the element counter into it, which the scan,
// the writer and the ECode error screen share.
struct RecordStoreState {
  explicit RecordStoreState(Platform& host) : Store(host) {}

  FarStore Store;
  // The store-number variable the common exit releases.
  int16_t StoreNumber = 0;
  int16_t StoreCapacity = 0;
  int16_t Element = 0;
  bool AnyStored = false;
};

struct RunState {
  explicit RunState(Platform& host) : Host(host), Screen(host), Records(host) {}

  Platform& Host;

  // The run sequence's own, read by the stages it calls.
  std::string CommandTail;
  bool PathOption = false;
  bool AutoOption = false;
  std::string OutputName;
  int16_t DosVersion = 0;
  std::string BoardName;

  ScreenState Screen;
  RecordStoreState Records;
  DataFilesState DataFiles;
  ScanState Scan;
  WriterState Writer;
  FailureState Failure;
};

}  // namespace vacant
