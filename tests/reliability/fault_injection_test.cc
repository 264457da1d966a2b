// A failure at every service call of a run in turn, and an ECode at every
// DOS file operation in turn: each run ends on the screen its stage gives,
// with its documented status, at once when the failure comes while the run
// is already ending, and with no handle open, no store memory held and the
// data files as they were.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake_board.h"

namespace vacant::testing {
namespace {

constexpr int kInjected = failure::kPathOrFileAccess;  // 75: no device text, no wait
constexpr int kAccessDenied = 261;

// What a failure at a service call meets, read from the screen so far.
enum class Stage { BeforeTrap, ReadingConfiguration, ReadingDatabase, Writing, Ending };

Stage StageOf(const FakeBoard& board) {
  const Screen& screen = board.Host.Display();
  if (screen.Text(18, 2, 78).find("Output file is complete") != std::string::npos)
    return Stage::Ending;
  if (screen.Text(9, 2, 78).find("Reading File Data") != std::string::npos)
    return Stage::ReadingDatabase;
  // The trap is armed right after the version line is complete.
  if (screen.Text(24, 28, 53) == "DOS Version 5.00 detected.") return Stage::ReadingConfiguration;
  return Stage::BeforeTrap;
}

struct Board {
  FakeBoard Fake;
  std::map<std::string, std::string> Before;
  int ServiceCalls = 0;
  int FileOps = 0;
  std::vector<Stage> Stages;              // by service call, from 1
  std::vector<bool> OutputClosed{false};  // by service call: the output was complete
  std::vector<std::string> Ops;           // by DOS file operation, from 1

  explicit Board(int call_limit) {
    Fake.Records = {{"ZEBRA.ZIP", ""},
                    {"APPLE.ZIP", "Fruit"},
                    {"MANGO.ZIP", "dropped carrier"},
                    {"KIWI.ZIP", "", 2},
                    {"PEAR%.ZIP", ""}};
    Fake.Host.ClockStep = 0.05;  // the pause after sorting takes a few dozen readings
    Fake.Install();
    Before = Fake.Host.Memory().Snapshot();
    Stages.push_back(Stage::BeforeTrap);
    Ops.push_back("");
    limit_ = call_limit;
  }

  // Runs; a run that never ends or throws out of RunVacant fails the test.
  int Run(const std::string& command_line) {
    try {
      return Fake.Run(command_line);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    } catch (...) {
      ADD_FAILURE() << "an exception left RunVacant";
    }
    return -1;
  }

  // Counts each service call, throws at the chosen ones.
  void FailServiceCalls(std::map<int, int> failures) {
    Fake.Host.ServiceHook = [this, failures](std::string_view service) {
      ++ServiceCalls;
      // From the output's creation to its close, failures are the output's.
      if (service == "OpenTextFile") writing_ = true;
      Stages.push_back(writing_ ? Stage::Writing : StageOf(Fake));
      OutputClosed.push_back(closed_);
      if (service == "CloseFiles" && writing_) {
        writing_ = false;
        closed_ = true;
      }
      if (ServiceCalls > limit_) throw std::runtime_error("the run does not end");
      auto found = failures.find(ServiceCalls);
      if (found == failures.end()) return;
      // A key ends the wait of a screen that waits.
      Fake.Host.KeyPresses = {0.0};
      throw RuntimeFailure{found->second, "injected"};
    };
  }

  void FailFileOp(int which, int ECode) {
    Fake.Host.Memory().Inject = [this, which, ECode](std::string_view op, std::string_view) {
      ++FileOps;
      Ops.emplace_back(op);
      return FileOps == which ? ECode : 0;
    };
  }

  std::string Output() {
    for (const auto& [key, bytes] : Fake.Host.Memory().Snapshot())
      if (Before.count(key) == 0) return bytes;
    return "<none>";
  }

  // What every run must leave behind, however it ended.
  void ExpectCleanEnd() {
    std::map<std::string, std::string> after = Fake.Host.Memory().Snapshot();
    std::erase_if(after, [this](const auto& file) { return Before.count(file.first) == 0; });
    EXPECT_EQ(after, Before) << "a data file changed";
    EXPECT_EQ(Fake.Host.Memory().OpenHandleCount(), 0) << "a handle is left open";
    EXPECT_EQ(Fake.Host.LiveBlocks(), 0) << "store memory is still held";
  }

