// vacant_ideal_scan ALLFILES.DAT FILEAREA.DAT: the "ideal program" the
// benchmark sets a run beside. A plain loop that reads ALLFILES.DAT in 1 MiB
// blocks and applies VACANT's selection to each record (live, named, its
// description blank or holding DROPPED CARRIER in any case), puts the area's
// directory behind each name, keeps the first 13,048, sorts them by name and
// writes one line each to standard output. No DOS view, no screen, no store.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kBlockBytes = 1 << 20;
constexpr size_t kMostEntries = 13048;

bool Blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

bool HasDroppedCarrier(std::string_view text) {
  constexpr std::string_view kWords = "DROPPED CARRIER";
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  for (size_t at = 0; at + kWords.size() <= text.size(); ++at) {
    size_t k = 0;
    while (k < kWords.size() && upper(text[at + k]) == kWords[k]) ++k;
    if (k == kWords.size()) return true;
  }
  return false;
}

std::string ReadWhole(const char* path) {
  std::string bytes;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return bytes;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  std::fclose(file);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string areas = ReadWhole(argv[2]);
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  std::vector<char> block(kBlockBytes);
  size_t held = 0;
  auto fill = [&] {
    ssize_t got;
    while (held < block.size() && (got = read(fd, block.data() + held, block.size() - held)) > 0)
      held += static_cast<size_t>(got);
  };
  fill();
  if (held < 16) return 1;
  const size_t length = static_cast<uint8_t>(block[12]) | (static_cast<uint8_t>(block[13]) << 8);
  if (length < 145) return 1;
  size_t at = length;  // past the header block
  std::vector<std::string> entries;
  while (entries.size() < kMostEntries) {
    if (at + length > held) {
      std::memmove(block.data(), block.data() + at, held - at);
      held -= at;
      at = 0;
      fill();
      if (length > held) break;
    }
    const char* r = block.data() + at;
    at += length;
    if (r[0] != 0 || r[1] != 0 || r[2] != 0 || r[3] != 0) continue;
    const auto name_length = static_cast<uint8_t>(r[8]);
    if (name_length == 0) continue;
    const auto description_length = static_cast<uint8_t>(r[74]);
    const std::string_view description(r + 75, description_length <= 60 ? description_length : 0);
    if (!Blank(description) && !HasDroppedCarrier(description)) continue;
    std::string entry(name_length <= 12 ? std::string_view(r + 9, name_length) : "");
    entry.resize(12, ' ');
    const size_t area = static_cast<uint8_t>(r[143]) | (static_cast<uint8_t>(r[144]) << 8);
    if (area >= 1 && area <= 1000 && area * 303 <= areas.size()) {
      const char* a = areas.data() + (area - 1) * 303;
      const auto directory_length = static_cast<uint8_t>(a[31]);
      if (directory_length >= 1 && directory_length <= 64) entry.append(a + 32, directory_length);
    }
    entries.push_back(std::move(entry));
  }
  close(fd);
  std::sort(entries.begin(), entries.end(), [](const std::string& x, const std::string& y) {
    return std::string_view(x).substr(0, 12) < std::string_view(y).substr(0, 12);
  });
  std::string out;
  for (const std::string& entry : entries) {
    const std::string_view e(entry);
    out.append(e.substr(12)).append(e.substr(0, e.find_last_not_of(' ', 11) + 1)).append("\r\n");
  }
  return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() ? 0 : 1;
}
