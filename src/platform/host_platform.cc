/*
 * Puts a DOS program's screen, keyboard, clock, memory and files onto a POSIX host. Screen calls
 * change only an in-memory screen and mark it dirty; Redraw later compares that with what the
 * terminal is known to show and gathers the differing cells in out_, which Flush writes. Most
 * service calls first check a flag set by the signal handler and throw from there, so a run stops
 * between operations. File calls turn DOS paths into host paths and errno values into DOS result
 * codes, while text output is buffered and reports failure by throwing. Finish must run before the
 * process goes on, since it undoes the terminal modes and handlers the constructor set.
 */
#include "platform/host_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "platform/cp437.h"
#include "platform/dos_path.h"
#include "platform/host_errors.h"

namespace vacant {

namespace {

// Results are 0 for success or 256 plus the DOS error number, so a missing file is 258.
constexpr int kDosError = 256;
constexpr int kInvalidDrive = kDosError + 15;
constexpr int kFileNotFound = kDosError + 2;
constexpr int kTooManyOpenFiles = kDosError + 4;
constexpr int kInvalidHandle = kDosError + 6;

// ---- Signals ---------------------------------------------------------------
// The handler only records the signal; the next service call throws. What a
// second signal needs to restore the terminal is kept here, set up before the
// handlers can run.

volatile sig_atomic_t g_pending_signal = 0;
// Guards g_saved_modes and g_keyboard_fd: the handler reads them only when this is set, so both
// are filled before it.
volatile sig_atomic_t g_restore_modes = 0;
volatile sig_atomic_t g_reset_colours = 0;
int g_keyboard_fd = -1;
int g_screen_fd = -1;
termios g_saved_modes{};

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous_actions[std::size(kHandledSignals)];

void OnSignal(int signal_number) {
  // The first signal is kept until a platform is next constructed; a later one never replaces it
  // but takes the path that ends the process.
  if (g_pending_signal == 0) {
    g_pending_signal = signal_number;
    return;
  }
  // The run did not stop for the first one: end now, with async-signal-safe
  // calls only.
  if (g_restore_modes) tcsetattr(g_keyboard_fd, TCSANOW, &g_saved_modes);
  if (g_reset_colours) {
    ssize_t ignored = write(g_screen_fd, "\x1b[0m", 4);
    (void)ignored;
  }
  // _exit runs no destructors, so text still in the channel's buffer is lost. SIGINT, number 2,
  // gives exit status 130.
  _exit(128 + signal_number);
}

// Platforms that have the handlers installed; the first saves the process's
// own, the last to finish puts them back.
int g_handler_users = 0;

void InstallSignalHandlers() {
  g_pending_signal = 0;
  if (g_handler_users++ > 0) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted reads and writes resume by themselves; nanosleep and poll still return early,
  // which lets a pause end at once.
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kHandledSignals); ++i)
    sigaction(kHandledSignals[i], &action, &g_previous_actions[i]);
}

void RestoreSignalHandlers() {
  // Only the last user restores the old actions; doing it sooner would take the handlers from a
  // platform still running.
  if (--g_handler_users > 0) return;
  for (size_t i = 0; i < std::size(kHandledSignals); ++i)
    sigaction(kHandledSignals[i], &g_previous_actions[i], nullptr);
}

// ---- Terminal output -------------------------------------------------------

// PC colours 0 to 7 (black, blue, green, cyan, red, magenta, brown, light
// grey) as ANSI colour numbers.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Foregrounds 8 to 15 use the bright range from 90, while a background keeps only its low three
// bits. Foreground 12 on background 1 gives 90 + 1 and 40 + 4, so the escape is ESC[91;44m.
std::string ColourEscape(int foreground, int background) {
  const int fg = (foreground >= 8 ? 90 : 30) + kAnsiColour[foreground & 7];
  const int bg = 40 + kAnsiColour[background & 7];
  return "\x1b[" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
}

// The table is built at the first call and kept, so drawing a cell costs a lookup and not a
// conversion.
const std::string& Glyph(uint8_t byte) {
  static const std::array<std::string, 256> glyphs = [] {
    std::array<std::string, 256> out;
    for (int i = 0; i < 256; ++i) out[i] = Cp437ToUtf8(static_cast<uint8_t>(i));
    return out;
  }();
  return glyphs[byte];
}

