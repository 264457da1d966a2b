#include "platform/host_base.h"

#include <cstdio>

namespace vacant {

HostBase::HostBase(int argc, char** argv, int32_t far_pool_bytes) : pool_(far_pool_bytes) {
  for (int i = 0; i < argc; ++i) command_words_.emplace_back(argv[i]);
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line_ += ' ';
    command_line_ += argv[i];
  }
}

void HostBase::Finish() {
  if (finished_) return;
  if (live_ && !information_only_) {
    // Also after an interrupted run, which skipped the common exit: the
    // shell's prompt goes below the frame, not into it.
    LeaveFrame(/*unless_below=*/true);
  } else if (!information_only_) {
    DumpScreen();
  }
  ReleaseConsole();
  finished_ = true;
}

void HostBase::ActOnSignal() {
  signal_flag::Lower();
  if (const int signal_number = TakeSignal(); signal_number != 0) {
    // Still pending: every later call throws as well.
    signal_flag::Raise();
    throw RunInterrupted{signal_number};
  }
}

void HostBase::LeaveFrame(bool unless_below) {
  Redraw();
  if (!unless_below || !below_frame_) MoveBelowFrame();
  Flush();
}

void HostBase::MoveCursor(int row, int column) {
  CheckSignal();
  Platform::MoveCursor(row, column);
  dirty_ = true;
  screen_changed_ = true;
}

void HostBase::SetColours(int foreground, int background) {
  CheckSignal();
  Platform::SetColours(foreground, background);
}

void HostBase::ClearScreen() {
  CheckSignal();
  Platform::ClearScreen();
  dirty_ = true;
  screen_changed_ = true;
  if (live_) EraseLive();
}

void HostBase::WriteText(std::string_view text) {
  CheckSignal();
  Platform::WriteText(text);
  dirty_ = true;
  screen_changed_ = true;
  Flush();
}

void HostBase::WriteLine(std::string_view text) {
  CheckSignal();
  Platform::WriteLine(text);
  dirty_ = true;
  screen_changed_ = true;
  Flush();
}

DisplayProbe HostBase::ProbeDisplay() {
  CheckSignal();
  DisplayProbe probe;
  probe.Mode = 3;
  probe.Columns = Screen::kColumns;
  probe.Rows = Screen::kRows;
  probe.VideoMemory = 256;
  probe.DisplayFlags = Monochrome() ? 0 : 0x81;
  return probe;
}

bool HostBase::PollKey() {
  CheckSignal();
  Flush();
  return keyboard_ && TakeKey();
}

void HostBase::PlayTone(int hertz, int ticks) {
  CheckSignal();
  // A tone is for someone at the screen.
  if (!live_ || finished_) return;
  const double seconds = ticks / 18.2;
  if (!SoundTone(hertz, seconds)) {
    RingBell();
    Pause(seconds);
  }
  CheckSignal();
}

double HostBase::ClockSeconds() {
  CheckSignal();
  Flush();
  // Sleeping to the next hundredth keeps a polling loop from spinning a core.
  constexpr int64_t kHundredthNs = 10'000'000;
  Pause(static_cast<double>(kHundredthNs - ReadLocalTime().Nanoseconds % kHundredthNs) / 1e9);
  CheckSignal();
  const LocalTime now = ReadLocalTime();
  return now.Hour * 3600.0 + now.Minute * 60.0 + now.Second +
         static_cast<double>(now.Nanoseconds) / 1e9;
}

std::string HostBase::DateText() {
  CheckSignal();
  const LocalTime now = ReadLocalTime();
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.Month, now.Day, now.Year);
  return text;
}

std::string HostBase::CommandLineText() {
  // No signal check: an interrupted run, the signal still pending, asks for
  // it to name the output it leaves as it was.
  return command_line_;
}

std::optional<std::string> HostBase::EnvironmentValue(std::string_view name) {
  CheckSignal();
  return LookUpEnvironment(name);
}

int32_t HostBase::ResizeFarPool(int32_t delta_bytes) {
  CheckSignal();
  return pool_.Resize(delta_bytes);
}

uint8_t* HostBase::AllocateParagraphs(uint32_t paragraphs, uint32_t& largest) {
  CheckSignal();
  return pool_.Allocate(paragraphs, largest);
}

bool HostBase::FreeParagraphs(uint8_t* block) {
  // No signal check: the store's destructor releases through here, and a
  // throw out of it after an interrupted run would abort the program.
  return pool_.Free(block);
}

DosFileSystem& HostBase::CheckedFiles() {
  CheckSignal();
  // A file operation may block: what the screen says is shown first, when
  // it changed (outside a change the console has nothing waiting).
  if (live_ && dirty_) Flush();
  screen_changed_ = false;
  ready_files_ = &HostFiles();
  return *ready_files_;
}

void HostBase::ReportUntrappedFailure(const RuntimeFailure& failure) {
  // Put the line below the screen, not into it.
  if (live_ && !finished_) LeaveFrame(/*unless_below=*/false);
  WriteToError(ForTerminal(UntrappedFailureLine(failure)));
}

void HostBase::WriteErrorLine(std::string_view line) { WriteToError(ForTerminal(line) + "\n"); }

void HostBase::WriteInformation(std::string_view text) {
  information_only_ = true;
  WriteToOutput(ForTerminal(text));
}

}  // namespace vacant
