// In-process figures beside scripts/benchmark.sh, which times whole processes:
// how fast a whole run is, set beside what reading the same ALLFILES.DAT
// costs at the least, and how much memory a run takes.
//
// The board: 100,000 records of 400 bytes, 13,048 of them without a
// description (the store's limit, the last one in the last record, so the
// whole file is read), in 50 areas named like C:\BBS\F01\. The run goes
// in-process on the host's real files with a clock that does not wait, so the
// one-second pause after sorting costs nothing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "driver/run_sequence.h"
#include "farstore/sort.h"
#include "farstore/store.h"
#include "platform/fake/fake_platform.h"
#include "platform/posix/host_platform.h"
#include "wildcat/board_writer.h"

namespace {

constexpr int kRecords = 100000;
constexpr uint16_t kRecordLength = 400;
constexpr int kSelected = 13048;
constexpr int kAreas = 50;

std::string g_board_dir;  // the generated board, also the run's current directory

// The fastest repetition: the figure least disturbed by other work on the
// machine, and the one the ratios use.
double Fastest(const std::vector<double>& times) {
  return times.empty() ? 0.0 : *std::min_element(times.begin(), times.end());
}

// Every benchmark here: milliseconds of real time (cat's work is done in a
// child), with the fastest repetition among the statistics.
void Timed(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Fastest);
}

std::string AreaDirectory(int area) {
  char text[16];
  std::snprintf(text, sizeof text, "C:\\BBS\\F%02d\\", area);
  return text;
}

// Record n is selected when it raises floor(n * 13,048 / 100,000): the
// selected records spread evenly and the last one is record 100,000.
bool Selected(int n) {
  return static_cast<int64_t>(n) * kSelected / kRecords >
         static_cast<int64_t>(n - 1) * kSelected / kRecords;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

void MakeBoard(const std::string& dir) {
  std::string dos = "Z:" + dir + "\\";
  std::replace(dos.begin(), dos.end(), '/', '\\');
  WriteFile(dir + "/MAKEWILD.DAT", vacant::MakewildBytes({"Benchmark Board", dos}));
  std::vector<vacant::AreaContent> areas;
  for (int a = 1; a <= kAreas; ++a) areas.push_back({AreaDirectory(a)});
  WriteFile(dir + "/FILEAREA.DAT", vacant::FileareaBytes(areas));

  static const char* const kEmpty[] = {"", "   ", "DROPPED CARRIER", "upload: dropped carrier"};
  std::mt19937 random(1994);
  std::vector<vacant::FileRecordContent> records;
  records.reserve(kRecords);
  for (int n = 1; n <= kRecords; ++n) {
    vacant::FileRecordContent r;
    std::string name;
    for (int k = 0; k < 8; ++k) name.push_back(static_cast<char>('A' + random() % 26));
    r.Name = name + ".ZIP";
    r.Area = 1 + random() % kAreas;
    if (Selected(n)) {
      r.Description = kEmpty[random() % 4];
    } else {
      r.Description = "A described file, number " + std::to_string(n);
      if (n % 97 == 0) {
        r.Status = 1;  // deleted records are read and passed over
        r.Description.clear();
      }
    }
    records.push_back(std::move(r));
  }
  WriteFile(dir + "/ALLFILES.DAT", vacant::AllfilesBytes(kRecordLength, records));
}

// The whole program, /PATH, against the host's files.
void BM_WholeRunWithPath(benchmark::State& state) {
  vacant::HostDosFileSystem host_dos_files;
  int exit_status = -1;
  for (auto _ : state) {
    vacant::FakePlatform host;
    host.UseFiles(&host_dos_files);
    host.CommandLine = "/PATH";
    host.ClockStep = 0.2;  // every reading passes a tenth: no waiting
    exit_status = vacant::RunVacant(host);
    benchmark::DoNotOptimize(exit_status);
  }
  // 1: the store is full at 13,048 entries, which says so and lists them all.
  state.counters["exit_status"] = exit_status;
  std::ifstream report(g_board_dir + "/VACANT.RPT", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(report)),
                         std::istreambuf_iterator<char>());
  state.counters["files_listed"] =
      static_cast<double>(std::count(text.begin(), text.end(), '\n') - 7);
}
BENCHMARK(BM_WholeRunWithPath)->Apply(Timed);

