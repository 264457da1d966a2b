#include "driver/run_sequence.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>

#include "dosfile/dos_file.h"
#include "farstore/sort.h"
#include "output/writer.h"
#include "platform/dos_path.h"
#include "platform/output_end.h"
#include "run/error_screens.h"
#include "run/screen_display.h"
#include "run/store_reservation.h"
#include "wildcat/data_files.h"
#include "wildcat/scan.h"

namespace vacant {

namespace {

// VACANT_VERSION comes from project() in CMakeLists.txt, the one place it is written.
constexpr std::string_view kVersionLine =
    "VACANT " VACANT_VERSION ", for Wildcat 3.x BBS data files";

// The usage text, within 79 columns; drives and signals in the host's terms.
constexpr std::string_view kUsageText =
#ifdef VACANT_DOS
    "Usage: VACANT [/PATH] [/AUTO]\n"
#else
    "Usage: vacant [/PATH] [/AUTO]\n"
#endif
    "\n"
    "Lists the files of a Wildcat 3.x board whose description is empty, blank or\n"
    "\"DROPPED CARRIER\", sorted by name. Run it in the board's directory (where\n"
    "MAKEWILD.DAT and FILEAREA.DAT are), or with them in a PATH directory.\n"
    "\n"
    "  (no option)  the report VACANT.RPT, file names only\n"
    "  /PATH        the report with each file's area directory before its name\n"
    "  /AUTO        the batch file VACANT.BAT, one INSCRIBE line per file\n"
    "               (implies /PATH)\n"
    "\n"
    "The output goes to the current directory, replacing an old one only when\n"
    "complete.\n"
    "\n"
#ifdef VACANT_DOS
// DOS's drives are its own.
#elif defined(_WIN32)
    "Drives: each DOS drive comes from the first of these that places it:\n"
    "VACANT_DRIVE_<letter>=<folder> (\"\" leaves the drive unmapped), e.g. for a\n"
    "board kept for DOSBox in D:\\dosc: VACANT_DRIVE_C=D:\\dosc; the board's folder\n"
    "(D:\\dosc\\wc30 holding a MAKEWILD.DAT that names C:\\WC30\\ makes D:\\dosc C:);\n"
    "the mount lines of DOSBox's configuration (%LOCALAPPDATA%\\DOSBox\\*.conf and\n"
    "the files VACANT_DOSBOX_CONF names); the system's drive of that letter. All\n"
    "but the variable count only where the file sought is.\n"
#else
    "Drives: each DOS drive comes from the first of these that places it:\n"
    "VACANT_DRIVE_<letter>=<host folder> (\"\" leaves the drive unmapped), e.g.\n"
    "VACANT_DRIVE_C=/home/bbs/dosc; the board's folder (/home/bbs/dosc/wc30\n"
    "holding a MAKEWILD.DAT that names C:\\WC30\\ makes /home/bbs/dosc C:); the\n"
    "mount lines of DOSBox's configuration (~/.dosbox/*.conf,\n"
    "~/.config/dosbox/*.conf, also of the board folder's owner, and the files\n"
    "VACANT_DOSBOX_CONF names); for C: and Z:, the host root /. All but the\n"
    "variable count only where the file sought is.\n"
#endif
#ifndef VACANT_DOS
    "\n"
#endif
    "Exit status: 0 complete; 1 output written but not every file listed; 2 a data\n"
    "file not located; 3 a file or store error (ECode) or an invalid data file; 4 a\n"
#ifdef VACANT_DOS
    "run-time failure; 5 a failure before the run could start; 130 Ctrl-C or\n"
    "Ctrl-Break; 252 an internal fault; 253 no 386, no XMS driver (HIMEM.SYS) or\n"
    "too little extended memory; 254 VACANT.EXE unreadable; 255 a CPU fault.\n"
#elif defined(_WIN32)
    "run-time failure; 5 a failure before the run could start; 130 Ctrl-C or\n"
    "Ctrl-Break.\n"
#else
    "run-time failure; 5 a failure before the run could start; 128+N signal N.\n"
#endif
    "Every status but 0 also writes one line beginning \"vacant: \" on standard error.\n"
    "\n"
    "  --help, -h, /?   this text        --version, -V   the version\n"
#ifndef VACANT_DOS
    "  --drives         the drive map a run here would use, and where each drive\n"
    "                   came from; writes no file\n"
#endif
    ;

// The output file a command line asks for.
std::string OutputFileName(const std::string& command_line) {
  return AsciiUpper(command_line).find("/AUTO") != std::string::npos ? "VACANT.BAT" : "VACANT.RPT";
}

void ReadOptions(RunState& s) {
  s.CommandTail = TrimBlanks(AsciiUpper(s.Host.CommandLineText()));
  s.OutputName = OutputFileName(s.CommandTail);
  if (s.CommandTail.find("/AUTO") != std::string::npos) {
    s.PathOption = true;
    s.AutoOption = true;
  }
  if (s.CommandTail.find("/PATH") != std::string::npos) s.PathOption = true;
}

void ShowHintsAndVersion(Platform& host, ScreenState& screen, DataFilesState& files,
                         bool PathOption, bool AutoOption, int16_t& DosVersion) {
  if (!PathOption)
    ShowOnRow(screen, screen_row::kPathHint,
              "To include pathnames in the listing, use VACANT /PATH");
  if (!AutoOption)
    ShowOnRow(screen, screen_row::kAutoHint, "To create an INSCRIBE batch file, use VACANT /AUTO");
  GetDosVersion(host, DosVersion);
  host.MoveCursor(screen_row::kDosVersion, screen_row::kDosVersionColumn);
  host.WriteText("DOS Version ");
  host.WriteText(PictureNumber(DosVersion / 100.0));
  host.WriteText(" detected.");
  files.OpenMode = DosVersion >= 300 ? kOpenShared : 0;
}

// A status line in the active colour, or shown again in the finished one.
void Status(ScreenState& s, int16_t colour, int row, std::string_view text) {
  RequestColour(s, colour);
  ShowOnRow(s, row, text);
}

// A count as a sysop reads it: 13,048.
std::string GroupedNumber(int64_t value) {
  std::string digits = std::to_string(value);
  for (int at = static_cast<int>(digits.size()) - 3; at > (value < 0 ? 1 : 0); at -= 3)
    digits.insert(static_cast<size_t>(at), 1, ',');
  return digits;
}

// What the run could not list is said on the screen, on standard error and
// in the exit status.
int ShowShortfall(ScreenState& screen, const WriterState& writer, const ScanState& scan,
                  const std::string& OutputName, std::string& HostReason) {
  int exit_status = status::kComplete;
  std::string reason;
  if (writer.UnsafeEntries > 0) {
    Status(screen, screen_colour::kActive, screen_row::kUnsafeEntries,
           NumberText(writer.UnsafeEntries) + (writer.UnsafeEntries == 1
                                                   ? " ENTRY WITH AN UNSAFE NAME LEFT OUT"
                                                   : " ENTRIES WITH UNSAFE NAMES LEFT OUT"));
    exit_status = status::kIncomplete;
    reason = std::to_string(writer.UnsafeEntries) +
             (writer.UnsafeEntries == 1 ? " entry left out of " : " entries left out of ") +
             OutputName + " for names INSCRIBE cannot be given safely:";
    for (size_t i = 0; i < writer.UnsafeNames.size(); ++i) {
      reason += (i == 0 ? " \"" : ", \"") + writer.UnsafeNames[i] + "\"";
      if (i < writer.UnsafeReasons.size() && !writer.UnsafeReasons[i].empty())
        reason += " (" + writer.UnsafeReasons[i] + ")";
    }
    if (writer.UnsafeEntries > static_cast<int32_t>(writer.UnsafeNames.size()))
      reason +=
          " and " + std::to_string(writer.UnsafeEntries - writer.UnsafeNames.size()) + " more";
  }
  // A store that filled with the last selected file still listed them all.
  if (scan.StoreFull && scan.NotStored > 0) {
    Status(screen, screen_colour::kActive, screen_row::kStoreFull,
           "STORE FULL AT" + NumberText(scan.EntryCount) + " FILES - DESCRIBE THESE AND RUN AGAIN");
    exit_status = status::kIncomplete;
    if (!reason.empty()) reason += "; ";
    // The entries left out of VACANT.BAT were stored but are not listed.
    reason +=
        "the store filled: " + GroupedNumber(int64_t{scan.EntryCount} - writer.UnsafeEntries) +
        " of " + GroupedNumber(int64_t{scan.EntryCount} + scan.NotStored) + " listed in " +
        OutputName + "; describe them and run again for the rest";
  }
  HostReason = reason;
  return exit_status;
}

// "--help", "-h", "/?": the usage; "--version", "-V": the version line.
std::optional<std::string> InformationFor(std::string_view command_line) {
  const std::string whole = AsciiUpper(command_line);
  if (whole == "--HELP" || whole == "-H" || whole == "/?") return std::string(kUsageText);
  if (whole == "--VERSION" || whole == "-V") return std::string(kVersionLine) + "\n";
  return std::nullopt;
}

// "--drives": the drive map a run would use, found as a run finds
// MAKEWILD.DAT and the database it names, with no screen and no file
// written; status 2, with the map so far, when MAKEWILD.DAT is nowhere.
bool AsksForDrives(std::string_view command_line) { return AsciiUpper(command_line) == "--DRIVES"; }

int ShowDrives(Platform& host, FailureState& failure) {
  const std::optional<std::string> makewild = FindDataFile(host, failure, "MAKEWILD.DAT");
  std::string allfiles;
  if (makewild) {
    allfiles = NamedDatabase(host, *makewild);
    host.Files().BoardFound(*makewild, allfiles);
  }
  host.WriteInformation(host.Files().DriveMapText(allfiles));
  return makewild ? status::kComplete : status::kNotLocated;
}

}  // namespace

std::string PictureNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

std::optional<std::string> FindDataFile(Platform& host, FailureState& failure,
                                        const std::string& name) {
  std::string work = name;
  failure.FailureMessage = "Unable to locate " + name;
  int16_t count = 0;
  CountFiles(host, work + '\0', count);
  if (count >= 1) return name;
  // DOS's 67 characters; a host's PATH entry is as long as its system lets it be.
  const size_t room = host.Files().DirectoryRoom();
  std::string buffer(room, ' ');
  int16_t drive = 0, ECode = 0;
  DirService(host, dos_action::kGetDirectory, drive, buffer, ECode);
  CountFiles(host, work + '\0', count);
  if (count == 0) {
    buffer.assign(room, ' ');
    LocateFile(host, name + '\0', attribute::kNormal, buffer, ECode);
  }
  buffer = TrimTrailingBlanks(AsciiUpper(buffer));
  if (buffer.empty()) {
    failure.HostReason = name + " is neither in the current directory nor in a PATH directory; " +
                         host.Files().HostTerms(name) + host.Files().PassedOverEntries();
    return std::nullopt;
  }
  const std::string prefix = std::string(1, static_cast<char>((drive & 0xFF) + 64)) + ":\\";
  if (buffer.compare(1, 2, ":\\") != 0) buffer = prefix + buffer;
  buffer.back() = '\\';
  work = buffer + name;
  CountFiles(host, work + '\0', count);
  if (count == 0) {
    failure.HostReason = "unable to locate " + host.Files().HostTerms(work);
    return std::nullopt;
  }
  return work;
}

std::string LocateDataFile(RunState& s, const std::string& name) {
  std::optional<std::string> found = FindDataFile(s.Host, s.Failure, name);
  if (!found) FullErrorScreen(s, 0);
  return *found;
}

void RunSequence(RunState& s) {
  ReserveLineBuffer(s.Writer);
  ReserveRecordStore(s.Host, s.Records);
  ClearLineBuffer(s.Writer);
  s.Records.Element = 1;
  int16_t mode = 0, columns = 0, rows = 0, memory = 0;
  ProbeDisplay(s.Screen, mode, columns, rows, memory, s.Screen.DisplayFlags);
  s.Screen.TitleLine1 = " VACANT, version " VACANT_VERSION ", for Wildcat 3.x BBS data files ";
  s.Screen.TitleLine2 = "Lists the files that are waiting for a description";
  s.Screen.TitleLine3 = "Free software for the sysops who keep their boards running";
  RequestColour(s.Screen, screen_colour::kActive);
  DrawTitleFrame(s.Screen);
  RequestColour(s.Screen, screen_colour::kNormal);
  s.DataFiles.MakewildPath = LocateDataFile(s, "MAKEWILD.DAT");
  s.DataFiles.FileareaPath = LocateDataFile(s, "FILEAREA.DAT");
  ReadOptions(s);
  s.Host.Files().ExpectText(s.OutputName);
  ShowHintsAndVersion(s.Host, s.Screen, s.DataFiles, s.PathOption, s.AutoOption, s.DosVersion);
  s.Failure.TrapArmed = true;

  s.Failure.FailureMessage = "ERROR reading MAKEWILD.DAT";
  ReadConfiguration(s.Host, s.Screen, s.DataFiles, s.Scan, s.BoardName);
  s.Host.Files().BoardFound(s.DataFiles.MakewildPath, s.DataFiles.AllfilesPath);
  OpenFileDatabase(s.Host, s.Screen, s.DataFiles, s.Scan);
  Status(s.Screen, screen_colour::kActive, screen_row::kReading, "Reading File Data");
  s.Scan.RecordNumber = 0;
  s.Records.Element = 1;
  s.Failure.FailureMessage = "ERROR -- reading: ALLFILES.DAT";
  ScanFileDatabase(s.Host, s.DataFiles, s.Records, s.Scan, s.PathOption);
  Status(s.Screen, screen_colour::kDone, screen_row::kReading, "Reading File Data");

  Status(s.Screen, screen_colour::kActive, screen_row::kSorting, "Sorting File Data");
  if (s.Records.AnyStored) {
    int16_t ECode = 0;
    StoreSort(s.Records.Store, s.Scan.EntryCount, 1, sort_action::kAscending, 1, 12, ECode);
    if (ECode > 0) {
      s.Failure.HostReason = "sorting the" + NumberText(s.Scan.EntryCount) +
                             " entries failed (ECode" + NumberText(ECode) + ")";
      ECodeErrorScreen(s, ECode);
    }
  }
  s.Screen.WaitCount = 1;
  TimedWait(s.Screen);
  Status(s.Screen, screen_colour::kDone, screen_row::kSorting, "Sorting File Data");

  Status(s.Screen, screen_colour::kActive, screen_row::kWriting,
         "Writing Output File: " + s.OutputName);
  // A failure from the file's creation to its close is the output's own.
  const std::string reading = s.Failure.FailureMessage;
  s.Failure.FailureMessage = "ERROR -- writing: " + s.OutputName;
  WriteOutputFile(s.Host, {s.OutputName, s.BoardName, s.PathOption, s.AutoOption}, s.DataFiles,
                  s.Records, s.Scan, s.Writer);
  s.Failure.FailureMessage = reading;
  Status(s.Screen, screen_colour::kDone, screen_row::kWriting,
         "Writing Output File: " + s.OutputName);
  const int exit_status =
      ShowShortfall(s.Screen, s.Writer, s.Scan, s.OutputName, s.Failure.HostReason);
  Status(s.Screen, screen_colour::kActive, screen_row::kComplete, "Output file is complete");
  CloseDataFiles(s.Host, s.DataFiles);
  CommonExit(s, exit_status);
}

namespace {

std::string FailureReason(const RunState& s, int number, std::string_view detail) {
  return s.Failure.FailureMessage + ": " +
         std::string(detail.empty() ? "run-time failure" : detail) + " (failure " +
         std::to_string(number) + ")";
}

// What the exception being handled says, for the line on standard error.
std::string CurrentDetail() {
  try {
    throw;
  } catch (const RuntimeFailure& failure) {
    return failure.Detail;
  } catch (const ECodeFailure& failure) {
    return failure.Reason.empty() ? "ECode error" + NumberText(failure.ECode) : failure.Reason;
  } catch (const StageEnded& ended) {
    return ended.Reason;
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "an exception of no known kind";
  }
}

// Turns what a stage threw (the exception being handled) into its screen,
// which ends the run: a run-time failure before the trap is armed into its
// one line on standard error, after it into the full error screen with its
// number; running out of memory into failure 7; anything else, which no
// stage means to throw, into failure 51.
[[noreturn]] void ShowFailure(Platform& host, RunState& s) {
  int number = failure::kInternalError;
  try {
    throw;
  } catch (const RuntimeFailure& failure) {
    if (!s.Failure.TrapArmed) {
      host.ReportUntrappedFailure(failure);
      throw RunEnded{status::kBeforeTrap};
    }
    // Number 0 means "no failure" to the screen, so a failure always counts.
    number = failure.Number > 0 ? failure.Number : failure::kPathOrFileAccess;
  } catch (const std::bad_alloc&) {
    number = failure::kOutOfMemory;
  } catch (...) {
  }
  s.Failure.HostReason = FailureReason(s, number, CurrentDetail());
  FullErrorScreen(s, number);
}

// An output not yet complete is dropped (a host whose services refuse now
// drops it when it ends); the signal decides the status. command_output is
// the output the command line asks for, read before the run began: the
// host's services refuse now.
int EndInterrupted(Platform& host, RunState& s, const RunInterrupted& interrupt,
                   const std::string& command_output) {
  try {
    host.DiscardFiles();
    CloseDataHandles(host, s.DataFiles);
  } catch (...) {
  }
  // A signal that came while the output was being put in place is acted
  // on after: the new file is then there.
  // Before the output is named, no output file has been touched at all.
  const std::string output = s.OutputName.empty() ? command_output : s.OutputName;
  std::string name = output;
  OutputEnd end = host.TextEnd(output, name);
  if (s.Writer.OutputInPlace) end = OutputEnd::kInPlace;
  s.Failure.HostReason =
      "interrupted by " + host.InterruptName(interrupt.Signal) + "; " + OutputEndLine(end, name);
  return 128 + interrupt.Signal;
}

// A failure while the run is already ending (inside an error screen or the
// common exit), the exception being handled: no second screen and no further
// console call, but the data files are still closed.
int EndAtOnce(Platform& host, RunState& s, const std::string& command_output) {
  const std::string detail = CurrentDetail();
  try {
    CloseDataHandles(host, s.DataFiles);
  } catch (const RunInterrupted& interrupt) {
    return EndInterrupted(host, s, interrupt, command_output);
  }
  if (s.Failure.HostReason.empty())
    s.Failure.HostReason = "a failure while the run was ending: " + detail;
  return status::kTrapped;
}

// Every run ends in one of three ways: RunEnded from the common exit (the
// normal end and every screen's), an interrupt, or a failure while ending.
// A stage's own failure is first turned into its screen, which ends so.
int RunOnce(Platform& host, RunState& s) {
  // Without a command line read, the report is the output.
  std::string command_output = OutputFileName("");
  try {
    try {
      const std::string command_line = host.CommandLineText();
      command_output = OutputFileName(command_line);
      if (std::optional<std::string> text = InformationFor(command_line)) {
        host.WriteInformation(*text);
        return status::kComplete;
      }
      if (AsksForDrives(command_line)) return ShowDrives(host, s.Failure);
      RunSequence(s);
    } catch (const RunEnded&) {
      throw;
    } catch (const RunInterrupted&) {
      throw;
    } catch (const ECodeFailure& failure) {
      if (s.Failure.Ending) throw;
      // From a stage given only its groups: its screen is shown here.
      if (!failure.Reason.empty()) s.Failure.HostReason = failure.Reason;
      ECodeErrorScreen(s, failure.ECode);
    } catch (const StageEnded& ended) {
      if (s.Failure.Ending) throw;
      // Its line is on the screen already; the common exit ends the run.
      s.Failure.HostReason = ended.Reason;
      CommonExit(s, ended.Status);
    } catch (...) {
      if (s.Failure.Ending) throw;
      ShowFailure(host, s);
    }
  } catch (const RunEnded& end) {
    return end.Status;
  } catch (const RunInterrupted& interrupt) {
    return EndInterrupted(host, s, interrupt, command_output);
  } catch (...) {
    return EndAtOnce(host, s, command_output);
  }
  // RunSequence ends only by throwing.
  return status::kTrapped;
}

// What a run that failed while writing its output left on the disk, for the
// end of its line; "" for a run that failed elsewhere, and for a line whose
// failure already says it (the output channel's own words).
std::string OutputLeft(Platform& host, const RunState& s, std::string_view line) {
  if (s.OutputName.empty() || s.Failure.FailureMessage != "ERROR -- writing: " + s.OutputName)
    return "";
  for (const OutputEnd said :
       {OutputEnd::kAsBefore, OutputEnd::kInPlace, OutputEnd::kCutShort, OutputEnd::kNoneWritten})
    if (line.find(WordsOf(said).After) != std::string_view::npos) return "";
  std::string name = s.OutputName;
  const OutputEnd end = host.TextEnd(s.OutputName, name);
  return "; " + OutputEndLine(end, name);
}

}  // namespace

int RunVacant(Platform& host, std::string& error_line) {
  error_line.clear();
  try {
    RunState s(host);
    const int exit_status = RunOnce(host, s);
    if (exit_status != status::kComplete && exit_status != status::kBeforeTrap) {
      error_line = "vacant: " + (s.Failure.HostReason.empty()
                                     ? "the run ended with status " + std::to_string(exit_status)
                                     : s.Failure.HostReason);
      // A failure after the new output took its place (closing a data file)
      // says that it is there; an interrupt has said so already.
      if (s.Writer.OutputInPlace && exit_status != status::kIncomplete && exit_status < 128) {
        std::string name = s.OutputName;
        host.TextEnd(s.OutputName, name);
        error_line += "; " + OutputEndLine(OutputEnd::kInPlace, name);
      } else if (exit_status == status::kTrapped || exit_status == status::kFileOrStore) {
        error_line += OutputLeft(host, s, error_line);
      }
    }
    return exit_status;
  } catch (const RunInterrupted& interrupt) {
    error_line = "vacant: interrupted by " + host.InterruptName(interrupt.Signal);
    return 128 + interrupt.Signal;
  } catch (...) {
    // Only the run state's own making or unmaking can get here.
    error_line = "vacant: out of memory before the run could start";
    return status::kTrapped;
  }
}

int RunVacant(Platform& host) {
  std::string error_line;
  const int exit_status = RunVacant(host, error_line);
  if (!error_line.empty()) host.WriteErrorLine(error_line);
  return exit_status;
}

}  // namespace vacant
