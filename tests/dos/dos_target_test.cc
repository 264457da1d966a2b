// The DOS target: PROOF.EXE (dos/proof), built by scripts/build-dos.sh, run by
// the project's loader inside DOSBox, headless, with its default CPU (real
// mode, XMS, no DPMI). Its workload over the core must give the digest that
// the same workload gives here; the loader's other duties each have a case.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "posix_support.h"
#include "workload.h"

namespace {

namespace fs = std::filesystem;
using namespace vacant::testing;

const std::string kPrograms = VACANT_DOS_BUILD_DIR "/programs";
const std::string kProof = kPrograms + "/PROOF.EXE";
constexpr int kRecords = 4000;  // as dos/proof/dos_main.cc

#define REQUIRE_DOS_BUILD()                                                             \
  REQUIRE_TOOL("dosbox");                                                               \
  REQUIRE_TOOL("nasm");                                                                 \
  if (!fs::exists(kProof)) {                                                            \
    if (std::getenv("CI") != nullptr) FAIL() << kProof << " is missing: run build-dos"; \
    GTEST_SKIP() << kProof << " is missing: scripts/build-dos.sh builds it";            \
  }

// One program run of a session: its output and its ERRORLEVEL ("" when none
// of those the batch file asks for).
struct ProgramRun {
  std::string Output;
  std::string Level;
};

// The ERRORLEVELs a batch file can name exactly.
const std::vector<int> kLevels = {0, 1, 2, 3, 4, 5, 250, 251, 252, 253, 254, 255};

// Runs each command (PROOF.EXE or BIGIMAGE.EXE and a tail, or MACHINE.COM,
// which prints the vectors, PIC masks and A20 a program must restore) in one
// DOSBox session, a CALLed batch
// file writing each run's output and ERRORLEVEL to files; STUFFKEY.COM (a Ctrl-C into the keyboard
// buffer) runs first when stuff_key is set. extra_config is added to DOSBox's configuration.
std::vector<ProgramRun> RunProof(const std::vector<std::string>& commands, bool stuff_key = false,
                                 const std::string& extra_config = "") {
  TempDir root("vacant-dos");
  std::vector<ProgramRun> runs(commands.size());
  if (root.Path().empty()) return runs;
  const std::string dir = root.Path() + "/c";
  fs::create_directory(dir);
  for (const char* name : {"PROOF.EXE", "BIGIMAGE.EXE"})
    fs::copy_file(kPrograms + "/" + name, dir + "/" + name);
  std::string batch = "@ECHO OFF\r\n";
  for (const std::string name : {"stuffkey", "machine"}) {
    std::string dos_name = name;
    for (char& c : dos_name) c = static_cast<char>(c - 'a' + 'A');
    if (RunCommand("nasm -f bin -o '" + dir + "/" + dos_name +
                   ".COM' '" VACANT_SOURCE_DIR "/tests/dos/" + name + ".asm' 2>&1")
            .Status != 0)
      return runs;
  }
  if (stuff_key) batch += "STUFFKEY.COM\r\n";
  // ">>": the shell opens a line's redirection even when its IF is false.
  for (size_t k = 0; k < commands.size(); ++k) {
    const std::string n = std::to_string(k);
    batch += commands[k] + " > OUT" + n + ".TXT\r\n";
    for (int level : kLevels)
      batch += "IF ERRORLEVEL " + std::to_string(level) +
               (level < 255 ? " IF NOT ERRORLEVEL " + std::to_string(level + 1) : "") + " ECHO " +
               std::to_string(level) + ">> LEVEL" + n + ".TXT\r\n";
  }
  const std::string config =
      "[sdl]\noutput=surface\n[cpu]\ncycles=max\n[mixer]\nnosound=true\n[speaker]\n"
      "pcspeaker=false\n" +
      extra_config + "\n[autoexec]\n";
  if (!WriteFile(dir + "/RUN.BAT", batch) || !WriteFile(root.Path() + "/dosbox.conf", config))
    return runs;
  const CommandResult dosbox =
      RunCommand("env HOME='" + root.Path() +
                 "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 120" +
                 " dosbox -conf '" + root.Path() + "/dosbox.conf' -c 'mount c " + dir +
                 "' -c 'c:' -c 'call RUN.BAT' -c 'exit' </dev/null 2>&1");
  EXPECT_EQ(dosbox.Status, 0) << dosbox.Output;
  for (size_t k = 0; k < commands.size(); ++k) {
    const std::string n = std::to_string(k);
    runs[k].Output = ReadFile(dir + "/OUT" + n + ".TXT");
    const std::vector<std::string> level = SplitLines(ReadFile(dir + "/LEVEL" + n + ".TXT"));
    if (!level.empty()) runs[k].Level = level[0].substr(0, level[0].find_first_of(" \r"));
  }
  return runs;
}

std::string DosLine(const std::string& text) { return text + "\r\n"; }

TEST(DosTarget, WorkloadDigestEqualsThePosixBuild) {
  REQUIRE_DOS_BUILD();
  const std::string expected = vacant::proof::ResultLine(vacant::proof::RunWorkload(kRecords));
  const std::vector<ProgramRun> runs = RunProof({"PROOF.EXE"});
  EXPECT_EQ(runs[0].Output, DosLine(expected));
  EXPECT_EQ(runs[0].Level, "0");
}

TEST(DosTarget, ThrowInsideTheCoreReachesMain) {
  REQUIRE_DOS_BUILD();
  const std::vector<ProgramRun> runs = RunProof({"PROOF.EXE THROW"});
  EXPECT_EQ(runs[0].Output, DosLine("RunEnded 2 reached main"));
  EXPECT_EQ(runs[0].Level, "2");
}

// Three seconds of BIOS ticks pass in a loop that makes no DOS call: the
// timer's IRQ reaches the BIOS while the program runs, and DOS's clock keeps
// its time.
TEST(DosTarget, BiosTickAdvancesDuringABusyLoop) {
  REQUIRE_DOS_BUILD();
  const std::vector<ProgramRun> runs = RunProof({"PROOF.EXE TICKS"});
  EXPECT_EQ(runs[0].Output.rfind("ticks 55 spins ", 0), 0u) << runs[0].Output;
  // DOS's clock moved with the ticks (55 of 1/18.2 s), to within a tick.
  const size_t at = runs[0].Output.find(" hundredths ");
  ASSERT_NE(at, std::string::npos) << runs[0].Output;
  const int hundredths = std::stoi(runs[0].Output.substr(at + 12));
  EXPECT_NEAR(hundredths, 302, 11) << runs[0].Output;
  EXPECT_EQ(runs[0].Level, "0");
}

// A Ctrl-C typed before the run ends the workload at its next DOS call,
// through main and the program's own ERRORLEVEL.
TEST(DosTarget, CtrlCEndsTheWorkloadThroughTheProgramsOwnExit) {
  REQUIRE_DOS_BUILD();
  const std::vector<ProgramRun> runs = RunProof({"PROOF.EXE BREAK"}, true);
  EXPECT_EQ(runs[0].Output, DosLine("interrupted"));
  EXPECT_EQ(runs[0].Level, "3");
}

// Ctrl-Break reaches the program as the BIOS raises it, through INT 1Bh.
TEST(DosTarget, CtrlBreakEndsThroughTheProgramsOwnExit) {
  REQUIRE_DOS_BUILD();
  const std::vector<ProgramRun> runs = RunProof({"PROOF.EXE CTRLBREAK"});
  EXPECT_EQ(runs[0].Output, DosLine("interrupted"));
  EXPECT_EQ(runs[0].Level, "3");
}

TEST(DosTarget, CriticalErrorComesBackAsAResultCodeAnsweredFail) {
  REQUIRE_DOS_BUILD();
  const std::vector<ProgramRun> runs = RunProof({"PROOF.EXE CRITICAL"});
  EXPECT_EQ(runs[0].Output, DosLine("critical 2 answer 3"));
  EXPECT_EQ(runs[0].Level, "0");
}

// Every way out - a CPU exception, an uncaught exception, Ctrl-Break, a
// normal end - reports what it must and leaves the vectors, the PICs' masks
// and A20 as they were; the XMS block goes back too, or the last run would
// find too little memory.
TEST(DosTarget, EveryWayOutRestoresTheMachine) {
  REQUIRE_DOS_BUILD();
  const std::vector<ProgramRun> runs = RunProof(
      {"MACHINE.COM", "PROOF.EXE FAULT", "MACHINE.COM", "PROOF.EXE UNCAUGHT", "MACHINE.COM",
       "PROOF.EXE CTRLBREAK", "MACHINE.COM", "PROOF.EXE CRITICAL", "MACHINE.COM", "PROOF.EXE"});
  EXPECT_EQ(runs[0].Output.rfind("1B=", 0), 0u) << runs[0].Output;
  for (size_t k : {2, 4, 6, 8}) EXPECT_EQ(runs[k].Output, runs[0].Output) << "after " << k - 1;
  EXPECT_EQ(runs[1].Output.rfind("CPU exception 06h at 0008:", 0), 0u) << runs[1].Output;
  EXPECT_NE(runs[1].Output.find("(program offset "), std::string::npos) << runs[1].Output;
  EXPECT_EQ(runs[1].Level, "255");
  EXPECT_EQ(runs[3].Level, "252");
  EXPECT_EQ(runs[5].Level, "3");
  EXPECT_EQ(runs[7].Level, "0");
  EXPECT_EQ(runs[9].Output.rfind("digest ", 0), 0u) << runs[9].Output;
  EXPECT_EQ(runs[9].Level, "0");
}

// A program larger than conventional memory: its 1 MB table arrives whole.
TEST(DosTarget, APayloadLargerThanConventionalMemoryLoads) {
  REQUIRE_DOS_BUILD();
  uint32_t sum = 0;
  for (uint32_t n = 0; n < 262144; ++n) sum = sum * 31 + n * 7919 + 13;
  char expected[16];
  std::snprintf(expected, sizeof expected, "sum %08X", sum);
  const std::vector<ProgramRun> runs = RunProof({"BIGIMAGE.EXE"});
  EXPECT_EQ(runs[0].Output, DosLine(expected));
  EXPECT_EQ(runs[0].Level, "0");
}

// The run-time and the programs hold no instruction that DOSBox's CPU lacks
// (cmov, the long nop, CET's endbr32 and shadow-stack reads) and no access
// through %gs, for which the loader gives no descriptor.
TEST(DosTarget, ProgramsHoldNoInstructionDosboxLacks) {
  REQUIRE_DOS_BUILD();
  for (const char* name : {"PROOF_0", "BIGIMAGE_0"}) {
    const CommandResult listing =
        RunCommand("objdump -d --no-show-raw-insn '" + kPrograms + "/" + name +
                   "' | grep -cE '\\b(cmov|nopw|nopl|endbr|rdssp|incssp)|%gs'");
    EXPECT_EQ(listing.Output, "0\n") << name;
  }
}

TEST(DosTarget, WithoutXmsItSaysSoWithErrorlevel253) {
  REQUIRE_DOS_BUILD();
  const std::vector<ProgramRun> runs = RunProof({"PROOF.EXE"}, false, "[dos]\nxms=false");
  EXPECT_EQ(runs[0].Output, DosLine("This program needs an XMS driver (HIMEM.SYS)."));
  EXPECT_EQ(runs[0].Level, "253");
}

// 2 MB of memory leave less extended memory than the program, its stack and
// the least heap.
TEST(DosTarget, WithTooLittleMemoryItSaysSoWithErrorlevel253) {
  REQUIRE_DOS_BUILD();
  const std::vector<ProgramRun> runs = RunProof({"PROOF.EXE"}, false, "[dosbox]\nmemsize=2");
  EXPECT_EQ(runs[0].Output, DosLine("Not enough extended memory for this program."));
  EXPECT_EQ(runs[0].Level, "253");
}

}  // namespace
