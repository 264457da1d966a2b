// vacant_floor_scan ALLFILES.DAT FILEAREA.DAT: the floor the benchmark sets a
// run beside, the least a program can do that reads the database as VACANT
// must. A plain loop reads ALLFILES.DAT in 1 MiB blocks and copies each record
// into a record buffer of its own (VACANT reads one record per call), then
// applies VACANT's selection to the copy: live, named, its description blank
// or holding DROPPED CARRIER in any case (found by Horspool's search). Each
// entry gets its area's directory, upper-cased, from FILEAREA.DAT read whole
// at the start; the first 13,048 are sorted by name and written one line each
// to standard output in one call. No DOS view, no screen, no store. Built
// for Windows (scripts/benchmark.sh, under Wine) it reads with ReadFile.
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kBlockBytes = 1 << 20;
constexpr size_t kMostEntries = 13048;
constexpr size_t kNameWidth = 12;
constexpr size_t kAreaRecord = 303;
constexpr size_t kAreaDirMax = 64;
constexpr std::string_view kWords = "DROPPED CARRIER";

constexpr unsigned char Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

constexpr std::array<uint8_t, 256> ShiftTable() {
  std::array<uint8_t, 256> shift{};
  for (int byte = 0; byte < 256; ++byte) {
    shift[byte] = kWords.size();
    for (size_t k = 0; k + 1 < kWords.size(); ++k)
      if (Upper(static_cast<unsigned char>(byte)) == static_cast<unsigned char>(kWords[k]))
        shift[byte] = static_cast<uint8_t>(kWords.size() - 1 - k);
  }
  return shift;
}

bool HasDroppedCarrier(const unsigned char* text, size_t length) {
  static constexpr std::array<uint8_t, 256> kShift = ShiftTable();
  constexpr size_t n = kWords.size();
  for (size_t at = 0; at + n <= length; at += kShift[text[at + n - 1]]) {
    size_t k = n;
    while (k > 0 && Upper(text[at + k - 1]) == static_cast<unsigned char>(kWords[k - 1])) --k;
    if (k == 0) return true;
  }
  return false;
}

bool Blank(const unsigned char* text, size_t length) {
  for (size_t k = 0; k < length; ++k)
    if (text[k] != ' ') return false;
  return true;
}

#ifdef _WIN32
using File = HANDLE;
File OpenFile(const char* path) {
  return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}
bool Opened(File file) { return file != INVALID_HANDLE_VALUE; }
long ReadSome(File file, void* buffer, size_t count) {
  DWORD got = 0;
  if (!ReadFile(file, buffer, static_cast<DWORD>(count), &got, nullptr)) return -1;
  return static_cast<long>(got);
}
void CloseFile(File file) { CloseHandle(file); }
bool WriteOut(const std::string& bytes) {
  DWORD written = 0;
  return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
                   &written, nullptr) &&
         written == bytes.size();
}
#else
using File = int;
File OpenFile(const char* path) { return open(path, O_RDONLY); }
bool Opened(File file) { return file >= 0; }
long ReadSome(File file, void* buffer, size_t count) {
  return static_cast<long>(read(file, buffer, count));
}
void CloseFile(File file) { close(file); }
bool WriteOut(const std::string& bytes) {
  return write(1, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}
#endif

struct Entry {
  char Name[kNameWidth];
  uint16_t Area;
};

std::string ReadWhole(const char* path) {
  std::string bytes;
  const File file = OpenFile(path);
  if (!Opened(file)) return bytes;
  char buffer[16384];
  long got;
  while ((got = ReadSome(file, buffer, sizeof buffer)) > 0)
    bytes.append(buffer, static_cast<size_t>(got));
  CloseFile(file);
  return bytes;
}

// The scan on its own, so that its instructions can be counted apart from
// the start and the output (callgrind --toggle-collect).
__attribute__((noinline)) size_t ScanRecords(File file, std::vector<Entry>& entries) {
  static unsigned char block[kBlockBytes];
  size_t held = 0;
  auto fill = [&] {
    long got;
    while (held < kBlockBytes && (got = ReadSome(file, block + held, kBlockBytes - held)) > 0)
      held += static_cast<size_t>(got);
  };
  fill();
  if (held < 16) return 0;
  const size_t length = block[12] | (block[13] << 8);
  if (length < 145) return 0;
  std::vector<unsigned char> record(length);
  unsigned char* const r = record.data();
  size_t at = length;  // past the header block
  size_t records = 0;
  while (entries.size() < kMostEntries) {
    if (at + length > held) {
      std::memmove(block, block + at, held - at);
      held -= at;
      at = 0;
      fill();
      if (length > held) break;
    }
    std::memcpy(r, block + at, length);
    at += length;
    ++records;
    if (r[0] != 0 || r[1] != 0 || r[2] != 0 || r[3] != 0) continue;
    const size_t name_length = r[8];
    if (name_length == 0) continue;
    const size_t description_length = r[74] <= 60 ? r[74] : 0;
    if (!Blank(r + 75, description_length) && !HasDroppedCarrier(r + 75, description_length))
      continue;
    Entry entry;
    std::memset(entry.Name, ' ', kNameWidth);
    if (name_length <= kNameWidth) std::memcpy(entry.Name, r + 9, name_length);
    entry.Area = static_cast<uint16_t>(r[143] | (r[144] << 8));
    entries.push_back(entry);
  }
  return records;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string areas = ReadWhole(argv[2]);
  const File file = OpenFile(argv[1]);
  if (!Opened(file)) return 1;
  std::vector<Entry> entries;
  entries.reserve(kMostEntries);
  ScanRecords(file, entries);
  CloseFile(file);
  std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
    return std::memcmp(x.Name, y.Name, kNameWidth) < 0;
  });
  std::string out;
  out.reserve(entries.size() * (kNameWidth + kAreaDirMax + 2));
  for (const Entry& entry : entries) {
    if (entry.Area >= 1 && entry.Area <= 1000 && entry.Area * kAreaRecord <= areas.size()) {
      const char* a = areas.data() + (entry.Area - 1) * kAreaRecord;
      const size_t directory_length = static_cast<unsigned char>(a[31]);
      if (directory_length >= 1 && directory_length <= kAreaDirMax)
        for (size_t k = 0; k < directory_length; ++k)
          out.push_back(static_cast<char>(Upper(static_cast<unsigned char>(a[32 + k]))));
    }
    size_t name_length = kNameWidth;
    while (name_length > 0 && entry.Name[name_length - 1] == ' ') --name_length;
    out.append(entry.Name, name_length).append("\r\n");
  }
  return WriteOut(out) ? 0 : 1;
}
