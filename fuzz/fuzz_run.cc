// Whole runs on whatever the three data files hold.
//
// Input, all numbers little-endian:
//   byte 0       flags
//   byte 1       pool: 0 the normal pool; n gives 65,536 + 32 n bytes, so
//                that small stores fill up
//   bytes 2-7    lengths of MAKEWILD.DAT, FILEAREA.DAT and the PATH text,
//                each cut to what is left
//   bytes 8-10   a service call to fail (0: none) and its failure number
//   bytes 11-14  a DOS file operation to fail (0: none) and its result code
//   then MAKEWILD.DAT, FILEAREA.DAT, PATH; the rest is ALLFILES.DAT.
// Flags: 1 /PATH; 2 /AUTO; 4 MAKEWILD.DAT and FILEAREA.DAT lie in C:\BBS and
// are found through PATH (by default "C:\DOS;C:\BBS") from C:\WORK; 8 no
// FILEAREA.DAT; 16 a key is waiting from the start; 32 ALLFILES.DAT only in
// C:\WC, even when MAKEWILD.DAT names another database directory.
//
// Whatever the bytes, a run must end with a documented status, through the
// common exit unless a failure came before the trap or while the run was
// ending, leave the data files as they were, no handle open and no store
// memory held, and write an output file whose lines end in CR LF; a batch
// file holds "ECHO OFF", the empty-case line and INSCRIBE lines without a
// byte that could add a command or a line. With VACANT_FUZZ_SHOW set, each
// run's status and screen go to standard error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "driver/run_sequence.h"
#include "platform/fake/fake_platform.h"
#include "wildcat/layout.h"

