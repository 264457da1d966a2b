// The POSIX host's file layer on a real temporary folder: the DOS-path walk,
// the read-ahead window and the text channel, against a model of what the
// folder holds.
//
// Input: a folder, then calls on it.
//   byte 0       how many entries to make (0 to 15)
//   each entry   kind (low 2 bits: 0 a file, 1 a folder, 2 a symbolic link to
//                the entry before, 3 a file inside the folder before), a
//                length n and n bytes of its name, a 16-bit size for a file
//   then calls   op, then its operands; a name is a length and its bytes:
//     0 OpenRead(name)          1 ReadAt(handle, 24-bit position, 16-bit count)
//     2 FileSize(handle)        3 CloseHandle(handle)
//     4 CountMatches(name, attributes)   5 HostTerms(name)
//     6 CreateText(name)        7 WriteText(16-bit count of bytes)
//     8 CloseText               9 DiscardText
// A file's bytes are a function of its name and offset, so that every read
// is checked against what the file holds. Whatever the bytes, nothing may
// crash; reads give the file's bytes; a handle is valid exactly while open;
// a closed text file holds what was written and a discarded one leaves what
// was there and no temporary file; no descriptor outlives the file system.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/posix/host_files.h"

namespace vacant {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz_posix_files: %s\n", what.c_str());
  std::abort();
}

void Require(bool holds, const std::string& what) {
  if (!holds) Fail(what);
}

uint8_t FileByte(const std::string& name, uint64_t offset) {
  return static_cast<uint8_t>(offset * 31 + name.size() * 7 + (offset >> 8));
}

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint32_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint32_t Word() { return Byte() | (Byte() << 8); }
  std::string Name() {
    const uint32_t length = Byte() % 24;
    std::string name;
    for (uint32_t k = 0; k < length && !Empty(); ++k) name += static_cast<char>(Byte());
    return name;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

int OpenDescriptors() {
  int count = 0;
  if (DIR* listing = opendir("/proc/self/fd")) {
    while (readdir(listing) != nullptr) ++count;
    closedir(listing);
  }
  return count;
}

// The real path of an existing one, so that links lead to their file.
std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  std::string out = real != nullptr ? real : path;
  std::free(real);
  return out;
}

std::string Contents(const std::string& path) {
  std::string content;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return content;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, got);
  std::fclose(file);
  return content;
}

// A host name the fuzzer chose, made harmless: no '/', no NUL, not "." or "..".
std::string HostName(std::string name) {
  for (char& c : name)
    if (c == '/' || c == '\0') c = '_';
  if (name.empty() || name == "." || name == "..") name = "N" + name;
  // The end of a temporary file's name is the channel's own.
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) name += "_";
  return name;
}

