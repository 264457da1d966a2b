// The output file: the report VACANT.RPT, or with /AUTO the batch file
// VACANT.BAT that calls INSCRIBE once for each file without a description.
#pragma once

#include <string>
#include <string_view>

#include "run/run_state.h"

namespace vacant {

// The buffer is written out once more lines than this wait in it.
constexpr int16_t kFlushThreshold = 300 - 8;

// How many of the entries left out of VACANT.BAT are kept for standard error.
constexpr size_t kUnsafeNamesKept = 20;

// Every slot 80 blanks; LineIndex 1.
void ReserveLineBuffer(WriterState& s);
// Every slot empty; LineIndex 1.
void ClearLineBuffer(WriterState& s);
// What the run sequence read that the output follows.
struct OutputRequest {
  const std::string& OutputName;
  const std::string& BoardName;  // the report's heading
  bool PathOption;
  bool AutoOption;
};
// Writes the heading and one line per stored entry, then closes the file.
// The caller names the output file in FailureMessage from its creation to
// its close; a failed read of the store throws ECodeFailure.
void WriteOutputFile(Platform& host, const OutputRequest& request, const DataFilesState& files,
                     RecordStoreState& records, const ScanState& scan, WriterState& writer);
// Writes the non-empty slots in order, empties them; LineIndex 1.
void FlushLineBuffer(Platform& host, WriterState& s);

// For the report: a byte that would break a line (below 32, or 127) becomes '?'.
std::string ReportSafe(std::string_view text);
// For the batch file: false when a byte could add a command or a line
// (below 32, 127, | < > &), is cmd.exe's escape or quote (^ "), or splits
// the argument (a blank); otherwise the text with each '%' doubled.
bool BatchSafe(std::string_view text, std::string& escaped);
// For the batch file: false for a name that is blanks only, . or .., or
// holds \, / or :, which INSCRIBE would take for a directory, a drive or
// another path, * or ?, a wildcard, or whose base name (before any dot, in
// any case) is a DOS device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9,
// CLOCK$).
bool BatchNameSafe(std::string_view name);
// Whether a base name (before any dot, in any case) is a DOS device.
bool DosDeviceName(std::string_view name);
// Why an entry is left out of VACANT.BAT, for standard error ("^ is cmd.exe's
// escape", "line over 127 characters"): the first rule it breaks, in the
// order the README lists them; "" for an entry that breaks none. line_length
// is its INSCRIBE line's, each '%' counted twice.
std::string UnsafeReason(std::string_view directory, std::string_view name, size_t line_length);
}  // namespace vacant
