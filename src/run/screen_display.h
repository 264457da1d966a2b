// The fixed 80x25 layout and its helpers: colour schemes, frame, centred
// lines, blanked rows, the timed wait and the tone. Inputs come from the
// screen's variables of the run state, set by the caller just before.
#pragma once

#include <cstdint>

#include "run/run_state.h"

namespace vacant {

// The colours the stages ask for, always on background 0.
namespace screen_colour {
constexpr int16_t kNormal = 7;   // light grey: the frame, the hints, the error screens
constexpr int16_t kActive = 15;  // bright white: the board's name, a stage under way
constexpr int16_t kDone = 11;    // light cyan: a stage finished
constexpr int16_t kBackground = 0;
}  // namespace screen_colour

// The rows (and the columns of the lines not centred) the stages write on.
namespace screen_row {
constexpr int kBoardName = 7;
constexpr int kReading = 9;
constexpr int kDatabaseFault = 10;  // ALLFILES.DAT not located, or its record length invalid
constexpr int kSorting = 11;
constexpr int kWriting = 13;
constexpr int kUnsafeEntries = 15;
constexpr int kStoreFull = 16;
constexpr int kComplete = 18;
constexpr int kPathHint = 20;
constexpr int kAutoHint = 22;
constexpr int kDosVersion = 24;
constexpr int kDosVersionColumn = 28;
// The error screens keep to rows 20 to 23.
constexpr int kFailureMessage = 20;
constexpr int kTraceback = 21;
constexpr int kErrorLine = 22;  // the ECode line, the plea to write it down, a device text
constexpr int kTerminate = 23;  // "Program will terminate in 15 seconds"
constexpr int kSetmem = 22;     // "Unable to use Setmem", before the frame is drawn
constexpr int kSetmemColumn = 30;
// Where the common exit leaves the cursor: the frame's last inner row, at its right edge.
constexpr int kExit = 23;
constexpr int kExitColumn = 79;
}  // namespace screen_row

// Asks the display what it is; only DisplayFlags decides anything.
void ProbeDisplay(ScreenState& s, int16_t& Mode, int16_t& Columns, int16_t& Rows,
                  int16_t& VideoMemory, uint16_t& DisplayFlags);
// Maps Foreground/Background through the scheme DisplayFlags selects, stores
// the mapped pair back and sets it.
void SelectColour(ScreenState& s);
// Clears the screen, draws the frame, the non-empty titles and the separator.
void DrawTitleFrame(ScreenState& s);
// Prints MessageLine (cut to 76 characters in place) centred on the cursor's row.
void ShowCentred(ScreenState& s);
// Blanks columns 2 to 78 of rows FirstRow to LastRow.
void BlankRows(ScreenState& s);
// Waits WaitCount seconds, in tenths on the clock; a key ends it. WaitCount is 0 after.
// No wait when the screen has no reader.
void TimedWait(ScreenState& s);
// Sounds ToneFrequency for two clock ticks, only when the screen has a reader.
void SoundTone(ScreenState& s);

// Puts the cursor on a row (column kept), sets MessageLine and shows it centred.
void ShowOnRow(ScreenState& s, int row, std::string_view text);
// Foreground = colour, Background = 0, SelectColour.
void RequestColour(ScreenState& s, int16_t colour);

}  // namespace vacant
