// What every host's platform does the same way, whatever draws its console:
// the console calls keep the Screen and mark it changed, every service call
// first acts on the host's signals, a file operation or wait first shows the
// screen, and the command line, far pool, clock arithmetic, error and
// information lines are kept here once. A host fills in the hooks below with
// its own system calls, and calls Finish from its destructor.
#pragma once

#include <cstdint>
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

class HostBase : public Platform {
 public:
  HostBase(int argc, char** argv, int32_t far_pool_bytes);
  HostBase(const HostBase&) = delete;
  HostBase& operator=(const HostBase&) = delete;

  // Shows what is pending, leaves the cursor at column 1 below the drawn
  // rows in the console's own colours, gives the console and the signals
  // back, and dumps the screen when it is not drawn live. Only the first call
  // does anything; it never throws.
  void Finish();
  bool DrawsLive() const { return live_; }
  // The live screen is a reader's.
  bool ScreenHasReader() override { return live_; }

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
  std::string CommandLineText() override;
  std::optional<std::string> EnvironmentValue(std::string_view name) override;

  // Giving back more than the pool holds changes nothing (the caller sees
  // the size it did not expect); growing takes at most the free DOS memory.
  int32_t ResizeFarPool(int32_t delta_bytes) override;
  // Blocks come out of the free DOS memory that the pool gave back; they are
  // zeroed.
  uint8_t* AllocateParagraphs(uint32_t paragraphs, uint32_t& largest) override;
  bool FreeParagraphs(uint8_t* block) override;
  int64_t FreeDosMemory() const { return pool_.FreeDosMemory(); }

  // Asked of the host's files without acting on a signal first: it is also
  // what an interrupted run says.
  OutputEnd TextEnd(std::string_view dos_name, std::string& name) noexcept override {
    return HostFiles().TextEnd(dos_name, name);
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
  // The command line the program sees, for a host whose system gives it
  // otherwise than as the C run-time's argv.
  void SetCommandLine(std::string text) { command_line_ = std::move(text); }
  // Shows what is pending and puts the cursor below the frame; when
  // unless_below, not again if it already stands there.
  void LeaveFrame(bool unless_below);

  // The hooks each host fills in.
  // Acts on the host's other events (job control, resizes) and returns the
  // interrupting signal waiting; 0 when none.
  virtual int TakeSignal() = 0;
  // Brings what the console shows up to the screen, or composes it for the
  // next Flush; only when live and something changed.
  virtual void Redraw() = 0;
  // Writes out what the console does not yet show.
  virtual void Flush() = 0;
  // The console's own colours and the cursor at column 1 below the drawn
  // rows; sets below_frame_.
  virtual void MoveBelowFrame() = 0;
  // Erases the live console after the screen was cleared.
  virtual void EraseLive() = 0;
  // The final screen as 25 lines of text, for a screen not drawn live;
  // written while the run's signal handlers still stand.
  virtual void DumpScreen() = 0;
  // Gives the keyboard's modes and the signal handlers back.
  virtual void ReleaseConsole() = 0;
  // The console shows no colour.
  virtual bool Monochrome() = 0;
  // True when a key was waiting; takes every key that was.
  virtual bool TakeKey() = 0;
  // The bell, after what was drawn before it.
  virtual void RingBell() = 0;
  // A tone of that pitch and length where the console can make one, after
  // what was drawn before it; false when it cannot (the bell then sounds).
  virtual bool SoundTone(int hertz, double seconds) {
    (void)hertz;
    (void)seconds;
    return false;
  }
  // Waits that long, or until a signal arrives; nothing for 0 or less.
  virtual void Pause(double seconds) = 0;
  virtual LocalTime ReadLocalTime() = 0;
  virtual std::optional<std::string> LookUpEnvironment(std::string_view name) = 0;
  virtual DosFileSystem& HostFiles() = 0;
  // Bytes to standard output or standard error as they are; a failure there
  // has no one left to tell.
  virtual void WriteToOutput(std::string_view bytes) = 0;
  virtual void WriteToError(std::string_view bytes) = 0;
  // A line of text for standard output or standard error in the terminal's
  // character set, its DOS names converted as the screen's are; as it
  // stands where the host writes its lines otherwise.
  virtual std::string ForTerminal(std::string_view line) { return std::string(line); }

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

 private:
  void ActOnSignal();

  std::string command_line_;
  FarMemoryPool pool_;
};

}  // namespace vacant
