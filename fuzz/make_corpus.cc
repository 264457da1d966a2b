// Writes the seed corpus of the fuzz targets into DIR/fuzz_run,
// DIR/fuzz_store and DIR/fuzz_sort: boards made with the board writer, and
// step sequences that reach the store's compaction and the sort's deep
// stacks. Usage: fuzz_make_corpus DIR (scripts/fuzz.sh --seeds runs it on
// fuzz/corpus).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "wildcat/board_writer.h"

namespace {

using vacant::AreaContent;
using vacant::BoardConfig;
using vacant::FileRecordContent;

void Write(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "fuzz_make_corpus: cannot write %s\n", file.c_str());
    std::exit(1);
  }
}

void Word(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// A failure for fuzz_run to inject: at a service call or a DOS file operation.
struct Failure {
  uint16_t Call = 0;
  uint8_t Number = 0;
  uint16_t Op = 0;
  uint16_t Code = 0;
};

// The input of fuzz_run: flags, pool, the lengths, the failure, the files.
std::string RunInput(uint8_t flags, uint8_t pool, const std::string& makewild,
                     const std::string& filearea, const std::string& allfiles,
                     const std::string& path = "", Failure failure = {}) {
  std::string out;
  out.push_back(static_cast<char>(flags));
  out.push_back(static_cast<char>(pool));
  Word(out, static_cast<uint32_t>(makewild.size()));
  Word(out, static_cast<uint32_t>(filearea.size()));
  Word(out, static_cast<uint32_t>(path.size()));
  Word(out, failure.Call);
  out.push_back(static_cast<char>(failure.Number));
  Word(out, failure.Op);
  Word(out, failure.Code);
  return out + makewild + filearea + path + allfiles;
}

constexpr uint8_t kPath = 1, kAuto = 2, kThroughPath = 4;
constexpr uint16_t kShortRecord = 145;

void RunSeeds(const std::filesystem::path& dir) {
  const std::string makewild = vacant::MakewildBytes(BoardConfig{"Seed Board", "C:\\WC\\"});
  const std::string filearea = vacant::FileareaBytes(
      {AreaContent{"C:\\FILES\\ONE\\"}, AreaContent{"c:\\files\\two\\"}, AreaContent{"", 0},
       AreaContent{std::string(64, 'D')}, AreaContent{"X", 65}});
  const std::vector<FileRecordContent> mixed = {
      {"EMPTY.ZIP", ""},
      {"DESCR.ZIP", "A described file"},
      {"CARRIER.ZIP", "upload: Dropped Carrier", 2},
      {"BLANKS.ZIP", "     ", 3},
      {"KILLED.ZIP", "", 1, 1},
      {"", "", 1},
      {"LONGNAME.ZIP", "", 4, 0, 13},
      {"AREA0.ZIP", "", 0},
      {"AREA1001.ZIP", "", 1001},
      {"BEYOND.ZIP", "", 9},
      {"BIGDESC.ZIP", "x", 5, 0, -1, 61},
  };
  Write(dir / "plain",
        RunInput(0, 0, makewild, filearea, vacant::AllfilesBytes(kShortRecord, mixed)));
  Write(dir / "path",
        RunInput(kPath, 0, makewild, filearea, vacant::AllfilesBytes(kShortRecord, mixed)));

  std::vector<FileRecordContent> unsafe = {
      {"100%.ZIP", ""}, {"A|B.ZIP", ""}, {"A&B.ZIP", ""},
      {"A>B", ""},      {"A<B", ""},     {std::string("CR\rLF\n.ZIP"), ""},
      {"DEL\x7F", ""},  {"%%%", "", 2},  {"SAFE.ZIP", "", 2}};
  const std::string bad_areas =
      vacant::FileareaBytes({AreaContent{"C:\\50%\\"}, AreaContent{"C:\\A&B\\"}});
  Write(dir / "auto-unsafe",
        RunInput(kAuto, 0, makewild, bad_areas, vacant::AllfilesBytes(kShortRecord, unsafe)));

  std::vector<FileRecordContent> many;
  for (int i = 0; i < 24; ++i) many.push_back({"F" + std::to_string(i) + ".ZIP", "", 1});
  // A pool of 66,176 bytes: a store of 18 elements in 288 bytes. Names
  // alone fill its elements; with their directories they fill its bytes.
  Write(dir / "small-pool-full",
        RunInput(0, 20, makewild, filearea, vacant::AllfilesBytes(kShortRecord, many)));
  Write(dir / "small-pool-no-room",
        RunInput(kPath, 20, makewild, filearea, vacant::AllfilesBytes(kShortRecord, many)));

  Write(dir / "through-path-nothing-selected",
        RunInput(kAuto | kThroughPath, 0, makewild, filearea,
                 vacant::AllfilesBytes(kShortRecord, {{"A.ZIP", "described"}})));

  std::string short_header = vacant::AllfilesBytes(kShortRecord, mixed).substr(0, 13);
  Write(dir / "short-header", RunInput(0, 0, makewild, filearea, short_header));
  std::string bad_length = vacant::AllfilesBytes(kShortRecord, mixed);
  bad_length[12] = 100;
  bad_length[13] = 0;
  Write(dir / "record-length-100", RunInput(kPath, 0, makewild, filearea, bad_length));
  const std::string database = vacant::AllfilesBytes(kShortRecord, mixed);
  Write(dir / "long-path-entries", RunInput(kThroughPath, 0, makewild, filearea, database,
                                            "C:\\" + std::string(64, 'L') + ";C:\\" +
                                                std::string(63, 'L') + ";C:\\BBS\\;Q:\\;;C:\\X"));
  Write(dir / "failure-61-while-scanning",
        RunInput(kPath, 0, makewild, filearea, database, "", {150, 61, 0, 0}));
  Write(dir / "failure-71-while-writing",
        RunInput(kAuto, 0, makewild, filearea, database, "", {200, 71, 0, 0}));
  Write(dir / "ecode-reading-a-record",
        RunInput(kPath, 0, makewild, filearea, database, "", {0, 0, 12, 261}));
  Write(dir / "short-makewild", RunInput(0, 0, makewild.substr(0, 200), filearea,
                                         vacant::AllfilesBytes(kShortRecord, mixed)));
}

// A step of fuzz_store: kind, store byte (store 1 and a size class), x, y.
void Step(std::string& out, uint8_t kind, uint8_t store, uint16_t x, uint16_t y) {
  out.push_back(static_cast<char>(kind));
  out.push_back(static_cast<char>(store));
  Word(out, x);
  Word(out, y);
}

constexpr uint8_t kReserve = 0, kPut = 1, kPutEmpty = 2, kReplace = 3, kGet = 4, kRelease = 5,
                  kRefuse = 7;

void StoreSeeds(const std::filesystem::path& dir) {
  // A store of one 480-byte block and 10 elements, replaced over and over:
  // the block fills and compaction makes room again.
  std::string compaction;
  Step(compaction, kReserve, 0, 500, 10);
  for (uint16_t i = 0; i < 60; ++i) {
    Step(compaction, kPut, 0, static_cast<uint16_t>(8 + i % 8), static_cast<uint16_t>(1 + i % 10));
    if (i % 7 == 0) Step(compaction, kGet, 0, 20, static_cast<uint16_t>(1 + i % 10));
    if (i % 11 == 0) Step(compaction, kPutEmpty, 0, 0, static_cast<uint16_t>(i % 10));
  }
  Write(dir / "compaction", compaction);

  // Several 64 KB blocks and texts of thousands of bytes.
  std::string blocks;
  Step(blocks, kReserve, 2 << 5, 30000, 300);
  for (uint16_t i = 0; i < 40; ++i) {
    Step(blocks, kPut, 0, static_cast<uint16_t>((2u << 14) | (1000u + 97u * i)), i);
    Step(blocks, kReplace, 0, static_cast<uint16_t>((3u << 14) | (200u * i)), i);
  }
  Write(dir / "blocks", blocks);

  // The sizes and counts at the edges of the capacity rules.
  std::string edges;
  for (uint16_t special = 0; special < 12; ++special) {
    Step(edges, kReserve, 3 << 5, special, 5);
    Step(edges, kPut, 0, 12, 5);
    Step(edges, kGet, 0, 12, 6);
    Step(edges, kRelease, 0, 0, 0);
  }
  for (uint16_t count = 0; count < 6; ++count) {
    Step(edges, kReserve, 7 << 5, 11, count);  // 334,464 bytes, the special counts
    Step(edges, kRelease, 0, 0, 0);
  }
  Step(edges, kRefuse, 3, 0, 0);
  Step(edges, kReserve, 0, 500, 10);
  Step(edges, kRefuse, 0, 0, 0);
  Step(edges, kReserve, 0, 500, 10);
  Step(edges, kRefuse, 2, 0, 0);
  Step(edges, kRelease, 0, 0, 0);
  Step(edges, kGet, 25, 10, 1);
  Write(dir / "edges", edges);
}

std::string SortInput(uint32_t count, uint8_t key_length, uint8_t key_start, uint8_t order,
                      uint8_t names, const std::vector<uint8_t>& entries) {
  std::string out;
  Word(out, count);
  out.push_back(static_cast<char>(key_length));
  out.push_back(static_cast<char>(key_start));
  out.push_back(static_cast<char>(order));
  out.push_back(static_cast<char>(names - 1));
  for (uint8_t b : entries) out.push_back(static_cast<char>(b));
  return out;
}

void SortSeeds(const std::filesystem::path& dir) {
  Write(dir / "few-distinct",
        SortInput(8, 12, 1, 0, 16, {2, 0, 6, 0, 3, 0, 7, 0, 4, 0, 0, 0, 5, 0, 9, 0}));
  // Entries with one name and different paths, beyond the fixed stack's 503 levels.
  std::vector<uint8_t> paths;
  for (int i = 0; i < 700; ++i) {
    paths.push_back(0);
    paths.push_back(static_cast<uint8_t>((i * 37) & 0xFF));
  }
  Write(dir / "equal-names-with-paths", SortInput(700, 12, 1, 0, 1, paths));
  Write(dir / "all-equal-descending", SortInput(600, 12, 1, 1, 1, {}));
  Write(dir / "whole-text", SortInput(40, 0, 1, 0, 16, paths));
  Write(dir / "key-start-3-length-20", SortInput(40, 20, 3, 1, 16, paths));
  Write(dir / "past-count", SortInput(10, 12, 1, 4, 16, paths));
}

}  // namespace