void Run(const uint8_t* data, size_t size) {
  static const std::string root = [] {
    char pattern[] = "/tmp/fuzz-posix-files-XXXXXX";
    if (mkdtemp(pattern) == nullptr) Fail("no temporary folder");
    return std::string(pattern);
  }();
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(root, ignored)) fs::remove_all(entry, ignored);
  if (chdir(root.c_str()) != 0) Fail("cannot enter " + root);
  // Only the temporary folder is a drive: Z: would otherwise be the host's
  // root, and a text file there a system file.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string variable = std::string("VACANT_DRIVE_") + letter;
    setenv(variable.c_str(), letter == 'C' ? root.c_str() : "", 1);
  }

  Input in(data, size);
  // What each host file holds, by host path.
  std::map<std::string, std::string> files;
  std::string previous;
  const uint32_t entries = in.Byte() % 16;
  for (uint32_t k = 0; k < entries && !in.Empty(); ++k) {
    const uint32_t kind = in.Byte() & 3;
    const std::string name = HostName(in.Name());
    std::string path = root + "/" + name;
    if (kind == 3 && !previous.empty() && fs::is_directory(previous, ignored))
      path = previous + "/" + name;
    if (kind == 1) {
      fs::create_directory(path, ignored);
    } else if (kind == 2) {
      if (!previous.empty()) fs::create_symlink(previous, path, ignored);
    } else if (!fs::exists(path, ignored)) {
      const uint32_t bytes = in.Word() * 4;
      std::string content(bytes, '\0');
      for (uint32_t b = 0; b < bytes; ++b) content[b] = static_cast<char>(FileByte(name, b));
      FILE* out = std::fopen(path.c_str(), "wb");
      if (out == nullptr) continue;
      std::fwrite(content.data(), 1, content.size(), out);
      std::fclose(out);
      files[path] = content;
    }
    previous = path;
  }

  const int descriptors = OpenDescriptors();
  {
    HostDosFileSystem host;
    std::map<int, std::string> open;  // handle -> host path
    std::string text_written;
    std::string text_path;
    std::string text_before;
    bool text_open = false;
    uint8_t buffer[65536];
    for (int calls = 0; calls < 64 && !in.Empty(); ++calls) {
      const uint32_t op = in.Byte() % 10;
      try {
        if (op == 0) {
          const std::string name = in.Name();
          int handle = 0;
          if (host.OpenRead(name, handle) == 0) {
            Require(open.count(handle) == 0, "a handle given twice");
            open[handle] = RealPath(host.View().Resolve(name).Path);
          }
        } else if (op == 1) {
          const int handle = HostDosFileSystem::kFirstHandle + static_cast<int>(in.Byte() % 22);
          const int64_t position = in.Word() | (static_cast<int64_t>(in.Byte()) << 16);
          const uint32_t count = in.Word();
          uint32_t got = 0;
          const int result = host.ReadAt(handle, position, buffer, count, got);
          auto found = open.find(handle);
          Require((result == ecode::kInvalidHandle) == (found == open.end()),
                  "a handle valid while closed or invalid while open");
          auto held = found == open.end() ? files.end() : files.find(found->second);
          if (result == 0 && held != files.end()) {
            const std::string& content = held->second;
            const size_t expected =
                position >= static_cast<int64_t>(content.size())
                    ? 0
                    : std::min<size_t>(count, content.size() - static_cast<size_t>(position));
            Require(got == expected, "a read of the wrong length");
            for (uint32_t b = 0; b < got; ++b)
              Require(buffer[b] == static_cast<uint8_t>(content[static_cast<size_t>(position) + b]),
                      "a read of bytes the file does not hold");
          }
        } else if (op == 2) {
          const int handle = HostDosFileSystem::kFirstHandle + static_cast<int>(in.Byte() % 22);
          int64_t bytes = -1;
          const int result = host.FileSize(handle, bytes);
          auto found = open.find(handle);
          Require((result == ecode::kInvalidHandle) == (found == open.end()),
                  "FileSize on a wrong handle");
          if (result == 0 && found != open.end() && files.count(found->second))
            Require(bytes == static_cast<int64_t>(files[found->second].size()), "a wrong size");
        } else if (op == 3) {
          const int handle = HostDosFileSystem::kFirstHandle + static_cast<int>(in.Byte() % 22);
          const int result = host.CloseHandle(handle);
          Require((result == 0) == (open.erase(handle) == 1), "a close of a wrong handle");
        } else if (op == 4) {
          const std::string name = in.Name();
          int count = -1;
          const int result = host.CountMatches(name, static_cast<uint8_t>(in.Byte()), count);
          Require(result == 0 ? count > 0 : count == 0, "a count that disagrees with its result");
        } else if (op == 5) {
          (void)host.HostTerms(in.Name());
        } else if (op == 6) {
          const std::string name = in.Name();
          // A text file still open is closed first: it then holds its text.
          if (text_open) {
            text_open = false;
            const std::string closed = text_path;
            try {
              host.CreateText(name);
            } catch (const RuntimeFailure&) {
              files[closed] = Contents(closed);
              throw;
            }
            files[closed] = Contents(closed);
          } else {
            host.CreateText(name);
          }
          text_path = RealPath(host.View().Resolve(name).Path);
          text_before = files.count(text_path) ? files[text_path] : std::string();
          text_written.clear();
          text_open = true;
        } else if (op == 7) {
          const std::string bytes(in.Word() * 3, 'T');
          if (text_open) text_written += bytes;
          host.WriteText(bytes);
        } else if (op == 8) {
          host.CloseText();
          if (text_open && fs::is_regular_file(RealPath(text_path), ignored)) {
            text_path = RealPath(text_path);
            files[text_path] = Contents(text_path);
            Require(files[text_path] == text_written, "a closed text file without its text");
          }
          text_open = false;
        } else {
          host.DiscardText();
          if (text_open && files.count(text_path) && fs::is_regular_file(text_path, ignored))
            Require(Contents(text_path) == text_before,
                    "a discarded text file changed the old one");
          text_open = false;
        }
      } catch (const RuntimeFailure&) {
        // A text file that cannot be made or written drops the channel, and
        // one that cannot be closed keeps the old file.
        text_open = false;
      }
    }
  }
  Require(OpenDescriptors() == descriptors, "a descriptor left open");
  for (const auto& entry : fs::recursive_directory_iterator(root, ignored)) {
    const std::string name = entry.path().filename().string();
    Require(!(name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0 && name[0] == '.'),
            "a temporary file left: " + name);
  }
}

}  // namespace
}  // namespace vacant

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vacant::Run(data, size);
  return 0;
}