bool LooksBlank(uint8_t byte) { return byte == ' ' || byte == 0; }

// Cells that look the same on the terminal need not be drawn again.
bool SameLook(const ScreenCell& a, const ScreenCell& b) {
  // A blank shows no ink, so a different foreground alone is no reason to draw it again.
  if (LooksBlank(a.Char) && LooksBlank(b.Char)) return a.Background == b.Background;
  return a == b;
}

void SleepSeconds(double seconds) {
  if (seconds <= 0) return;
  timespec wait{};
  wait.tv_sec = static_cast<time_t>(seconds);
  // Taking off the whole seconds first keeps the nanoseconds below one billion, as nanosleep
  // requires: 1.5 becomes 1 s and 500,000,000 ns.
  wait.tv_nsec = static_cast<long>((seconds - static_cast<double>(wait.tv_sec)) * 1e9);
  // An interrupting signal ends the pause; the caller then throws.
  nanosleep(&wait, nullptr);
}

std::string FailureDetail(std::string_view action, std::string_view name, int error_number) {
  return std::string(action) + " " + std::string(name) + ": " + std::strerror(error_number);
}

// With no NUL, find gives npos and substr keeps the whole text.
std::string_view BeforeNul(std::string_view text) { return text.substr(0, text.find('\0')); }

std::string LastName(const std::string& host_path) {
  size_t slash = host_path.find_last_of('/');
  return slash == std::string::npos ? host_path : host_path.substr(slash + 1);
}

}  // namespace

// ---- HostDosFileSystem -----------------------------------------------------

HostDosFileSystem::~HostDosFileSystem() {
  if (text_fd_ >= 0) {
    // The program did not close its text file: keep what it wrote if we can.
    try {
      // CloseText throws when its write or close fails, and an exception leaving a destructor
      // would end the program.
      CloseText();
    } catch (const RuntimeFailure&) {
    }
  }
  for (OpenHandle& open : handles_)
    if (open.Fd >= 0) close(open.Fd);
}

// Handle 5 is slot 0 and handle 24 is slot 19. The range is tested before the slot is read, so any
// number a program passes gives either an open slot or nullptr.
HostDosFileSystem::OpenHandle* HostDosFileSystem::Find(int handle) {
  const int index = handle - kFirstHandle;
  if (index < 0 || index >= kMaxHandles || handles_[index].Fd < 0) return nullptr;
  return &handles_[index];
}

int HostDosFileSystem::CurrentDirectory(int& drive, std::string& directory) {
  DosCurrent current = view_.Current();
  // Set before the error checks, so the caller has a drive number even when the call fails.
  drive = current.Drive - 'A' + 1;
  if (current.Error == DosView::kNoDriveHoldsIt) return kInvalidDrive;
  if (current.Error != 0) return ECodeForErrno(current.Error, PathPart::kDirectory);
  directory = current.Directory;
  return 0;
}

namespace {

// Whether an entry counts under a DOS search attribute. Links are followed,
// so one that leads nowhere is no entry.
bool CountsUnder(const std::string& host_path, std::string_view name, uint8_t attributes) {
  struct stat info {};
  if (stat(host_path.c_str(), &info) != 0) return false;
  if (!name.empty() && name[0] == '.' && !(attributes & attribute::kHidden)) return false;
  // Directories count only when asked for; whatever else stat finds, devices and pipes included,
  // counts as a file.
  if (S_ISDIR(info.st_mode)) return (attributes & attribute::kDirectory) != 0;
  return true;
}

}  // namespace

