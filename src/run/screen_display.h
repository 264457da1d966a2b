// The fixed 80x25 layout and its helpers: colour schemes, frame, centred
// lines, blanked rows, the timed wait and the tone. Inputs come from the
// shared variables of the run state, set by the caller just before.
#pragma once

#include <cstdint>

#include "run/run_state.h"

namespace vacant {

// Asks the display what it is; only DisplayFlags decides anything.
void ProbeDisplay(RunState& s, int16_t& Mode, int16_t& Columns, int16_t& Rows, int16_t& VideoMemory,
                  uint16_t& DisplayFlags);
// Maps Foreground/Background through the scheme DisplayFlags selects, stores
// the mapped pair back and sets it.
void SelectColour(RunState& s);
// Clears the screen, draws the frame, the non-empty titles and the separator.
void DrawTitleFrame(RunState& s);
// Prints MessageLine (cut to 76 characters in place) centred on the cursor's row.
void ShowCentred(RunState& s);
// Blanks columns 2 to 78 of rows FirstRow to LastRow.
void BlankRows(RunState& s);
// Waits WaitCount seconds, in tenths on the clock; a key ends it. WaitCount is 0 after.
// No wait when the screen has no reader.
void TimedWait(RunState& s);
// Sounds ToneFrequency for two clock ticks, only when the screen has a reader.
void SoundTone(RunState& s);

// Puts the cursor on a row (column kept), sets MessageLine and shows it centred.
void ShowOnRow(RunState& s, int row, std::string_view text);
// Foreground = colour, Background = 0, SelectColour.
void RequestColour(RunState& s, int16_t colour);

}  // namespace vacant
