#include "platform/text_channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vacant::testing {
namespace {

// A channel over memory that keeps each write the host is asked for.
class MemoryChannel : public TextChannelOver<MemoryChannel> {
 public:
  MemoryChannel() : TextChannelOver("\\/") {}
  std::string File;
  std::vector<size_t> Writes;
  // The temporary names tried, and how many of them are taken (or, with
  // Error, fail so).
  std::vector<std::string> Tried;
  int Taken = 0;
  int Error = 17;

 private:
  friend class TextChannelOver<MemoryChannel>;
  TextTarget Locate(std::string_view dos_name) {
    TextTarget target;
    target.Name = target.Path = target.Entry = target.OnDisk = std::string(dos_name);
    return target;
  }
  bool Exists(std::string_view, std::string&) noexcept { return false; }
  bool Identify(const std::string&, FileIdentity&) { return false; }
  int CreateExclusive(const std::string& entry, const TextTarget&) {
    Tried.push_back(entry);
    return static_cast<int>(Tried.size()) <= Taken ? Error : 0;
  }
  bool NameTaken(int error) const { return error == 17; }
  int OpenThrough(const TextTarget&) { return 0; }
  int WriteSome(const char* bytes, size_t count, size_t& written) {
    File.append(bytes, count);
    Writes.push_back(count);
    written = count;
    return 0;
  }
  int SyncFile() { return 0; }
  int CloseFile() { return 0; }
  void AbandonFile() noexcept {}
  int RenameOver(const std::string&, const std::string&) { return 0; }
  int SyncFolder() { return 0; }
  void Delete(const std::string&) noexcept {}
  void ReleaseFolder() noexcept {}
  std::vector<std::string> ListFolder() { return {}; }
  bool TemporaryDead(const std::string&) { return false; }
  void TellSignal(const std::string&, OutputEnd, OutputEnd, const std::string&) noexcept {}
  uint64_t ProcessId() const { return 1; }
  uint64_t RandomBits() { return ++random_; }
  RuntimeFailure Failure(int error, std::string_view action, const std::string& name) {
    return RuntimeFailure{error, std::string(action) + " " + name + ": failed"};
  }
  bool DiskFull(int) const { return false; }
  bool FolderRefused(int) const { return false; }
  bool NameTooLong(int error) const { return error == 36; }
  int NoChannelError() const { return 6; }
  int RefusedError() const { return 5; }

  uint64_t random_ = 0;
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

TEST(TextChannel, TemporaryNameCarriesTheProcessAndARandomPart) {
  const MemoryChannel channel;
  EXPECT_EQ(channel.TemporaryName("VACANT.RPT", 4711, 0x0123456789abcdefull),
            ".VACANT.RPT.4711-0123456789abcdef.tmp");
  EXPECT_EQ(channel.TemporaryName("vacant.bat", 12, 3), ".vacant.bat.12-0000000000000003.tmp");
}

// Only the channel's own temporaries of the one target are ever removed:
// those of this version and the older ones, numbered by a count.
TEST(TextChannel, TemporaryPatternIsTheTargetsOwn) {
  struct Case {
    const char* entry;
    bool temporary;
  };
  const Case cases[] = {
      {".VACANT.RPT.4711-0123456789abcdef.tmp", true},
      {".VACANT.RPT.4711-0.tmp", true},
      {".VACANT.RPT.1-99.tmp", true},
      {".VACANT.BAT.4711-0.tmp", false},
      {"VACANT.RPT.4711-0.tmp", false},
      {".VACANT.RPT.4711.tmp", false},
      {".VACANT.RPT.47x1-0.tmp", false},
      {".VACANT.RPT.-0.tmp", false},
      {".VACANT.RPT.4711-.tmp", false},
      {".VACANT.RPT.4711-0G.tmp", false},
      {".VACANT.RPT.4711-0.tmp~", false},
      {".VACANT.RPT.99999999999999999999-0.tmp", false},
      {".VACANT.RPTX4711-0.tmp", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextChannel::IsTemporaryOf("VACANT.RPT", c.entry), c.temporary) << c.entry;
}

// Names someone planted where the temporary would go cannot stop a run:
// each taken name is answered by another; a failure that concerns the
// temporary says so, and says what is on the disk.
TEST(TextChannel, TakenTemporaryNamesAreAnsweredByOthers) {
  MemoryChannel channel;
  channel.Taken = 5;
  channel.Create("VACANT.RPT");
  channel.Write("text");
  channel.Close();
  EXPECT_EQ(channel.File, "text");
  std::vector<std::string> tried = channel.Tried;
  ASSERT_EQ(tried.size(), 6u);
  std::sort(tried.begin(), tried.end());
  EXPECT_EQ(std::unique(tried.begin(), tried.end()), tried.end());

  struct Case {
    int error;
    int taken;
    std::string detail;
  };
  const Case cases[] = {
      {36, 1, "the temporary name for VACANT.RPT would be too long; no VACANT.RPT was written"},
      {17, 1000, "create a temporary file for VACANT.RPT: failed; no VACANT.RPT was written"},
      {5, 1, "create a temporary file for VACANT.RPT: failed; no VACANT.RPT was written"},
  };
  for (const Case& c : cases) {
    MemoryChannel failing;
    failing.Error = c.error;
    failing.Taken = c.taken;
    try {
      failing.Create("VACANT.RPT");
      ADD_FAILURE() << "created with error " << c.error;
    } catch (const RuntimeFailure& failure) {
      EXPECT_EQ(failure.Detail, c.detail);
    }
    EXPECT_FALSE(failing.IsOpen());
  }
}

}  // namespace
}  // namespace vacant::testing