// Folders for fuzz_posix_files: names in mixed case, a folder with a file in
// it, a link, and calls that open, read across the window, count, and write
// a text file that is closed or discarded.
void PosixFileSeeds(const std::filesystem::path& dir) {
  auto name = [](std::string& out, const std::string& text) {
    out.push_back(static_cast<char>(text.size()));
    out += text;
  };
  std::string folder;
  folder.push_back(4);
  folder.push_back(0);
  name(folder, "allfiles.dat");
  Word(folder, 40000);
  folder.push_back(1);
  name(folder, "Wc30");
  folder.push_back(3);
  name(folder, "FileArea.Dat");
  Word(folder, 300);
  folder.push_back(2);
  name(folder, "link");

  std::string reads = folder;
  reads.push_back(0);
  name(reads, "ALLFILES.DAT");
  for (uint32_t position : {0u, 130000u, 131000u, 5u}) {
    reads.push_back(1);
    reads.push_back(0);  // the first handle
    Word(reads, position & 0xFFFF);
    reads.push_back(static_cast<char>(position >> 16));
    Word(reads, 4000);
  }
  reads.push_back(0);
  name(reads, "WC30\\FILEAREA.DAT");
  reads.push_back(2);
  reads.push_back(1);  // the second handle
  reads.push_back(4);
  name(reads, "WC30\\*.*");
  reads.push_back(0x16);
  reads.push_back(3);
  reads.push_back(0);
  Write(dir / "reads", reads);

  for (const char* end : {"closed", "discarded"}) {
    std::string text = folder;
    text.push_back(6);
    name(text, "VACANT.RPT");
    text.push_back(7);
    Word(text, 30000);
    text.push_back(end[0] == 'c' ? 8 : 9);
    text.push_back(6);
    name(text, "LINK");
    text.push_back(7);
    Word(text, 10);
    text.push_back(8);
    Write(dir / (std::string("text-") + end), text);
  }
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_make_corpus DIR\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  for (const char* target : {"fuzz_run", "fuzz_store", "fuzz_sort", "fuzz_posix_files"})
    std::filesystem::create_directories(root / target);
  RunSeeds(root / "fuzz_run");
  StoreSeeds(root / "fuzz_store");
  SortSeeds(root / "fuzz_sort");
  PosixFileSeeds(root / "fuzz_posix_files");
  return 0;
}
