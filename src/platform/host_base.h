// What every host's platform does the same way, whatever draws its console:
// the console calls keep the Screen and mark it changed, every service call
// first acts on the host's signals, a file operation or wait first shows the
// screen, and the command line, far pool, clock arithmetic, error and
// information lines are kept here once. A host's HostPlatform derives from
// HostBase<HostPlatform>, names HostConsole a friend, defines HostConsole's
// hooks and the host_clock primitives below in its folder, and calls Finish
// from its destructor.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/far_pool.h"
#include "platform/platform.h"
#include "platform/signal_flag.h"

namespace vacant {

// The local time as the host's clock gives it.
struct LocalTime {
  int Year = 0;
  int Month = 0;  // 1 to 12
  int Day = 0;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int64_t Nanoseconds = 0;
};

// The primitives of the hosts that need no state, defined in each host
// folder.
namespace host_signal {
// The host's words for the interrupt of that number ("Ctrl-C"); "" when it
// has none and the signal's number names it.
std::string InterruptWords(int signal_number);
}  // namespace host_signal
namespace host_memory {
// The limit the system sets on the program's memory, in words for standard
// error; "" when there is none.
std::string LimitText();
}  // namespace host_memory

// What needs none of the host's hooks: the command line, the far pool and
// the state the hooks keep (host_base.cc).
class HostCommon : public Platform {
 public:
  HostCommon(int argc, char** argv, int32_t far_pool_bytes);
  HostCommon(const HostCommon&) = delete;
  HostCommon& operator=(const HostCommon&) = delete;

  bool DrawsLive() const { return live_; }
  // The live screen is a reader's.
  bool ScreenHasReader() override { return live_; }
  std::string CommandLineText() override;
  bool FreeParagraphs(uint8_t* block) override;
  int64_t FreeDosMemory() const { return pool_.FreeDosMemory(); }

 protected:
  // The command line the program sees, for a host whose system gives it
  // otherwise than as the C run-time's argv.
  void SetCommandLine(std::string text) { command_line_ = std::move(text); }

  bool live_ = false;
  bool finished_ = false;
  bool information_only_ = false;
  // The cursor stands below the drawn rows and nothing was drawn since.
  bool below_frame_ = false;
  // The screen changed since the console last showed it.
  bool dirty_ = false;
  // The keyboard is taken: keys come without Enter and without echo.
  bool keyboard_ = false;
  // The program as it was run and its arguments, word for word.
  std::vector<std::string> command_words_;
  FarMemoryPool pool_;

 private:
  std::string command_line_;
};

// The host's platform class, one per host folder (host.h).
class HostPlatform;

// The console's hooks of a host, declared once here and defined in each host
// folder (host_console.cc, host_platform.cc) with its own system calls, over
// the state its HostPlatform keeps: HostPlatform names this class a friend,
// so a new hook needs no line in a host's header. HostBase calls them with
// no virtual call.
struct HostConsole {
  // Acts on the host's other events (job control, resizes) and returns the
  // interrupting signal waiting; 0 when none.
  static int TakeSignal(HostPlatform& host);
  // Brings what the console shows up to the screen, or composes it for the
  // next Flush; only when live and something changed.
  static void Redraw(HostPlatform& host);
  // Writes out what the console does not yet show.
  static void Flush(HostPlatform& host);
  // The console's own colours and the cursor at column 1 below the drawn
  // rows; sets below_frame_.
  static void MoveBelowFrame(HostPlatform& host);
  // Erases the live console after the screen was cleared.
  static void EraseLive(HostPlatform& host);
  // The final screen as 25 lines of text, for a screen not drawn live;
  // written while the run's signal handlers still stand.
  static void DumpScreen(HostPlatform& host);
  // Gives the keyboard's modes and the signal handlers back.
  static void ReleaseConsole(HostPlatform& host);
  // The console shows no colour.
  static bool Monochrome(HostPlatform& host);
  // True when a key was waiting; takes every key that was.
  static bool TakeKey(HostPlatform& host);
  // The bell, after what was drawn before it.
  static void RingBell(HostPlatform& host);
  // A tone of that pitch and length where the console can make one, after
  // what was drawn before it; false when it cannot (the bell then sounds).
  static bool SoundTone(HostPlatform& host, int hertz, double seconds);
  static DosFileSystem& HostFiles(HostPlatform& host);
  // Bytes to standard output or standard error as they are; a failure
  // there has no one left to tell.
  static void WriteToOutput(HostPlatform& host, std::string_view bytes);
  static void WriteToError(HostPlatform& host, std::string_view bytes);
  // A line of text for standard output or standard error in the terminal's
  // character set, its DOS names converted as the screen's are.
  static std::string ForTerminal(HostPlatform& host, std::string_view line);
};

// The clock's and the environment's primitives, which need no state; each
// host folder defines them in its host_clock.cc.
namespace host_clock {
// Waits that long, or until a signal arrives; nothing for 0 or less.
void Pause(double seconds);
LocalTime ReadLocalTime();
std::optional<std::string> LookUpEnvironment(std::string_view name);
}  // namespace host_clock

// The platform over the hooks above, for Host = HostPlatform, which derives
// from it (as HostPlatform : HostBase<HostPlatform>).
template <class Host>
class HostBase : public HostCommon {
 public:
  using HostCommon::HostCommon;

