#include "platform/text_channel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vacant {
namespace {

// A channel over nothing: only its names are looked at.
class NamesOnly final : public TextChannel {
 public:
  NamesOnly() : TextChannel("\\/") {}

 protected:
  TextTarget Locate(std::string_view) override { return {}; }
  bool Identify(const std::string&, FileIdentity&) override { return false; }
  int CreateExclusive(const std::string&, const TextTarget&) override { return 1; }
  bool NameTaken(int) const override { return false; }
  int OpenThrough(const TextTarget&) override { return 1; }
  int WriteSome(const char*, size_t, size_t&) override { return 1; }
  int SyncFile() override { return 1; }
  int CloseFile() override { return 1; }
  void AbandonFile() noexcept override {}
  int RenameOver(const std::string&, const std::string&) override { return 1; }
  int SyncFolder(const std::string&) override { return 1; }
  void Delete(const std::string&) noexcept override {}
  std::vector<std::string> ListFolder(const std::string&) override { return {}; }
  bool ProcessGone(uint64_t) override { return false; }
  void RemoveOnSignal(const std::string&) noexcept override {}
  uint64_t ProcessId() const override { return 1; }
  RuntimeFailure Failure(int error, std::string_view, const std::string&) override {
    return {error, ""};
  }
  int NoChannelError() const override { return 1; }
  int RefusedError() const override { return 1; }
};

TEST(TextChannel, TemporaryNameStandsBesideTheTarget) {
  const NamesOnly channel;
  EXPECT_EQ(channel.TemporaryName("/srv/wc30/VACANT.RPT", 4711, 0),
            "/srv/wc30/.VACANT.RPT.4711-0.tmp");
  EXPECT_EQ(channel.TemporaryName("C:\\WC30\\VACANT.BAT", 12, 3), "C:\\WC30\\.VACANT.BAT.12-3.tmp");
  EXPECT_EQ(channel.TemporaryName("VACANT.RPT", 5, 1), ".VACANT.RPT.5-1.tmp");
}

// Only the channel's own temporaries of the one target are ever removed.
TEST(TextChannel, TemporaryProcessReadsOnlyItsOwnPattern) {
  const NamesOnly channel;
  struct Case {
    const char* entry;
    uint64_t process;
  };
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
}  // namespace vacant
