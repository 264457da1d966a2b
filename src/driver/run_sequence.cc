#include "driver/run_sequence.h"

#include <cmath>
#include <cstdio>

#include "dosfile/dos_file.h"
#include "run/screen_display.h"
#include "run/record_store.h"
#include "farstore/sort.h"
#include "run/error_screens.h"
#include "output/writer.h"
#include "platform/dos_path.h"
#include "wildcat/data_files.h"
#include "wildcat/scan.h"

namespace vacant {

namespace {

constexpr size_t kDirectoryRoom = 67;

void ReadOptions(RunState& s) {
  s.CommandTail = TrimBlanks(AsciiUpper(s.Host.CommandLineText()));
  s.OutputName = "VACANT.RPT";
  if (s.CommandTail.find("/AUTO") != std::string::npos) {
    s.PathOption = true;
    s.AutoOption = true;
    s.OutputName = "VACANT.BAT";
  }
  if (s.CommandTail.find("/PATH") != std::string::npos) s.PathOption = true;
}

void ShowHintsAndVersion(RunState& s) {
  if (!s.PathOption) ShowOnRow(s, 20, "To include pathnames in the listing, use VACANT /PATH");
  if (!s.AutoOption) ShowOnRow(s, 22, "To create an INSCRIBE batch file, use VACANT /AUTO");
  GetDosVersion(s.Host, s.DosVersion);
  s.Host.MoveCursor(24, 28);
  s.Host.WriteText("DOS Version ");
  s.Host.WriteText(PictureNumber(s.DosVersion / 100.0));
  s.Host.WriteText(" detected.");
  s.OpenMode = s.DosVersion >= 300 ? kOpenShared : 0;
}

// A status line in the active colour, or shown again in the finished one.
void Status(RunState& s, int16_t colour, int row, std::string_view text) {
  RequestColour(s, colour);
  ShowOnRow(s, row, text);
}

// What the run could not list is said on the screen and in the exit status.
int ShowShortfall(RunState& s) {
  int exit_status = status::kComplete;
  if (s.UnsafeEntries > 0) {
    Status(s, 15, 15, NumberText(s.UnsafeEntries) + " ENTRIES WITH UNSAFE NAMES LEFT OUT");
    exit_status = status::kIncomplete;
  }
  if (s.StoreFull) {
    Status(s, 15, 16, "STORE FULL AT" + NumberText(s.EntryCount) +
                          " FILES - DESCRIBE THESE AND RUN AGAIN");
    exit_status = status::kIncomplete;
  }
  return exit_status;
}

}  // namespace

std::string PictureNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

std::string LocateDataFile(RunState& s, const std::string& name) {
  std::string work = name;
  s.FailureMessage = "Unable to locate " + name;
  int16_t count = 0;
  CountFiles(s.Host, work + '\0', count);
  if (count >= 1) return name;
  std::string buffer(kDirectoryRoom, ' ');
  int16_t drive = 0, ECode = 0;
  DirService(s.Host, dos_action::kGetDirectory, drive, buffer, ECode);
  CountFiles(s.Host, work + '\0', count);
  if (count == 0) {
    buffer.assign(kDirectoryRoom, ' ');
    LocateFile(s.Host, name + '\0', attribute::kNormal, buffer, ECode);
  }
  buffer = TrimTrailingBlanks(AsciiUpper(buffer));
  if (buffer.empty()) FullErrorScreen(s, 0);
  const std::string prefix = std::string(1, static_cast<char>((drive & 0xFF) + 64)) + ":\\";
  if (buffer.compare(1, 2, ":\\") != 0) buffer = prefix + buffer;
  buffer.back() = '\\';
  work = buffer + name;
  CountFiles(s.Host, work + '\0', count);
  if (count == 0) FullErrorScreen(s, 0);
  return work;
}

void RunSequence(RunState& s) {
  ReserveLineBuffer(s);
  ReserveRecordStore(s);
  ClearLineBuffer(s);
  s.Element = 1;
  int16_t mode = 0, columns = 0, rows = 0, memory = 0;
  ProbeDisplay(s, mode, columns, rows, memory, s.DisplayFlags);
  s.TitleLine1 = " VACANT, version 1.10, for Wildcat 3.x BBS data files ";
  s.TitleLine2 = "Lists the files that are waiting for a description";
  s.TitleLine3 = "Free software for the sysops who keep their boards running";
  RequestColour(s, 15);
  DrawTitleFrame(s);
  RequestColour(s, 7);
  s.MakewildPath = LocateDataFile(s, "MAKEWILD.DAT");
  s.FileareaPath = LocateDataFile(s, "FILEAREA.DAT");
  ReadOptions(s);
  ShowHintsAndVersion(s);
  s.TrapArmed = true;

  ReadConfiguration(s);
  OpenFileDatabase(s);
  Status(s, 15, 9, "Reading File Data");
  s.RecordNumber = 0;
  s.Element = 1;
  s.FailureMessage = "ERROR -- reading: ALLFILES.DAT";
  ScanFileDatabase(s);
  Status(s, 11, 9, "Reading File Data");

  Status(s, 15, 11, "Sorting File Data");
  if (s.AnyStored) {
    int16_t ECode = 0;
    StoreSort(s.Store, s.EntryCount, 1, 0, 1, 12, ECode);
    if (ECode > 0) ECodeErrorScreen(s, ECode);
  }
  s.WaitCount = 1;
  TimedWait(s);
  Status(s, 11, 11, "Sorting File Data");

  Status(s, 15, 13, "Writing Output File: " + s.OutputName);
  WriteOutputFile(s);
  Status(s, 11, 13, "Writing Output File: " + s.OutputName);
  const int exit_status = ShowShortfall(s);
  Status(s, 15, 18, "Output file is complete");
  CloseDataFiles(s);
  CommonExit(s, exit_status);
}

namespace {

// A failure while the run is already ending: no second screen and no further
// console call, but the data files are still closed.
int EndAtOnce(RunState& s) {
  CloseDataHandles(s);
  return status::kTrapped;
}

}  // namespace

int RunVacant(Platform& host) {
  RunState s(host);
  try {
    try {
      RunSequence(s);
    } catch (const RuntimeFailure& failure) {
      if (s.Ending) return EndAtOnce(s);
      if (!s.TrapArmed) {
        host.ReportUntrappedFailure(failure);
        return status::kBeforeTrap;
      }
      // Number 0 means "no failure" to the screen, so a failure always counts.
      FullErrorScreen(s, failure.Number > 0 ? failure.Number : failure::kPathOrFileAccess);
    }
  } catch (const RunEnded& end) {
    return end.Status;
  } catch (const RuntimeFailure&) {
    // A failure inside an error screen or the common exit.
    return EndAtOnce(s);
  } catch (const RunInterrupted& interrupt) {
    return 128 + interrupt.Signal;
  }
  return status::kTrapped;
}

}  // namespace vacant