// A plain name is resolved directly and counts at most once; a pattern reads the directory and
// counts every entry that fits. Either way, no match is a failure result and not a success with a
// count of 0.
int HostDosFileSystem::CountMatches(std::string_view dos_pattern, uint8_t attributes,
                                    int& count) {
  count = 0;
  std::string last;
  HostPath directory = view_.ResolveDirectory(dos_pattern, last);
  if (directory.Error != 0) return ECodeForErrno(directory.Error, PathPart::kDirectory);
  if (last.empty()) return kFileNotFound;

  if (!HasWildcard(last)) {
    HostPath entry = view_.Resolve(dos_pattern);
    if (entry.Error != 0) return ECodeForErrno(entry.Error, entry.Part);
    // The hidden test uses the last name of the resolved host path, not the name the caller wrote.
    if (!CountsUnder(entry.Path, LastName(entry.Path), attributes)) return kFileNotFound;
    count = 1;
    return 0;
  }

  DIR* listing = opendir(directory.Path.c_str());
  if (listing == nullptr) return ECodeForErrno(errno, PathPart::kDirectory);
  // The root already ends in a slash; adding another would give paths that start with two.
  const std::string prefix = directory.Path == "/" ? "/" : directory.Path + "/";
  while (const dirent* entry = readdir(listing)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // The name is matched first, so stat runs only for entries that fit the pattern.
    if (WildcardMatch(last, name) && CountsUnder(prefix + entry->d_name, name, attributes))
      ++count;
  }
  closedir(listing);
  return count > 0 ? 0 : kFileNotFound;
}