 private:
  int limit_;
  bool writing_ = false;
  bool closed_ = false;
};

const char* kCommandLines[] = {"/PATH", "/AUTO"};

TEST(FaultInjection, FailureAtEveryServiceCallEndsOnTheScreenOfItsStage) {
  for (const char* command_line : kCommandLines) {
    Board clean(1 << 20);
    clean.FailServiceCalls({});
    ASSERT_EQ(clean.Run(command_line), status::kComplete);
    const int calls = clean.ServiceCalls;
    ASSERT_GT(calls, 50);
    for (int k = 1; k <= calls; ++k) {
      SCOPED_TRACE(std::string(command_line) + ", failure at service call " + std::to_string(k));
      Board board(2 * calls);
      board.FailServiceCalls({{k, kInjected}});
      const int exit_status = board.Run(command_line);
      const FakeBoard& fake = board.Fake;
      switch (clean.Stages[k]) {
        case Stage::BeforeTrap:
          EXPECT_EQ(exit_status, status::kBeforeTrap);
          EXPECT_NE(fake.Host.Stderr.find("injected"), std::string::npos);
          break;
        case Stage::ReadingConfiguration:
        case Stage::ReadingDatabase:
        case Stage::Writing:
          EXPECT_EQ(exit_status, status::kTrapped);
          EXPECT_EQ(fake.RowText(20),
                    clean.Stages[k] == Stage::ReadingConfiguration ? "ERROR reading MAKEWILD.DAT"
                    : clean.Stages[k] == Stage::Writing
                        ? std::string("ERROR -- writing: ") +
                              (std::string(command_line) == "/AUTO" ? "VACANT.BAT" : "VACANT.RPT")
                        : "ERROR -- reading: ALLFILES.DAT");
          for (int row = 21; row <= 23; ++row) EXPECT_EQ(fake.RowText(row), "") << row;
          EXPECT_EQ(fake.Host.Tones.size(), 2u);
          EXPECT_EQ(fake.Host.Display().CursorRow(), 24);
          break;
        case Stage::Ending:
          // Already in the common exit: no second screen, no further call.
          EXPECT_EQ(exit_status, status::kTrapped);
          EXPECT_TRUE(fake.Host.Tones.empty());
          EXPECT_EQ(board.ServiceCalls, k);
          break;
      }
      // Before the output is complete, a failure leaves none behind.
      if (!clean.OutputClosed[k]) {
        EXPECT_EQ(board.Output(), "<none>");
      }
      board.ExpectCleanEnd();
    }
  }
}

TEST(FaultInjection, FailureInsideAnErrorScreenEndsAtOnce) {
  // A first failure while the database is open: the full error screen with
  // its traceback, tones and wait; then a second one at each of its calls.
  Board clean(1 << 20);
  clean.FailServiceCalls({});
  ASSERT_EQ(clean.Run("/PATH"), status::kComplete);
  int first = 1;
  while (clean.Stages[first] != Stage::ReadingDatabase) ++first;
  first += 5;

  Board screen(1 << 20);
  screen.FailServiceCalls({{first, 61}});
  ASSERT_EQ(screen.Run("/PATH"), status::kTrapped);
  ASSERT_EQ(screen.Fake.RowText(21), "++ TRACEBACK: 61");
  const int screen_calls = screen.ServiceCalls - first;
  ASSERT_GT(screen_calls, 10);

  for (int j = 1; j <= screen_calls; ++j) {
    SCOPED_TRACE("second failure " + std::to_string(j) + " calls into the error screen");
    Board board(2 * screen.ServiceCalls);
    board.FailServiceCalls({{first, 61}, {first + j, kInjected}});
    EXPECT_EQ(board.Run("/PATH"), status::kTrapped);
    EXPECT_EQ(board.ServiceCalls, first + j);
    board.ExpectCleanEnd();
  }
}

TEST(FaultInjection, ECodeAtEveryFileOperation) {
  for (const char* command_line : kCommandLines) {
    Board clean(1 << 20);
    clean.FailFileOp(0, 0);
    ASSERT_EQ(clean.Run(command_line), status::kComplete);
    const std::string clean_output = clean.Output();
    const int ops = clean.FileOps;
    ASSERT_GT(ops, 10);
    for (int k = 1; k <= ops; ++k) {
      const std::string& op = clean.Ops[k];
      SCOPED_TRACE(std::string(command_line) + ", ECode at file operation " + std::to_string(k) +
                   " (" + op + ")");
      Board board(1 << 20);
      board.FailServiceCalls({});
      board.FailFileOp(k, kAccessDenied);
      const int exit_status = board.Run(command_line);
      const FakeBoard& fake = board.Fake;
      if (op == "CountMatches") {
        // A search that fails finds nothing. Locating the two files looks
        // again in the current directory; the database is then missing.
        if (exit_status == status::kComplete) {
          EXPECT_EQ(board.Output(), clean_output);
        } else {
          EXPECT_EQ(exit_status, status::kNotLocated);
          EXPECT_EQ(fake.RowText(10), "UNABLE TO LOCATE C:\\WC\\ALLFILES.DAT");
        }
      } else {
        EXPECT_EQ(exit_status, status::kFileOrStore);
        EXPECT_EQ(fake.RowText(22).rfind("ECode error: 261, Element:", 0), 0u) << fake.RowText(22);
        EXPECT_TRUE(fake.Host.Tones.empty());
      }
      board.ExpectCleanEnd();
    }
  }
}

}  // namespace
}  // namespace vacant::testing