// The floor under one positioned read per record.
void BM_PreadPerRecord(benchmark::State& state) {
  const int fd = open((g_board_dir + "/ALLFILES.DAT").c_str(), O_RDONLY);
  if (fd < 0) {
    state.SkipWithError("cannot open ALLFILES.DAT");
    return;
  }
  char buffer[kRecordLength];
  for (auto _ : state) {
    for (int n = 1; n <= kRecords; ++n) {
      ssize_t got = pread(fd, buffer, kRecordLength, static_cast<off_t>(n) * kRecordLength);
      benchmark::DoNotOptimize(got);
    }
  }
  close(fd);
}
BENCHMARK(BM_PreadPerRecord)->Apply(Timed);

// The same with the one FILEAREA.DAT read per selected record that /PATH
// adds: every read the run must make.
void BM_PreadPerRecordAndLookup(benchmark::State& state) {
  const int fd = open((g_board_dir + "/ALLFILES.DAT").c_str(), O_RDONLY);
  const int area_fd = open((g_board_dir + "/FILEAREA.DAT").c_str(), O_RDONLY);
  if (fd < 0 || area_fd < 0) {
    state.SkipWithError("cannot open the data files");
    return;
  }
  char buffer[kRecordLength];
  for (auto _ : state) {
    for (int n = 1; n <= kRecords; ++n) {
      ssize_t got = pread(fd, buffer, kRecordLength, static_cast<off_t>(n) * kRecordLength);
      if (Selected(n)) got = pread(area_fd, buffer, 303, static_cast<off_t>(n % kAreas) * 303);
      benchmark::DoNotOptimize(got);
    }
  }
  close(fd);
  close(area_fd);
}
BENCHMARK(BM_PreadPerRecordAndLookup)->Apply(Timed);

void BM_CatToDevNull(benchmark::State& state) {
  const std::string command = "cat '" + g_board_dir + "/ALLFILES.DAT' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("cat failed");
  }
}
BENCHMARK(BM_CatToDevNull)->Apply(Timed);

// Blocks from new[]: all the store needs of an allocator.
class PlainAllocator : public vacant::MemoryAllocator {
 public:
  uint8_t* AllocateParagraphs(uint32_t paragraphs, uint32_t& largest) override {
    largest = 0;
    return new uint8_t[static_cast<size_t>(paragraphs) * 16];
  }
  bool FreeParagraphs(uint8_t* block) override {
    delete[] block;
    return true;
  }
};

// Store 1 as a run reserves it, holding the entries as elements 1 to N.
void FillStore(vacant::FarStore& store, const std::vector<std::string>& entries) {
  const int32_t amount = vacant::kFarPoolBytes - 65536;
  int32_t size = amount;
  int16_t ecode = 0;
  store.StoreControl(vacant::store_action::kReserve, 1, size,
                     static_cast<int16_t>(std::lround(amount / 35.0)), ecode);
  for (size_t k = 0; k < entries.size() && ecode == 0; ++k)
    store.StorePut(1, static_cast<int16_t>(k + 1), entries[k], ecode);
  if (ecode != 0) std::fprintf(stderr, "store refused: ECode %d\n", ecode);
}

void SortEntries(benchmark::State& state, const std::vector<std::string>& entries) {
  PlainAllocator memory;
  for (auto _ : state) {
    state.PauseTiming();
    auto store = std::make_unique<vacant::FarStore>(memory);
    FillStore(*store, entries);
    state.ResumeTiming();
    int16_t ecode = 0;
    vacant::StoreSort(*store, static_cast<int16_t>(entries.size()), 1, 0, 1, 12, ecode);
    if (ecode != 0) state.SkipWithError("sort failed");
    state.PauseTiming();  // the store's release is not the sort's
    store.reset();
    state.ResumeTiming();
  }
}

// Entries as /PATH stores them: the padded name, then the area directory.
std::vector<std::string> Entries(bool equal_keys) {
  std::mt19937 random(2026);
  std::vector<std::string> entries;
  for (int k = 0; k < kSelected; ++k) {
    std::string name = "SAMENAME.ZIP";
    if (!equal_keys)
      for (int c = 0; c < 8; ++c) name[c] = static_cast<char>('A' + random() % 26);
    entries.push_back(name + AreaDirectory(1 + static_cast<int>(random() % kAreas)));
  }
  return entries;
}

void BM_SortRandomKeys(benchmark::State& state) { SortEntries(state, Entries(false)); }
BENCHMARK(BM_SortRandomKeys)->Apply(Timed);