namespace vacant {
namespace {

[[noreturn]] void Fail(const std::string& what, const FakePlatform& host) {
  std::fprintf(stderr, "fuzz_run: %s\n%s", what.c_str(), host.Display().RenderUtf8().c_str());
  std::abort();
}

void Require(bool holds, const std::string& what, const FakePlatform& host) {
  if (!holds) Fail(what, host);
}

constexpr std::string_view kBatchEmptyLine =
    "echo   ** NO FILES WITHOUT DESCRIPTIONS WERE FOUND **";

struct RunInput {
  uint8_t Flags = 0;
  uint8_t Pool = 0;
  int FailCall = 0;
  int FailNumber = 0;
  int FailOp = 0;
  int FailCode = 0;
  std::string Makewild, Filearea, Path, Allfiles;
};

RunInput Split(const uint8_t* data, size_t size) {
  RunInput in;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  auto byte = [&]() -> uint8_t {
    if (rest.empty()) return 0;
    const auto b = static_cast<uint8_t>(rest[0]);
    rest.remove_prefix(1);
    return b;
  };
  auto part = [&](size_t length) {
    std::string out(rest.substr(0, length));
    rest.remove_prefix(out.size());
    return out;
  };
  auto word = [&]() { return byte() | (byte() << 8); };
  in.Flags = byte();
  in.Pool = byte();
  const size_t makewild = word();
  const size_t filearea = word();
  const size_t path = word();
  in.FailCall = word();
  in.FailNumber = byte();
  in.FailOp = word();
  in.FailCode = word();
  in.Makewild = part(makewild);
  in.Filearea = part(filearea);
  in.Path = part(path);
  in.Allfiles = std::string(rest);
  return in;
}

// The database directory MAKEWILD.DAT names, when it names one.
std::string NamedAllfilesPath(const std::string& makewild) {
  if (makewild.size() < layout::kMakewildBlock) return "";
  const auto length = static_cast<uint8_t>(makewild[layout::kDatabaseDirAt]);
  if (length < 1 || length > layout::kDatabaseDirMax) return "";
  return makewild.substr(layout::kDatabaseDirAt + 1, length) + "ALLFILES.DAT";
}

void CheckLines(const std::string& text, bool batch, const FakePlatform& host) {
  Require(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0,
          "output does not end in CR LF", host);
  size_t at = 0;
  int number = 0;
  bool empty_case = false, entries = false;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    const std::string line = text.substr(at, end - at);
    at = end + 2;
    ++number;
    for (char c : line) {
      const auto b = static_cast<unsigned char>(c);
      Require(b >= 32 && b != 127, "control byte in output line " + std::to_string(number), host);
    }
    if (!batch) continue;
    if (number == 1) {
      Require(line == "ECHO OFF", "batch file does not start with ECHO OFF", host);
    } else if (line == kBatchEmptyLine) {
      Require(number == 2 && !empty_case, "empty-case line out of place", host);
      empty_case = true;
    } else {
      Require(line.rfind("INSCRIBE ", 0) == 0, "batch line of another kind: " + line, host);
      Require(line.find_first_of("|<>&") == std::string::npos, "unsafe batch line: " + line, host);
      // Every '%' of a name is doubled, so '%' only ever comes in even runs.
      for (size_t p = line.find('%'); p != std::string::npos; p = line.find('%', p)) {
        size_t run = line.find_first_not_of('%', p);
        if (run == std::string::npos) run = line.size();
        Require((run - p) % 2 == 0, "lone '%' in batch line: " + line, host);
        p = run;
      }
      entries = true;
    }
  }
  Require(!(empty_case && entries), "empty-case line beside entries", host);
}

void CheckRun(const RunInput& in) {
  FakePlatform host;
  MemoryDosFileSystem& files = host.Memory();
  const bool through_path = (in.Flags & 4) != 0;
  const std::string home = through_path ? "C:\\BBS\\" : "C:\\WC\\";
  files.AddFile(home + "MAKEWILD.DAT", in.Makewild);
  if ((in.Flags & 8) == 0) files.AddFile(home + "FILEAREA.DAT", in.Filearea);
  files.AddFile("C:\\WC\\ALLFILES.DAT", in.Allfiles);
  const std::string named = NamedAllfilesPath(in.Makewild);
  if ((in.Flags & 32) == 0 && !named.empty()) files.AddFile(named, in.Allfiles);
  files.SetCurrent('C', through_path ? "WORK" : "WC");
  if (!in.Path.empty()) {
    host.Environment["PATH"] = in.Path;
  } else if (through_path) {
    host.Environment["PATH"] = "C:\\DOS;C:\\BBS";
  }
  const std::map<std::string, std::string> before = files.Snapshot();

  host.CommandLine = std::string((in.Flags & 1) ? "/PATH " : "") + ((in.Flags & 2) ? "/AUTO" : "");
  host.Pool = in.Pool == 0 ? kFarPoolBytes : 65536 + 32 * in.Pool;
  host.ClockStep = 1.0;  // every wait ends after a few readings
  if (in.Flags & 16) host.KeyPresses = {0.0};
  bool failed = false, close_failed = false;
  int calls = 0, ops = 0;
  host.ServiceHook = [&](std::string_view) {
    if (++calls != in.FailCall) return;
    failed = true;
    throw RuntimeFailure{in.FailNumber, "injected"};
  };
  files.Inject = [&](std::string_view op, std::string_view) {
    if (++ops != in.FailOp || in.FailCode == 0) return 0;
    failed = true;
    close_failed = op == "CloseHandle";
    return in.FailCode;
  };

  const int exit_status = RunVacant(host);
  if (std::getenv("VACANT_FUZZ_SHOW") != nullptr) {
    std::fprintf(stderr, "status %d\n%s", exit_status, host.Display().RenderUtf8().c_str());
  }

  Require(exit_status >= status::kComplete && exit_status <= status::kBeforeTrap,
          "exit status " + std::to_string(exit_status), host);
  // A close that fails in the common exit leaves its handle: nothing is retried there.
  Require(files.OpenHandleCount() <= (close_failed ? 1 : 0), "a handle is left open", host);
  Require(host.LiveBlocks() == 0, "store memory is still held", host);
  const Screen& screen = host.Display();
  // Only a failure before the trap or while the run ends skips the common exit.
  const bool common_exit = !failed || exit_status < status::kTrapped;
  Require(!common_exit || (screen.CursorRow() == 24 && screen.CursorColumn() == 1 &&
                           screen.Foreground() == 7 && screen.Background() == 0),
          "the run did not end through the common exit", host);

  const std::map<std::string, std::string> after = files.Snapshot();
  const bool batch = (in.Flags & 2) != 0;
  const std::string output_key =
      std::string(through_path ? "C:\\WORK\\" : "C:\\WC\\") + (batch ? "VACANT.BAT" : "VACANT.RPT");
  for (const auto& [key, bytes] : before) {
    auto found = after.find(key);
    Require(found != after.end() && found->second == bytes, "data file changed: " + key, host);
  }
  for (const auto& [key, bytes] : after)
    Require(before.count(key) || key == output_key, "unexpected file written: " + key, host);

  auto output = after.find(output_key);
  const bool written = output != after.end();
  if (exit_status == status::kComplete || exit_status == status::kIncomplete) {
    Require(written, "a run that ends with status 0 or 1 wrote no output", host);
    Require(screen.Text(18, 2, 78).find("Output file is complete") != std::string::npos,
            "no closing status line", host);
  }
  if (exit_status == status::kIncomplete) {
    Require(screen.Text(15, 2, 78) != std::string(77, ' ') ||
                screen.Text(16, 2, 78) != std::string(77, ' '),
            "status 1 without saying what was left out", host);
  }
  if (written && !output->second.empty()) CheckLines(output->second, batch, host);
}

}  // namespace
}  // namespace vacant

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vacant::CheckRun(vacant::Split(data, size));
  return 0;
}
