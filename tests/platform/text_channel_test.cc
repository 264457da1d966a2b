/*
 * Tests the host-independent part of TextChannel: how it gathers text into writes, and how it
 * names and recognises its temporary files. MemoryChannel supplies the host calls, all of which
 * succeed, and records the bytes and the size of each write. Text passes from Write through the
 * channel's buffer to WriteSome, and Close sends what is left. The two name tests need no open
 * file.
 */
#include "platform/text_channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vacant::testing {
namespace {

// A channel over memory that keeps each write the host is asked for.
class MemoryChannel : public TextChannel {
 public:
  // Both separators are given, so one channel can split paths of either style in the name test.
  MemoryChannel() : TextChannel("\\/") {}
  std::string File;
  std::vector<size_t> Writes;

 protected:
  TextTarget Locate(std::string_view dos_name) override {
    return {TextTarget::Kind::kAbsent, std::string(dos_name), std::string(dos_name), 0};
  }
  bool Identify(const std::string&, FileIdentity&) override { return false; }
  int CreateExclusive(const std::string&, const TextTarget&) override { return 0; }
  bool NameTaken(int) const override { return false; }
  int OpenThrough(const TextTarget&) override { return 0; }
  // Takes all the bytes at once, so each entry in Writes is one request of the channel; a host
  // that accepts a part is not imitated here.
  int WriteSome(const char* bytes, size_t count, size_t& written) override {
    File.append(bytes, count);
    Writes.push_back(count);
    written = count;
    return 0;
  }
  int SyncFile() override { return 0; }
  int CloseFile() override { return 0; }
  void AbandonFile() noexcept override {}
  int RenameOver(const std::string&, const std::string&) override { return 0; }
  int SyncFolder(const std::string&) override { return 0; }
  void Delete(const std::string&) noexcept override {}
  std::vector<std::string> ListFolder(const std::string&) override { return {}; }
  bool ProcessGone(uint64_t) override { return false; }
  void RemoveOnSignal(const std::string&) noexcept override {}
  uint64_t ProcessId() const override { return 1; }
  RuntimeFailure Failure(int error, std::string_view, const std::string&) override {
    return RuntimeFailure{error, "failed"};
  }
  bool DiskFull(int) const override { return false; }
  bool FolderRefused(int) const override { return false; }
  int NoChannelError() const override { return 6; }
  int RefusedError() const override { return 5; }
};

// Lines of any length go out in writes of at most the buffer's size, in
// their order: the buffer is sent before a line that would not fit.
TEST(TextChannel, WritesNeverExceedTheBuffer) {
  constexpr size_t kSize = TextChannel::kBufferBytes;
  struct Case {
    const char* what;
    std::vector<size_t> lengths;
  };
  // The second case stands at the limit: kSize - 1 bytes are waiting and 2 more would make kSize +
  // 1, so a channel that appended first and checked afterwards would fail.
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
      // Neighbouring pieces get different letters, so a swapped piece shows in the comparison; the
      // letters start again after 26 pieces.
      const std::string bytes(c.lengths[k], static_cast<char>('a' + k % 26));
      channel.Write(bytes);
      expected += bytes;
    }
    // Close must come before the comparison, since the last bytes may still be in the buffer.
    channel.Close();
    EXPECT_EQ(channel.File, expected) << c.what;
    for (size_t written : channel.Writes) {
      // Only a piece as large as the buffer goes out above its size, on its own.
      const bool alone = written >= kSize &&
                         std::find(c.lengths.begin(), c.lengths.end(), written) != c.lengths.end();
      // In the last case a write of kSize + 10 is a whole piece and passes, but one of kSize + 15
      // would mean that the 5 bytes before it were joined to it, and fails.
      EXPECT_TRUE(written <= kSize || alone) << c.what << ": a write of " << written;
    }
  }
}

TEST(TextChannel, TemporaryNameStandsBesideTheTarget) {
  const MemoryChannel channel;
  // The folder is kept and the dot goes before the file name, not before the path; a name without
  // a separator gets no folder.
  EXPECT_EQ(channel.TemporaryName("/srv/wc30/VACANT.RPT", 4711, 0),
            "/srv/wc30/.VACANT.RPT.4711-0.tmp");
  EXPECT_EQ(channel.TemporaryName("C:\\WC30\\VACANT.BAT", 12, 3), "C:\\WC30\\.VACANT.BAT.12-3.tmp");
  EXPECT_EQ(channel.TemporaryName("VACANT.RPT", 5, 1), ".VACANT.RPT.5-1.tmp");
}

// Only the channel's own temporaries of the one target are ever removed.
TEST(TextChannel, TemporaryProcessReadsOnlyItsOwnPattern) {
  const MemoryChannel channel;
  struct Case {
    const char* entry;
    uint64_t process;
  };
  // Zero means that the entry is not a temporary of this target. Both numbers must be present, the
  // first must be all digits, and nothing may follow the ending; the number of twenty nines does
  // not fit in 64 bits and is refused, not wrapped round to some other process.
  const Case cases[] = {
      {".VACANT.RPT.4711-0.tmp", 4711}, {".VACANT.RPT.1-99.tmp", 1},
      {".VACANT.BAT.4711-0.tmp", 0},    {"VACANT.RPT.4711-0.tmp", 0},
      {".VACANT.RPT.4711.tmp", 0},      {".VACANT.RPT.47x1-0.tmp", 0},
      {".VACANT.RPT.-0.tmp", 0},        {".VACANT.RPT.4711-.tmp", 0},
      {".VACANT.RPT.4711-0.tmp~", 0},   {".VACANT.RPT.99999999999999999999-0.tmp", 0},
      {".VACANT.RPTX4711-0.tmp", 0},    {"", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(channel.TemporaryProcess("VACANT.RPT", c.entry), c.process) << c.entry;
}

}  // namespace
}  // namespace vacant::testing