// The path is resolved before a slot is sought, so a bad path is reported as such even when all
// handles are taken. The slot is filled only after every check has passed; until then a failure
// only has the descriptor to close.
int HostDosFileSystem::OpenRead(std::string_view dos_path, int& handle) {
  HostPath path = view_.Resolve(dos_path);
  if (path.Error != 0) return ECodeForErrno(path.Error, path.Part);
  auto free_slot = std::find_if(handles_.begin(), handles_.end(),
                                [](const OpenHandle& open) { return open.Fd < 0; });
  if (free_slot == handles_.end()) return kTooManyOpenFiles;

  // O_NONBLOCK only keeps the open from waiting for a writer of a FIFO.
  int fd = open(path.Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return ECodeForErrno(errno);
  struct stat info {};
  int error_number = 0;
  if (fstat(fd, &info) != 0) {
    error_number = errno;
  } else if (S_ISDIR(info.st_mode)) {
    error_number = EISDIR;  // Linux opens a directory read-only; DOS refuses
  }
  if (error_number != 0) {
    close(fd);
    return ECodeForErrno(error_number);
  }
  // Clears that one flag and keeps the descriptor's other status flags.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *free_slot = OpenHandle{fd, 0};
  // The first free slot is taken, so a closed handle's number is soon used again: slot 0 gives 5,
  // slot 3 gives 8.
  handle = kFirstHandle + static_cast<int>(free_slot - handles_.begin());
  return 0;
}

int HostDosFileSystem::CloseHandle(int handle) {
  OpenHandle* open = Find(handle);
  if (open == nullptr) return kInvalidHandle;
  // The descriptor is copied out because the slot is emptied before the close, which frees the
  // handle whatever close reports.
  const int fd = open->Fd;
  *open = OpenHandle{};
  // The descriptor is gone even when close reports an error; EINTR is no failure.
  if (close(fd) != 0 && errno != EINTR) return ECodeForErrno(errno);
  return 0;
}

int HostDosFileSystem::FileSize(int handle, int64_t& size) {
  OpenHandle* open = Find(handle);
  if (open == nullptr) return kInvalidHandle;
  struct stat info {};
  if (fstat(open->Fd, &info) != 0) return ECodeForErrno(errno);
  size = info.st_size;
  // Asking for the size also rewinds the file: the next read with a negative position starts at
  // byte 0.
  open->Pointer = 0;
  return 0;
}

// A negative position means "go on from the file pointer". With the pointer at 512, a read of 128
// bytes at -1 starts at 512 and leaves the pointer at 640. At the end of the file the result is
// still 0, with got short or 0; on an error neither got nor the pointer changes.
int HostDosFileSystem::ReadAt(int handle, int64_t position, uint8_t* buffer, uint32_t count,
                              uint32_t& got) {
  OpenHandle* open = Find(handle);
  if (open == nullptr) return kInvalidHandle;
  const int64_t at = position < 0 ? open->Pointer : position;
  ssize_t read_bytes;
  do {
    read_bytes = pread(open->Fd, buffer, count, static_cast<off_t>(at));
  } while (read_bytes < 0 && errno == EINTR);
  if (read_bytes < 0) return ECodeForErrno(errno);
  got = static_cast<uint32_t>(read_bytes);
  open->Pointer = at + read_bytes;
  return 0;
}

void HostDosFileSystem::CreateText(std::string_view dos_name) {
  // A channel still open is written out and closed first; if that fails, the exception leaves
  // before the new file is touched.
  if (text_fd_ >= 0) CloseText();
  const std::string name(BeforeNul(dos_name));
  HostPath path = view_.Resolve(name);
  // Only a missing last part is acceptable, since the open then creates it; a missing directory
  // earlier in the path is a failure.
  const bool to_create = path.Error == ENOENT && path.Part == PathPart::kLast;
  if (path.Error != 0 && !to_create)
    throw RuntimeFailure{FailureForErrno(path.Error, path.Part),
                         FailureDetail("create", name, path.Error)};
  int fd = open(path.Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    // errno is saved before the message is built, because the calls that build it may change it.
    const int error_number = errno;
    throw RuntimeFailure{FailureForErrno(error_number), FailureDetail("create", name, error_number)};
  }
  text_fd_ = fd;
  text_name_ = name;
  text_buffer_.clear();
}

void HostDosFileSystem::WriteText(std::string_view bytes) {
  if (text_fd_ < 0)
    throw RuntimeFailure{FailureForErrno(EBADF), "write: no text file is open"};
  text_buffer_.append(bytes);
  // The whole buffer goes out once it reaches 65,536 bytes, so with 65,000 held a write of 1,000
  // sends all 66,000. A full disk may therefore show only at a later write or at the close.
  if (text_buffer_.size() >= kTextBufferBytes) FlushText();
}

void HostDosFileSystem::CloseText() {
  if (text_fd_ < 0) return;
  FlushText();
  const int fd = text_fd_;
  // Marked closed before close runs, so DropText does not close the same descriptor a second time.
  text_fd_ = -1;
  if (close(fd) != 0 && errno != EINTR) DropText(errno, "close");
}

// write may take only part of the buffer, so done counts what has gone and the loop sends the
// rest.
void HostDosFileSystem::FlushText() {
  size_t done = 0;
  while (done < text_buffer_.size()) {
    ssize_t written = write(text_fd_, text_buffer_.data() + done, text_buffer_.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      // DropText throws and never returns, so the negative count is not added to done.
      DropText(errno, "write");
    }
    done += static_cast<size_t>(written);
  }
  text_buffer_.clear();
}

// Leaves the channel closed and empty before it throws, so a new CreateText can follow. The error
// number arrives by value, so the close here cannot alter it.
void HostDosFileSystem::DropText(int error_number, std::string_view action) {
  if (text_fd_ >= 0) close(text_fd_);
  text_fd_ = -1;
  text_buffer_.clear();
  throw RuntimeFailure{FailureForErrno(error_number),
                       FailureDetail(action, text_name_, error_number)};
}

// ---- HostPlatform ----------------------------------------------------------

HostPlatform::HostPlatform(int argc, char** argv, HostOptions options)
    : options_(options), pool_bytes_(options.FarPoolBytes) {
  // The program's name is left out and the arguments are joined by single spaces, so quoting the
  // shell removed is not restored.
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line_ += ' ';
    command_line_ += argv[i];
  }
  winsize size{};
  // Decided once, here: a window resized later does not change how the screen is shown.
  live_ = isatty(options_.OutputFd) && ioctl(options_.OutputFd, TIOCGWINSZ, &size) == 0 &&
          size.ws_col >= Screen::kColumns && size.ws_row >= Screen::kRows;

  // The handler's data is set before the handlers go in, as a signal may come straight after.
  g_restore_modes = 0;
  g_screen_fd = options_.OutputFd;
  g_reset_colours = live_;
  InstallSignalHandlers();

  termios modes{};
  if (isatty(options_.InputFd) && tcgetattr(options_.InputFd, &modes) == 0) {
    g_saved_modes = modes;
    g_keyboard_fd = options_.InputFd;
    // Set before the modes change, so a second signal in between still restores them; it is
    // cleared again if the change fails.
    g_restore_modes = 1;
    // Keys without Enter and without echo; ISIG stays, so Ctrl-C still signals.
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // With both at 0 a read returns at once even when no key waits.
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 0;
    keyboard_ = tcsetattr(options_.InputFd, TCSANOW, &modes) == 0;
    if (!keyboard_) g_restore_modes = 0;
  }
}

