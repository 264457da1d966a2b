#include "platform/posix/host_platform.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/posix/host_signals.h"

namespace vacant {

HostPlatform::HostPlatform(int argc, char** argv, HostOptions options)
    : options_(options), pool_bytes_(options.FarPoolBytes) {
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line_ += ' ';
    command_line_ += argv[i];
  }
  winsize size{};
  live_ = isatty(options_.OutputFd) && ioctl(options_.OutputFd, TIOCGWINSZ, &size) == 0 &&
          size.ws_col >= Screen::kColumns && size.ws_row >= Screen::kRows;

  SetSignalRestore(-1, nullptr, options_.OutputFd, live_);
  InstallSignalHandlers();

  termios modes{};
  if (isatty(options_.InputFd) && tcgetattr(options_.InputFd, &modes) == 0) {
    saved_modes_ = modes;
    SetSignalRestore(options_.InputFd, &saved_modes_, options_.OutputFd, live_);
    // Keys without Enter and without echo; ISIG stays, so Ctrl-C still signals.
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 0;
    keyboard_ = tcsetattr(options_.InputFd, TCSANOW, &modes) == 0;
    if (!keyboard_) SetSignalRestore(-1, nullptr, options_.OutputFd, live_);
  }
}

HostPlatform::~HostPlatform() {
  Finish();
  for (auto& [block, bytes] : blocks_) delete[] block;
}

void HostPlatform::Finish() {
  if (finished_) return;
  if (live_ && !information_only_) {
    Redraw();
    // An interrupted run skipped the common exit: leave the cursor where it
    // would have, below row 23, so the shell does not write into the frame.
    if (PendingSignal() != 0) out_ += "\x1b[24;1H";
    out_ += "\x1b[0m";
    WriteAll(options_.OutputFd, out_);
    out_.clear();
  }
  if (keyboard_) tcsetattr(options_.InputFd, TCSANOW, &saved_modes_);
  ClearSignalRestore();
  RemoveSignalHandlers();
  if (!live_ && !information_only_) WriteAll(options_.OutputFd, screen_.RenderUtf8());
  finished_ = true;
}

void HostPlatform::CheckSignal() const {
  if (const int signal_number = PendingSignal(); signal_number != 0)
    throw RunInterrupted{signal_number};
}

std::string HostPlatform::CommandLineText() {
  CheckSignal();
  return command_line_;
}

std::optional<std::string> HostPlatform::EnvironmentValue(std::string_view name) {
  CheckSignal();
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

int32_t HostPlatform::ResizeFarPool(int32_t delta_bytes) {
  CheckSignal();
  if (delta_bytes < 0) {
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
  uint8_t* block =
      bytes <= free_dos_bytes_ ? new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]() : nullptr;
  if (block == nullptr) {
    largest = static_cast<uint32_t>(free_dos_bytes_ / 16);
    return nullptr;
  }
  free_dos_bytes_ -= bytes;
  blocks_[block] = bytes;
  return block;
}

bool HostPlatform::FreeParagraphs(uint8_t* block) {
  // No signal check: the store's destructor releases through here, and a
  // throw out of it after an interrupted run would abort the program.
  auto found = blocks_.find(block);
  if (found == blocks_.end()) return false;
  free_dos_bytes_ += found->second;
  delete[] found->first;
  blocks_.erase(found);
  return true;
}

DosFileSystem& HostPlatform::Files() {
  CheckSignal();
  return files_;
}

void HostPlatform::ReportUntrappedFailure(const RuntimeFailure& failure) {
  if (live_ && !finished_) {
    // Put the line below the screen, not into it.
    Flush();
    WriteAll(options_.OutputFd, "\x1b[25;1H\x1b[0m\n");
    painter_.ForgetCursor();
  }
  const std::string detail = failure.Detail.empty() ? "run-time failure" : failure.Detail;
  WriteAll(options_.ErrorFd,
           "vacant: " + detail + " (failure " + std::to_string(failure.Number) + ")\n");
}

}  // namespace vacant

namespace vacant {

void HostPlatform::WriteErrorLine(std::string_view line) {
  WriteAll(options_.ErrorFd, std::string(line) + "\n");
}

void HostPlatform::WriteInformation(std::string_view text) {
  information_only_ = true;
  WriteAll(options_.OutputFd, text);
}

}  // namespace vacant