void BM_SortEqualKeys(benchmark::State& state) { SortEntries(state, Entries(true)); }
BENCHMARK(BM_SortEqualKeys)->Apply(Timed);

// Keeps each benchmark's real time per iteration in seconds, for the ratios:
// the fastest repetition, or the one run when there are no repetitions.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool fastest = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
      if (run.error_occurred || (run.run_type == Run::RT_Aggregate && !fastest)) continue;
      const double seconds =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      if (fastest || !Seconds.count(run.run_name.function_name))
        Seconds[run.run_name.function_name] = seconds;
    }
  }
  std::map<std::string, double> Seconds;
};

// Peak resident memory (KiB) of a program run in the board's directory with
// its output thrown away, measured by the small helper (see peak_memory.cc);
// -1 when it could not be run.
long PeakKib(const std::string& program, const std::string& argument = "") {
  const std::string command = std::string(VACANT_PEAK_MEMORY) + " '" + g_board_dir + "' '" +
                              program + "'" + (argument.empty() ? "" : " " + argument);
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  long kib = -1;
  if (std::fscanf(pipe, "%ld", &kib) != 1) kib = -1;
  return pclose(pipe) == 0 ? kib : -1;
}

void PrintSummary(const std::map<std::string, double>& seconds) {
  auto time_of = [&](const char* name) {
    auto it = seconds.find(name);
    return it == seconds.end() ? 0.0 : it->second;
  };
  const double run = time_of("BM_WholeRunWithPath");
  const double pread_floor = time_of("BM_PreadPerRecord");
  const double cat = time_of("BM_CatToDevNull");
  std::printf("\nFastest repetition (warm cache):\n");
  std::printf("  whole run /PATH      %8.2f ms\n", run * 1e3);
  std::printf("  pread per record     %8.2f ms\n", pread_floor * 1e3);
  std::printf("  and per area lookup  %8.2f ms\n", time_of("BM_PreadPerRecordAndLookup") * 1e3);
  std::printf("  cat > /dev/null      %8.2f ms\n", cat * 1e3);
  std::printf("  sort, random keys    %8.2f ms\n", time_of("BM_SortRandomKeys") * 1e3);
  std::printf("  sort, equal keys     %8.2f ms\n", time_of("BM_SortEqualKeys") * 1e3);
  if (pread_floor > 0 && cat > 0) {
    const double ratio = run / pread_floor;
    std::printf("Whole run / pread loop: %.2f (goal 1.30 or less: %s)\n", ratio,
                ratio <= 1.3 ? "met" : "MISSED");
    std::printf("Whole run / cat:        %.2f\n", run / cat);
    if (time_of("BM_PreadPerRecordAndLookup") > 0)
      std::printf("Whole run / every read it must make: %.2f\n",
                  run / time_of("BM_PreadPerRecordAndLookup"));
  }

  // The real program, its one-second pause included, which costs no memory.
  const long program = PeakKib(VACANT_BINARY, "/PATH");
  const long empty = PeakKib(VACANT_EMPTY_PROGRAM);
  const long bare = PeakKib(VACANT_BARE_PROGRAM);
  std::printf(
      "Peak memory: vacant /PATH %ld KiB; empty C++ program %ld KiB (%ld KiB without "
      "libstdc++ loaded)",
      program, empty, bare);
  if (program >= 0 && empty >= 0) {
    const double extra_mib = (program - empty) / 1024.0;
    std::printf("\nPeak memory beyond the empty program: %.2f MiB (goal 2.00 or less: %s)",
                extra_mib, extra_mib <= 2.0 ? "met" : "MISSED");
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/vacant-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  g_board_dir = pattern;
  MakeBoard(g_board_dir);
  // The run finds its data in, and writes its report to, the board's directory.
  if (chdir(g_board_dir.c_str()) != 0) {
    std::perror("chdir");
    return 1;
  }
  // Warm the cache so every figure is of reading from memory.
  if (std::system(("cat '" + g_board_dir + "/ALLFILES.DAT' > /dev/null").c_str()) != 0)
    std::fprintf(stderr, "warning: cat of ALLFILES.DAT failed\n");

  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary(reporter.Seconds);
  benchmark::Shutdown();

  std::error_code ignored;
  std::filesystem::remove_all(g_board_dir, ignored);
  return 0;
}