HostPlatform::~HostPlatform() {
  // The terminal is restored first; the loop then frees the blocks the program never gave back.
  Finish();
  for (auto& [block, bytes] : blocks_) delete[] block;
}

void HostPlatform::Finish() {
  if (finished_) return;
  if (live_) {
    Redraw();
    // An interrupted run skipped the common exit: leave the cursor where it
    // would have, below row 23, so the shell does not write into the frame.
    if (g_pending_signal != 0) out_ += "\x1b[24;1H";
    out_ += "\x1b[0m";
    WriteAll(options_.OutputFd, out_);
    out_.clear();
  }
  if (keyboard_) tcsetattr(options_.InputFd, TCSANOW, &g_saved_modes);
  g_restore_modes = 0;
  g_reset_colours = 0;
  RestoreSignalHandlers();
  // Written after the modes and handlers are back, so a signal during a slow dump acts as it did
  // before the run.
  if (!live_) WriteAll(options_.OutputFd, screen_.RenderUtf8());
  finished_ = true;
}

// The pending signal is not cleared, so every later call that checks it throws again.
void HostPlatform::CheckSignal() const {
  if (g_pending_signal != 0) throw RunInterrupted{g_pending_signal};
}

void HostPlatform::MoveCursor(int row, int column) {
  CheckSignal();
  Platform::MoveCursor(row, column);
  dirty_ = true;
}

void HostPlatform::SetColours(int foreground, int background) {
  CheckSignal();
  // The screen is not marked dirty, as new colours show only in cells written afterwards.
  Platform::SetColours(foreground, background);
}

void HostPlatform::ClearScreen() {
  CheckSignal();
  Platform::ClearScreen();
  dirty_ = true;
  if (!live_) return;
  // One erase instead of 2,000 blanks; what was not yet drawn is gone anyway.
  const int foreground = screen_.Foreground();
  const int background = screen_.Background();
  // The colours go out before the erase, because terminals commonly fill erased cells with the
  // current background.
  if (foreground != term_foreground_ || background != term_background_)
    out_ += ColourEscape(foreground, background);
  term_foreground_ = foreground;
  term_background_ = background;
  out_ += "\x1b[2J";
  // The record must match the erased terminal, or Redraw would skip cells that need drawing or
  // draw blanks again.
  for (auto& row : shown_)
    row.fill(ScreenCell{' ', static_cast<uint8_t>(foreground), static_cast<uint8_t>(background)});
}

void HostPlatform::WriteText(std::string_view text) {
  CheckSignal();
  Platform::WriteText(text);
  dirty_ = true;
}

void HostPlatform::WriteLine(std::string_view text) {
  CheckSignal();
  Platform::WriteLine(text);
  dirty_ = true;
}

void HostPlatform::MoveTerminalCursor(int row, int column) {
  out_ += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  term_row_ = row;
  term_column_ = column;
}

// Goes through the cells in reading order and sends only those that look different, with cursor
// and colour escapes only where the tracked state does not already fit. It ends by placing the
// cursor where the program left it.
void HostPlatform::Redraw() {
  if (!live_ || !dirty_) return;
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      const ScreenCell& want = screen_.Cell(row, column);
      ScreenCell& have = shown_[row - 1][column - 1];
      if (SameLook(want, have)) continue;
      if (row != term_row_ || column != term_column_) {
        // A short gap is bridged by drawing its cells again; otherwise an escape jumps there.
        if (!RedrawGap(row, column)) MoveTerminalCursor(row, column);
      }
      if (want.Foreground != term_foreground_ || want.Background != term_background_) {
        out_ += ColourEscape(want.Foreground, want.Background);
        term_foreground_ = want.Foreground;
        term_background_ = want.Background;
      }
      out_ += Glyph(want.Char);
      have = want;
      // After the last column the terminal waits to wrap: its position is
      // then not one to count on.
      if (column < Screen::kColumns) {
        ++term_column_;
      } else {
        // Zero matches no real row or column, so the next cell drawn needs an explicit cursor
        // move.
        term_row_ = term_column_ = 0;
      }
    }
  }
  if (screen_.CursorRow() != term_row_ || screen_.CursorColumn() != term_column_)
    MoveTerminalCursor(screen_.CursorRow(), screen_.CursorColumn());
  dirty_ = false;
}