  // Shows what is pending, leaves the cursor at column 1 below the drawn
  // rows in the console's own colours, gives the console and the signals
  // back, and dumps the screen when it is not drawn live. Only the first call
  // does anything; it never throws.
  void Finish();

  void MoveCursor(int row, int column) override;
  void SetColours(int foreground, int background) override;
  void ClearScreen() override;
  // Text reaches the console at once: a status line is shown before the slow
  // work it announces begins.
  void WriteText(std::string_view text) override;
  void WriteLine(std::string_view text) override;
  // Mode 3, 80x25, 256 KiB; DisplayFlags 0 when the host's console shows no
  // colour, else 0x81.
  DisplayProbe ProbeDisplay() override;
  bool PollKey() override;
  // The tone where the console makes one, else the bell and a pause of the
  // tone's length; nothing when the screen is not live.
  void PlayTone(int hertz, int ticks) override;
  // Waits for the next hundredth of a second first, so a loop that polls the
  // clock sleeps instead of spinning.
  double ClockSeconds() override;
  std::string DateText() override;
  std::optional<std::string> EnvironmentValue(std::string_view name) override;

  // Giving back more than the pool holds changes nothing (the caller sees
  // the size it did not expect); growing takes at most the free DOS memory.
  int32_t ResizeFarPool(int32_t delta_bytes) override;
  // Blocks come out of the free DOS memory that the pool gave back; they are
  // zeroed.
  uint8_t* AllocateParagraphs(uint32_t paragraphs, uint32_t& largest) override;

  // Asked of the host's files without acting on a signal first: it is also
  // what an interrupted run says.
  OutputEnd TextEnd(std::string_view dos_name, std::string& name) noexcept override {
    return HostConsole::HostFiles(Self()).TextEnd(dos_name, name);
  }

  void ReportUntrappedFailure(const RuntimeFailure& failure) override;
  void WriteErrorLine(std::string_view line) override;
  // Finish then neither draws nor dumps the screen.
  void WriteInformation(std::string_view text) override;

 protected:
  // Acts on a signal, shows the screen when it changed, and from then on
  // lets Files() take the host's files inline until either comes again.
  DosFileSystem& CheckedFiles() override;
  // Throws RunInterrupted when an interrupting signal has arrived. Every
  // service call comes here, each record's read among them: the host's
  // TakeSignal runs only when a handler raised the flag.
  void CheckSignal() {
    if (signal_flag::Up()) [[unlikely]]
      ActOnSignal();
  }
  // Shows what is pending and puts the cursor below the frame; when
  // unless_below, not again if it already stands there.
  void LeaveFrame(bool unless_below);

