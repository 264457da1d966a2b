/*
 * Puts the last messages of a failing run on the lower rows of the screen and ends the run. Inputs
 * travel through the run state: the small helpers below fill in s.Screen before they call the
 * display routines, and the saved failure number picks both the wording and the exit status. Where
 * a screen waits for the reader, it does so before CommonExit, which drops unfinished output,
 * releases the store, closes the data handles and only then throws. Since the end is an exception,
 * code placed after a call to an error screen is not reached.
 */
#include "run/error_screens.h"

#include "dosfile/dos_file.h"
#include "run/screen_display.h"

namespace vacant {

namespace {

void Blank(ScreenState& s, int16_t first, int16_t last) {
  s.FirstRow = first;
  s.LastRow = last;
  BlankRows(s);
}

void Wait(ScreenState& s, int16_t seconds) {
  s.WaitCount = seconds;
  TimedWait(s);
}

void Tone(ScreenState& s, int16_t hertz) {
  s.ToneFrequency = hertz;
  SoundTone(s);
}

}  // namespace

// 5 gives " 5" and -5 gives "-5", so callers join the result straight to a word. The value is
// widened before it is negated, as the lowest int32_t has no positive counterpart in 32 bits.
std::string NumberText(int32_t value) {
  std::string text(1, value < 0 ? '-' : ' ');
  text += std::to_string(value < 0 ? -static_cast<int64_t>(value) : value);
  return text;
}

void FullErrorScreen(RunState& s, int failure_number) {
  s.Failure.Ending = true;
  Blank(s.Screen, screen_row::kFailureMessage, screen_row::kTerminate);
  s.Host.MoveCursor(screen_row::kFailureMessage, 0);
  Tone(s.Screen, 660);
  Tone(s.Screen, 550);
  s.Failure.SavedFailureNumber = static_cast<int16_t>(failure_number);
  if (!s.Failure.FailureMessage.empty()) {
    s.Screen.MessageLine = s.Failure.FailureMessage;
    ShowCentred(s.Screen);
    // DeviceErrorScreen sets a text for three numbers only; emptied here, the line stays blank for
    // another number above 69 instead of showing this message twice.
    s.Screen.MessageLine.clear();
  }
  // Does not return, so the rest serves numbers up to 69: 53 gets a traceback and ends with
  // kTrapped, 0 gets none and ends with kNotLocated.
  if (s.Failure.SavedFailureNumber > 69) DeviceErrorScreen(s);
  s.Host.DiscardFiles();
  if (s.Failure.SavedFailureNumber != 0)
    ShowOnRow(s.Screen, screen_row::kTraceback,
              " ++ TRACEBACK:" + NumberText(s.Failure.SavedFailureNumber));
  // Starts at row 22, so the message on row 20 and the traceback on row 21 stay readable during
  // the wait.
  Blank(s.Screen, screen_row::kErrorLine, screen_row::kTerminate);
  ShowOnRow(s.Screen, screen_row::kErrorLine, ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<");
  s.Host.DiscardFiles();
  ShowOnRow(s.Screen, screen_row::kTerminate,
            " Program will terminate in 15 seconds - or strike any key ");
  Wait(s.Screen, 15);
  CommonExit(s, s.Failure.SavedFailureNumber != 0 ? status::kTrapped : status::kNotLocated);
}

void DeviceErrorScreen(RunState& s) {
  s.Failure.Ending = true;
  const int number = s.Failure.SavedFailureNumber;
  if (number == failure::kPermissionDenied) {
    s.Screen.MessageLine = "DOS REFUSES ACCESS TO TARGET FILE - CHECK DIRECTORY";
  } else if (number == failure::kDriveNotReady) {
    s.Screen.MessageLine = "FLOPPY DISK DOOR IS OPEN - CLOSE IT, THEN START OVER";
  } else if (number == failure::kDiskMediaError) {
    s.Screen.MessageLine = "FAULTY FLOPPY DISK - PLEASE USE ANOTHER";
  }
  Blank(s.Screen, screen_row::kErrorLine, screen_row::kTerminate);
  s.Host.MoveCursor(screen_row::kErrorLine, 0);
  ShowCentred(s.Screen);
  // Numbers above the last device failure skip the wait and go straight to the exit.
  if (number >= failure::kPermissionDenied && number <= failure::kDiskMediaError) {
    s.Host.SetColours(screen_colour::kNormal, screen_colour::kBackground);
    s.Host.DiscardFiles();
    ShowOnRow(s.Screen, screen_row::kTerminate,
              "Program will terminate in 15 seconds - or strike any key");
    Wait(s.Screen, 15);
  }
  CommonExit(s, status::kTrapped);
}

void ECodeErrorScreen(RunState& s, int16_t ECode) {
  s.Failure.Ending = true;
  if (s.Failure.HostReason.empty())
    s.Failure.HostReason = "ECode error" + NumberText(ECode) + " at element" +
                           NumberText(s.Records.Element) + " (" + s.Failure.FailureMessage + ")";
  Blank(s.Screen, screen_row::kTraceback, screen_row::kTerminate);
  ShowOnRow(s.Screen, screen_row::kErrorLine,
            "ECode error:" + NumberText(ECode) + ", Element:" + NumberText(s.Records.Element));
  CommonExit(s, status::kFileOrStore);
}

// A handle of 0 counts as closed, so a second call does nothing.
void CloseDataHandles(Platform& host, DataFilesState& s) {
  int16_t rc = 0;
  if (s.DatabaseHandle != 0) CloseHandle(host, s.DatabaseHandle, rc);
  // FILEAREA.DAT too, so that an early end leaves no handle open.
  if (s.AreaHandle != 0) CloseHandle(host, s.AreaHandle, rc);
  // Closed once only, even if a failure after this ends the run at once.
  s.DatabaseHandle = 0;
  s.AreaHandle = 0;
}

void CommonExit(RunState& s, int exit_status) {
  s.Failure.Ending = true;
  // On a normal end the output is closed already; open here, it is not
  // complete and must not replace the old one.
  s.Host.DiscardFiles();
  // StoreNumber is 0 until ReserveRecordStore sets it, just before it reserves; a run that ends
  // earlier skips the release. The ECode of the release is not tested, so the handles are closed
  // whatever it says.
  if (s.Records.StoreNumber > 0) {
    int32_t size = 0;
    int16_t ECode = 0;
    s.Records.Store.StoreControl(store_action::kRelease, s.Records.StoreNumber, size, 0, ECode);
  }
  CloseDataHandles(s.Host, s.DataFiles);
  s.Host.MoveCursor(screen_row::kExit, screen_row::kExitColumn);
  s.Host.SetColours(screen_colour::kNormal, screen_colour::kBackground);
  s.Host.WriteLine("");
  throw RunEnded{exit_status};
}

}  // namespace vacant