bool HostPlatform::RedrawGap(int row, int column) {
  // A few unchanged cells cost less drawn again than a cursor escape.
  constexpr int kLongestGap = 6;
  // From column 10 to 14 four cells are redrawn; from 10 to 17 is seven, over the limit, so the
  // caller sends an escape. A column of 0 means the position is unknown.
  if (row != term_row_ || term_column_ == 0 || term_column_ > column ||
      column - term_column_ > kLongestGap)
    return false;
  for (int c = term_column_; c < column; ++c) {
    const ScreenCell& cell = screen_.Cell(row, c);
    const bool colours_fit = cell.Background == term_background_ &&
                             (cell.Foreground == term_foreground_ || LooksBlank(cell.Char));
    // All cells are checked before one is drawn, so a refusal leaves the output and the tracked
    // cursor unchanged.
    if (!colours_fit) return false;
  }
  for (int c = term_column_; c < column; ++c) {
    out_ += Glyph(screen_.Cell(row, c).Char);
    // Cells passed over may have differed in a blank's foreground, so the record takes the
    // screen's version.
    shown_[row - 1][c - 1] = screen_.Cell(row, c);
  }
  term_column_ = column;
  return true;
}

void HostPlatform::Flush() {
  if (!live_ || finished_) return;
  Redraw();
  WriteAll(options_.OutputFd, out_);
  out_.clear();
}

void HostPlatform::WriteAll(int fd, std::string_view bytes) const {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      // The descriptor may be non-blocking and full: wait up to 100 ms for room, then try the same
      // bytes again.
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd ready{fd, POLLOUT, 0};
        poll(&ready, 1, 100);
        continue;
      }
      return;  // the terminal is gone; there is no one left to tell
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

DisplayProbe HostPlatform::ProbeDisplay() {
  CheckSignal();
  DisplayProbe probe;
  probe.Mode = 3;
  probe.Columns = Screen::kColumns;
  probe.Rows = Screen::kRows;
  probe.VideoMemory = 256;
  const char* term = std::getenv("TERM");
  const bool monochrome = std::getenv("NO_COLOR") != nullptr || term == nullptr ||
                          std::string_view(term) == "dumb";
  probe.DisplayFlags = monochrome ? 0 : 0x81;
  return probe;
}

bool HostPlatform::PollKey() {
  CheckSignal();
  // What was drawn is shown before the key is looked for, so a prompt is visible while the program
  // waits.
  Flush();
  if (!keyboard_) return false;
  pollfd ready{options_.InputFd, POLLIN, 0};
  if (poll(&ready, 1, 0) <= 0 || !(ready.revents & POLLIN)) return false;
  // One key may come as several bytes (an escape sequence): take them all.
  char bytes[64];
  // The bytes are thrown away; the caller learns only that something was pressed. Keys typed
  // quickly, up to 64 bytes, count as one.
  return read(options_.InputFd, bytes, sizeof bytes) > 0;
}

void HostPlatform::PlayTone(int /*hertz*/, int ticks) {
  CheckSignal();
  if (live_ && !finished_) {
    Redraw();  // the bell belongs after what was drawn before it
    out_ += '\a';
  }
  Flush();
  // The PC timer ticks about 18.2 times a second, so 9 ticks pause for about 0.49 s. The pause is
  // made even without a live terminal.
  SleepSeconds(ticks / 18.2);
  CheckSignal();
}