 private:
  Host& Self() { return static_cast<Host&>(*this); }
  void ActOnSignal();
};

template <class Host>
void HostBase<Host>::Finish() {
  if (finished_) return;
  if (live_ && !information_only_) {
    // Also after an interrupted run, which skipped the common exit: the
    // shell's prompt goes below the frame, not into it.
    LeaveFrame(/*unless_below=*/true);
  } else if (!information_only_) {
    HostConsole::DumpScreen(Self());
  }
  HostConsole::ReleaseConsole(Self());
  finished_ = true;
}

template <class Host>
void HostBase<Host>::ActOnSignal() {
  signal_flag::Lower();
  if (const int signal_number = HostConsole::TakeSignal(Self()); signal_number != 0) {
    named_signal_ = signal_number;
    interrupt_words_ = host_signal::InterruptWords(signal_number);
    // Still pending: every later call throws as well.
    signal_flag::Raise();
    throw RunInterrupted{signal_number};
  }
}

template <class Host>
void HostBase<Host>::LeaveFrame(bool unless_below) {
  HostConsole::Redraw(Self());
  if (!unless_below || !below_frame_) HostConsole::MoveBelowFrame(Self());
  HostConsole::Flush(Self());
}

template <class Host>
void HostBase<Host>::MoveCursor(int row, int column) {
  CheckSignal();
  Platform::MoveCursor(row, column);
  dirty_ = true;
  screen_changed_ = true;
}

template <class Host>
void HostBase<Host>::SetColours(int foreground, int background) {
  CheckSignal();
  Platform::SetColours(foreground, background);
}

template <class Host>
void HostBase<Host>::ClearScreen() {
  CheckSignal();
  Platform::ClearScreen();
  dirty_ = true;
  screen_changed_ = true;
  if (live_) HostConsole::EraseLive(Self());
}

template <class Host>
void HostBase<Host>::WriteText(std::string_view text) {
  CheckSignal();
  Platform::WriteText(text);
  dirty_ = true;
  screen_changed_ = true;
  HostConsole::Flush(Self());
}

template <class Host>
void HostBase<Host>::WriteLine(std::string_view text) {
  CheckSignal();
  Platform::WriteLine(text);
  dirty_ = true;
  screen_changed_ = true;
  HostConsole::Flush(Self());
}

template <class Host>
DisplayProbe HostBase<Host>::ProbeDisplay() {
  CheckSignal();
  DisplayProbe probe;
  probe.Mode = 3;
  probe.Columns = Screen::kColumns;
  probe.Rows = Screen::kRows;
  probe.VideoMemory = 256;
  probe.DisplayFlags = HostConsole::Monochrome(Self()) ? 0 : 0x81;
  return probe;
}

template <class Host>
bool HostBase<Host>::PollKey() {
  CheckSignal();
  HostConsole::Flush(Self());
  return keyboard_ && HostConsole::TakeKey(Self());
}

template <class Host>
void HostBase<Host>::PlayTone(int hertz, int ticks) {
  CheckSignal();
  // A tone is for someone at the screen.
  if (!live_ || finished_) return;
  const double seconds = ticks / 18.2;
  if (!HostConsole::SoundTone(Self(), hertz, seconds)) {
    HostConsole::RingBell(Self());
    host_clock::Pause(seconds);
  }
  CheckSignal();
}

template <class Host>
double HostBase<Host>::ClockSeconds() {
  CheckSignal();
  HostConsole::Flush(Self());
  // Sleeping to the next hundredth keeps a polling loop from spinning a core.
  constexpr int64_t kHundredthNs = 10'000'000;
  host_clock::Pause(
      static_cast<double>(kHundredthNs - host_clock::ReadLocalTime().Nanoseconds % kHundredthNs) /
      1e9);
  CheckSignal();
  const LocalTime now = host_clock::ReadLocalTime();
  return now.Hour * 3600.0 + now.Minute * 60.0 + now.Second +
         static_cast<double>(now.Nanoseconds) / 1e9;
}

template <class Host>
std::string HostBase<Host>::DateText() {
  CheckSignal();
  const LocalTime now = host_clock::ReadLocalTime();
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.Month, now.Day, now.Year);
  return text;
}

template <class Host>
std::optional<std::string> HostBase<Host>::EnvironmentValue(std::string_view name) {
  CheckSignal();
  return host_clock::LookUpEnvironment(name);
}

template <class Host>
int32_t HostBase<Host>::ResizeFarPool(int32_t delta_bytes) {
  CheckSignal();
  return pool_.Resize(delta_bytes);
}

template <class Host>
uint8_t* HostBase<Host>::AllocateParagraphs(uint32_t paragraphs, uint32_t& largest) {
  CheckSignal();
  return pool_.Allocate(paragraphs, largest);
}

template <class Host>
DosFileSystem& HostBase<Host>::CheckedFiles() {
  CheckSignal();
  // A file operation may block: what the screen says is shown first, when
  // it changed (outside a change the console has nothing waiting).
  if (live_ && dirty_) HostConsole::Flush(Self());
  screen_changed_ = false;
  ready_files_ = &HostConsole::HostFiles(Self());
  return *ready_files_;
}

template <class Host>
void HostBase<Host>::ReportUntrappedFailure(const RuntimeFailure& failure) {
  // Put the line below the screen, not into it.
  if (live_ && !finished_) LeaveFrame(/*unless_below=*/false);
  HostConsole::WriteToError(Self(),
                            HostConsole::ForTerminal(Self(), UntrappedFailureLine(failure)));
}

template <class Host>
void HostBase<Host>::WriteErrorLine(std::string_view line) {
  HostConsole::WriteToError(Self(), HostConsole::ForTerminal(Self(), line) + "\n");
}

template <class Host>
void HostBase<Host>::WriteInformation(std::string_view text) {
  information_only_ = true;
  HostConsole::WriteToOutput(Self(), HostConsole::ForTerminal(Self(), text));
}

}  // namespace vacant
