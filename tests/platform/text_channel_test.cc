#include "platform/text_channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vacant::testing {
namespace {

// A channel over memory that keeps each write the host is asked for.
class MemoryChannel : public TextChannel {
 public:
  MemoryChannel() : TextChannel("/") {}
  std::string File;
  std::vector<size_t> Writes;

 protected:
  TextTarget Locate(std::string_view dos_name) override {
    return {TextTarget::Kind::kAbsent, std::string(dos_name), 0};
  }
  int CreateExclusive(const std::string&, const TextTarget&) override { return 0; }
  bool NameTaken(int) const override { return false; }
  int OpenThrough(const std::string&) override { return 0; }
  int WriteSome(const char* bytes, size_t count, size_t& written) override {
    File.append(bytes, count);
    Writes.push_back(count);
    written = count;
    return 0;
  }
  int CloseFile() override { return 0; }
  void AbandonFile() noexcept override {}
  int RenameOver(const std::string&, const std::string&) override { return 0; }
  void Delete(const std::string&) noexcept override {}
  void RemoveOnSignal(const std::string&) noexcept override {}
  uint64_t ProcessId() const override { return 1; }
  RuntimeFailure Failure(int error, std::string_view, const std::string&) override {
    return RuntimeFailure{error, "failed"};
  }
  int NoChannelError() const override { return 6; }
};

// Lines of any length go out in writes of at most the buffer's size, in
// their order: the buffer is sent before a line that would not fit.
TEST(TextChannel, WritesNeverExceedTheBuffer) {
  constexpr size_t kSize = TextChannel::kBufferBytes;
  struct Case {
    const char* what;
    std::vector<size_t> lengths;
  };
  const Case cases[] = {
      {"lines of 70 bytes", std::vector<size_t>(3000, 70)},
      {"one byte short, then two", {kSize - 1, 2, 1}},
      {"exactly the buffer, alone", {10, kSize, 10}},
      {"more than the buffer", {5, kSize + 10, kSize * 2 + 3, 7}},
  };
  for (const Case& c : cases) {
    MemoryChannel channel;
    channel.Create("VACANT.RPT");
    std::string expected;
    for (size_t k = 0; k < c.lengths.size(); ++k) {
      const std::string bytes(c.lengths[k], static_cast<char>('a' + k % 26));
      channel.Write(bytes);
      expected += bytes;
    }
    channel.Close();
    EXPECT_EQ(channel.File, expected) << c.what;
    for (size_t written : channel.Writes) {
      // Only a piece as large as the buffer goes out above its size, on its own.
      const bool alone = written >= kSize &&
                         std::find(c.lengths.begin(), c.lengths.end(), written) != c.lengths.end();
      EXPECT_TRUE(written <= kSize || alone) << c.what << ": a write of " << written;
    }
  }
}

}  // namespace
}  // namespace vacant::testing
