// Joins the loader's stub and a payload into one DOS .EXE (the layout is
// described at the top of dos/loader.asm). The payload comes as two flat
// images of the same link, one at base 0 and one at base kShift: each byte
// where they differ is the top byte of a 32-bit word that holds an address,
// which the loader moves to where the block lies.
//   mkexe STUB IMAGE0 IMAGE1 MEMORY_BYTES ENTRY STACK_BYTES OUT.EXE
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kShift = 0x01000000;

std::vector<unsigned char> ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "mkexe: cannot read %s\n", path);
    std::exit(1);
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t Word(const std::vector<unsigned char>& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<uint32_t>(bytes[at + 3]) << 24;
}

void Put(std::vector<unsigned char>& out, uint32_t value) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<unsigned char>(value >> (8 * k)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: mkexe STUB IMAGE0 IMAGE1 MEMORY ENTRY STACK OUT\n");
    return 2;
  }
  const std::vector<unsigned char> stub = ReadAll(argv[1]);
  const std::vector<unsigned char> low = ReadAll(argv[2]);
  const std::vector<unsigned char> high = ReadAll(argv[3]);
  const uint32_t memory = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 0));
  const uint32_t entry = static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 0));
  const uint32_t stack = static_cast<uint32_t>(std::strtoul(argv[6], nullptr, 0));
  if (low.size() != high.size() || memory < low.size()) {
    std::fprintf(stderr, "mkexe: the two images differ in size or exceed the memory size\n");
    return 1;
  }
  std::vector<uint32_t> relocations;
  for (size_t k = 0; k < low.size(); ++k) {
    if (low[k] == high[k]) continue;
    if (k < 3 || Word(high, k - 3) - Word(low, k - 3) != kShift) {
      std::fprintf(stderr, "mkexe: byte %zu differs but holds no address\n", k);
      return 1;
    }
    relocations.push_back(static_cast<uint32_t>(k - 3));
  }
  std::vector<unsigned char> out = stub;
  out.insert(out.end(), {'V', 'X', 'P', '1'});
  Put(out, static_cast<uint32_t>(low.size()));
  Put(out, memory);
  Put(out, entry);
  Put(out, static_cast<uint32_t>(relocations.size()));
  Put(out, stack);
  out.insert(out.end(), low.begin(), low.end());
  for (uint32_t at : relocations) Put(out, at);
  std::ofstream file(argv[7], std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  if (!file.flush()) {
    std::fprintf(stderr, "mkexe: cannot write %s\n", argv[7]);
    return 1;
  }
  std::printf("%s: %zu bytes, %zu relocations\n", argv[7], out.size(), relocations.size());
  return 0;
}