double HostPlatform::ClockSeconds() {
  CheckSignal();
  Flush();
  // Sleeping to the next hundredth keeps a polling loop from spinning a core.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  constexpr long kHundredthNs = 10'000'000;
  // At 123,456,789 ns the remainder is 3,456,789, so the wait is 6,543,211 ns. Exactly on a
  // hundredth it waits a full one.
  SleepSeconds(static_cast<double>(kHundredthNs - now.tv_nsec % kHundredthNs) / 1e9);
  CheckSignal();
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // Seconds since local midnight, so 13:30:15.25 is 48,615.25. The value falls back to 0 at
  // midnight, which matters when two readings are subtracted.
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         static_cast<double>(now.tv_nsec) / 1e9;
}

std::string HostPlatform::DateText() {
  CheckSignal();
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char text[32];
  // Month, day and year with leading zeros; tm_mon counts from 0 and tm_year from 1900.
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  return text;
}

std::string HostPlatform::CommandLineText() {
  CheckSignal();
  return command_line_;
}

std::optional<std::string> HostPlatform::EnvironmentValue(std::string_view name) {
  CheckSignal();
  // The copy gives getenv the ending NUL a string_view may lack. A variable set to nothing returns
  // an empty string, not nullopt.
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Moves bytes between the pool and free DOS memory, keeping their sum. From a pool of 100,000 with
// nothing free, -40,000 gives 60,000; then +50,000 finds only 40,000 free and gives 100,000.
int32_t HostPlatform::ResizeFarPool(int32_t delta_bytes) {
  CheckSignal();
  if (delta_bytes < 0) {
    // Widened before the sign is turned, since the lowest int32_t has no positive counterpart.
    const int64_t give = -static_cast<int64_t>(delta_bytes);
    if (give > pool_bytes_) return pool_bytes_;
    pool_bytes_ -= static_cast<int32_t>(give);
    free_dos_bytes_ += give;
  } else {
    const int64_t take = std::min<int64_t>(delta_bytes, free_dos_bytes_);
    pool_bytes_ += static_cast<int32_t>(take);
    free_dos_bytes_ -= take;
  }
  return pool_bytes_;
}

uint8_t* HostPlatform::AllocateParagraphs(uint32_t paragraphs, uint32_t& largest) {
  CheckSignal();
  const int64_t bytes = static_cast<int64_t>(paragraphs) * 16;
  uint8_t* block = bytes <= free_dos_bytes_
                       ? new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]()
                       : nullptr;
  // Also reached when the host itself has no memory. largest is set only here, in whole paragraphs
  // of 16 bytes.
  if (block == nullptr) {
    largest = static_cast<uint32_t>(free_dos_bytes_ / 16);
    return nullptr;
  }
  free_dos_bytes_ -= bytes;
  // The size is recorded because FreeParagraphs gets only the pointer and must return the same
  // number of bytes.
  blocks_[block] = bytes;
  return block;
}

bool HostPlatform::FreeParagraphs(uint8_t* block) {
  // No signal check: the store's destructor releases through here, and a
  // throw out of it after an interrupted run would abort the program.
  auto found = blocks_.find(block);
  // Only the start of a block still allocated is accepted; another pointer, or one already freed,
  // gives false and changes nothing.
  if (found == blocks_.end()) return false;
  free_dos_bytes_ += found->second;
  delete[] found->first;
  blocks_.erase(found);
  return true;
}

DosFileSystem& HostPlatform::Files() {
  // The check is made when the file system is asked for; calls on a reference kept from earlier do
  // not repeat it.
  CheckSignal();
  return files_;
}

// Makes no signal check, so a failure can still be reported after an interrupted run.
void HostPlatform::ReportUntrappedFailure(const RuntimeFailure& failure) {
  if (live_ && !finished_) {
    // Put the line below the screen, not into it.
    Flush();
    WriteAll(options_.OutputFd, "\x1b[25;1H\x1b[0m\n");
    // The message moves the cursor and may scroll, so position and colours are marked unknown and
    // the next drawing sets them anew.
    term_row_ = term_column_ = 0;
    term_foreground_ = term_background_ = -1;
  }
  const std::string detail = failure.Detail.empty() ? "run-time failure" : failure.Detail;
  WriteAll(options_.ErrorFd,
           "vacant: " + detail + " (failure " + std::to_string(failure.Number) + ")\n");
}

}  // namespace vacant
