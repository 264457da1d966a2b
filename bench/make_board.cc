// vacant_bench_board DIR RECORDS RECORD_LENGTH SELECTED: writes a board into
// DIR (MAKEWILD.DAT naming DIR itself, FILEAREA.DAT of 50 areas named like
// C:\BBS\F01\, ALLFILES.DAT of RECORDS records) in which SELECTED records
// have no description, spread evenly, the last of them in the last record, so
// a run reads the whole file. One record in 97 of the others is deleted.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "wildcat/board_writer.h"

namespace {

constexpr int kAreas = 50;

std::string AreaDirectory(int area) {
  char text[16];
  std::snprintf(text, sizeof text, "C:\\BBS\\F%02d\\", area);
  return text;
}

bool Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: vacant_bench_board DIR RECORDS RECORD_LENGTH SELECTED\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int64_t records = std::atoll(argv[2]);
  const auto record_length = static_cast<uint16_t>(std::atoi(argv[3]));
  const int64_t selected = std::atoll(argv[4]);

  std::string dos = "Z:" + dir + "\\";
  std::replace(dos.begin(), dos.end(), '/', '\\');
  std::vector<vacant::AreaContent> areas;
  for (int a = 1; a <= kAreas; ++a) areas.push_back({AreaDirectory(a)});
  if (!Write(dir + "/MAKEWILD.DAT", vacant::MakewildBytes({"Benchmark Board", dos})) ||
      !Write(dir + "/FILEAREA.DAT", vacant::FileareaBytes(areas))) {
    std::perror(dir.c_str());
    return 1;
  }

  static const char* const kEmpty[] = {"", "   ", "DROPPED CARRIER", "upload: dropped carrier"};
  std::mt19937 random(1994);
  std::ofstream out(dir + "/ALLFILES.DAT", std::ios::binary | std::ios::trunc);
  // Record n is selected when it raises floor(n * selected / records).
  auto is_selected = [&](int64_t n) {
    return n * selected / records > (n - 1) * selected / records;
  };
  constexpr int64_t kChunk = 10000;
  for (int64_t first = 1; first <= records; first += kChunk) {
    std::vector<vacant::FileRecordContent> chunk;
    for (int64_t n = first; n < first + kChunk && n <= records; ++n) {
      vacant::FileRecordContent r;
      for (int k = 0; k < 8; ++k) r.Name.push_back(static_cast<char>('A' + random() % 26));
      r.Name += ".ZIP";
      r.Area = 1 + random() % kAreas;
      if (is_selected(n)) {
        r.Description = kEmpty[random() % 4];
      } else {
        r.Description = "A described file, number " + std::to_string(n);
        if (n % 97 == 0) {
          r.Status = 1;
          r.Description.clear();
        }
      }
      chunk.push_back(std::move(r));
    }
    const std::string bytes = vacant::AllfilesBytes(record_length, chunk);
    // The header block comes once, before the first chunk.
    const size_t skip = first == 1 ? 0 : record_length;
    out.write(bytes.data() + skip, static_cast<std::streamsize>(bytes.size() - skip));
  }
  if (!out) {
    std::perror("ALLFILES.DAT");
    return 1;
  }
  return 0;
}
