// Store and regeneration against real kills, a full disk and several nodes at once.
#include "app/save_message.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/message_record.h"
#include "app/message_stamp.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/scratch_directory.h"

namespace walltag {
namespace {

constexpr std::string_view kTemplate = "<~MSGA~>\r\n~MSGB~\r\n~NAME~\r\n";

platform::LocalTime noon() {
  platform::LocalTime when;
  when.year = 2001;
  when.month = 9;
  when.day = 3;
  when.hour = 12;
  return when;
}

// A line long enough that a torn record cannot pass for a whole one.
std::string messageLine(long number) {
  std::string line = "msg " + std::to_string(number) + " ";
  while (line.size() < 79) line += static_cast<char>('a' + line.size() % 26);
  return line;
}

// The number a record was stored with, or -1 unless every field is whole.
long wholeRecordNumber(const RecordBytes& bytes) {
  const MessageRecord record = decodeRecord(bytes);
  if (encodeRecord(record) != bytes) return -1;  // something besides zeros behind a text
  if (record.lineB != record.lineA || record.lineC != record.lineA) return -1;
  if (record.name != stampName("Node").view() || record.date.view() != "09/03/01" ||
      record.time.view() != "12:00p")
    return -1;
  const long number = std::stol(record.lineA.str().substr(4));
  return messageLine(number) == record.lineA.view() ? number : -1;
}

// The numbers of the file's records; fails the test on any torn or foreign record.
std::vector<long> recordNumbers(const std::string& file) {
  std::vector<long> numbers;
  EXPECT_EQ(file.size() % kRecordSize, 0u);
  EXPECT_LE(file.size(), 4 * kRecordSize);
  for (std::size_t offset = 0; offset + kRecordSize <= file.size(); offset += kRecordSize) {
    RecordBytes bytes{};
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), kRecordSize, bytes.begin());
    numbers.push_back(wholeRecordNumber(bytes));
    EXPECT_GE(numbers.back(), 0) << "torn record at " << offset;
  }
  return numbers;
}

int exitStatusOf(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 1000 + WTERMSIG(status) : -1;
}

class SaveMessageTest : public ::testing::Test {
 protected:
  SaveMessageTest()
      : data_(dir_.file("WALLTAG.DAT")), temp_(dir_.file("WALLTAG.TMP")), template_(dir_.file("WALLTAG.TPL")) {
    config_.displayPath = dir_.file("AUTO.ANS");
    config_.displayHeader = std::string_view("HEAD");
    config_.displayFooter = std::string_view("FOOT");
    config_.messageWidth = 79;
    config_.bbsType = std::string_view("RG");
    dir_.write("WALLTAG.TPL", std::string(kTemplate));
    dir_.write("WALLTAG.DAT", "");
  }

  // Exit code: 0 or the DOS error number, as the run flow ends.
  int save(long number) {
    const std::string line = messageLine(number);
    const SaveRequest request{config_, line, line, line, "Node", noon(), data_, temp_, template_, clock_, nullptr};
    const SaveOutcome outcome = saveMessage(request);
    return outcome.error ? outcome.error->number : 0;
  }

  // Both files exactly as they were.
  void expectUnchanged(const std::string& data, const std::string& display) {
    EXPECT_EQ(dir_.read("WALLTAG.DAT"), data);
    EXPECT_EQ(dir_.read("AUTO.ANS"), display);
    EXPECT_FALSE(dir_.exists("WALLTAG.TMP"));
    EXPECT_FALSE(dir_.exists(".AUTO.ANS.tmp"));
  }

  pid_t forkChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    return pid;
  }

  platform::testing::ScratchDirectory dir_;
  std::string data_, temp_, template_;
  Config config_;
  platform::SystemClock clock_;
};

TEST_F(SaveMessageTest, StoresThenRegenerates) {
  for (long n = 1; n <= 5; ++n) ASSERT_EQ(save(n), 0);
  EXPECT_EQ(recordNumbers(dir_.read("WALLTAG.DAT")), (std::vector<long>{2, 3, 4, 5}));
  const std::string display = dir_.read("AUTO.ANS");
  EXPECT_EQ(display.find("<" + messageLine(1)), std::string::npos);
  EXPECT_NE(display.find("<" + messageLine(2) + ">\r\n" + messageLine(2) + "\r\nNode"), std::string::npos);
  EXPECT_TRUE(display.ends_with(messageLine(5) + "\r\n" + std::string(stampName("Node").view()) + "\r\n\r\nFOOT   "));
}

// A file size limit makes the temporary file's write fail part-way, as a full disk does.
TEST_F(SaveMessageTest, FailedWriteKeepsOldMessagesByteIdentical) {
  for (long n = 1; n <= 3; ++n) ASSERT_EQ(save(n), 0);
  const std::string before = dir_.read("WALLTAG.DAT");
  const std::string displayBefore = dir_.read("AUTO.ANS");
  ASSERT_EQ(before.size(), 3 * kRecordSize);

  for (const rlim_t limit : {rlim_t{0}, rlim_t{1000}, rlim_t{3 * kRecordSize}, rlim_t{4 * kRecordSize - 1}}) {
    SCOPED_TRACE(limit);
    const pid_t child = forkChild([&] {
      ::signal(SIGXFSZ, SIG_IGN);  // else the kernel kills the writer instead of failing the write
      const rlimit cap{limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &cap);
      return save(99);
    });
    EXPECT_EQ(exitStatusOf(child), 101);
    EXPECT_EQ(dir_.read("WALLTAG.DAT"), before);
    EXPECT_EQ(dir_.read("AUTO.ANS"), displayBefore);
    EXPECT_FALSE(dir_.exists("WALLTAG.TMP"));
  }
  EXPECT_EQ(save(4), 0);  // the next run goes on as if nothing happened
  EXPECT_EQ(recordNumbers(dir_.read("WALLTAG.DAT")), (std::vector<long>{1, 2, 3, 4}));
}

// Each failure the regeneration can meet is met before the store: both files stay.
TEST_F(SaveMessageTest, RegenerationFailuresLeaveBothFilesAsTheyWere) {
  for (long n = 1; n <= 2; ++n) ASSERT_EQ(save(n), 0);
  const std::string data = dir_.read("WALLTAG.DAT");
  const std::string display = dir_.read("AUTO.ANS");

  std::filesystem::rename(template_, template_ + ".away");
  EXPECT_EQ(save(9), 2) << "missing template";
  expectUnchanged(data, display);
  std::filesystem::rename(template_ + ".away", template_);

  // A read-only directory cannot be shown to root, who writes anyway; the
  // temporary in the way below fails the same create with 5.
  const platform::Str255 displayPath = config_.displayPath;
  config_.displayPath = dir_.file("gone/AUTO.ANS");
  EXPECT_EQ(save(9), 3) << "display directory missing";
  config_.displayPath = displayPath;
  expectUnchanged(data, display);

  // A display file's temporary that cannot be created: a directory in its place.
  std::filesystem::create_directories(dir_.file(".AUTO.ANS.tmp/inside"));
  EXPECT_EQ(save(9), 5) << "temporary cannot be made";
  EXPECT_EQ(dir_.read("WALLTAG.DAT"), data);
  EXPECT_EQ(dir_.read("AUTO.ANS"), display);
  std::filesystem::remove_all(dir_.file(".AUTO.ANS.tmp"));

  EXPECT_EQ(save(3), 0);
  EXPECT_EQ(recordNumbers(dir_.read("WALLTAG.DAT")), (std::vector<long>{1, 2, 3}));
}

// Removed while the caller typed: the save starts a new wall instead of failing.
TEST_F(SaveMessageTest, RemovedRecordFileIsAnEmptyStore) {
  ASSERT_EQ(save(1), 0);
  std::filesystem::remove(data_);
  ASSERT_EQ(save(2), 0);
  EXPECT_EQ(recordNumbers(dir_.read("WALLTAG.DAT")), (std::vector<long>{2}));
  EXPECT_EQ(dir_.read("AUTO.ANS").find("<" + messageLine(1)), std::string::npos);
}

// Another process holds the lock: the save waits on its clock, then stores nothing.
TEST_F(SaveMessageTest, BusyLockStoresNothing) {
  ASSERT_EQ(save(1), 0);
  const std::string data = dir_.read("WALLTAG.DAT");
  const std::string display = dir_.read("AUTO.ANS");
  const int holder = ::open(dir_.file("WALLTAG.LCK").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  struct GiveUpAt final : doorfile::WaitAbort {
    platform::testing::FakeClock& clock;
    std::int64_t at;
    GiveUpAt(platform::testing::FakeClock& c, std::int64_t when) : clock(c), at(when) {}
    bool mustGiveUp() override { return clock.nowMs >= at; }
  };
  platform::testing::FakeClock fake;
  GiveUpAt hangUp(fake, fake.nowMs + 1200);
  const std::string line = messageLine(2);
  for (doorfile::WaitAbort* abort : {static_cast<doorfile::WaitAbort*>(nullptr), static_cast<doorfile::WaitAbort*>(&hangUp)}) {
    const std::int64_t start = fake.nowMs;
    const SaveRequest request{config_, line, line, line, "Node", noon(), data_, temp_, template_, fake, abort};
    const SaveOutcome outcome = saveMessage(request);
    if (abort == nullptr) {
      EXPECT_EQ(outcome.result, SaveResult::kLockTimedOut);
      EXPECT_EQ(fake.nowMs - start, doorfile::NodeLock::kDefaultWaitMs);
      EXPECT_EQ(outcome.lockPath, dir_.file("WALLTAG.LCK"));
    } else {
      EXPECT_EQ(outcome.result, SaveResult::kGaveUp);
      EXPECT_LT(fake.nowMs - start, doorfile::NodeLock::kDefaultWaitMs);
    }
    expectUnchanged(data, display);
  }
  ::close(holder);
  EXPECT_EQ(save(2), 0);
}

// Whatever instant a saving process dies at, the file holds whole records in order.
TEST_F(SaveMessageTest, KilledAtRandomMomentsLeavesWholeRecords) {
  constexpr int kKills = 200;
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> delayMicroseconds(0, 2000);
  long newest = -1;
  int changes = 0;
  for (int round = 0; round < kKills; ++round) {
    const long base = static_cast<long>(round) * 100000;
    int stored[2];
    ASSERT_EQ(::pipe(stored), 0);
    const pid_t child = forkChild([&] {
      for (long i = 0;; ++i) {
        if (const int code = save(base + i); code != 0) return code;
        if (i == 0) (void)::write(stored[1], "x", 1);
      }
    });
    // Every round makes progress, then dies at a random moment of a later store.
    char byte;
    ASSERT_EQ(::read(stored[0], &byte, 1), 1);
    ::close(stored[0]);
    ::close(stored[1]);
    ::usleep(static_cast<useconds_t>(delayMicroseconds(random)));
    ::kill(child, SIGKILL);
    ASSERT_EQ(exitStatusOf(child), 1000 + SIGKILL) << "the child ended on its own";

    const std::vector<long> numbers = recordNumbers(dir_.read("WALLTAG.DAT"));
    for (std::size_t i = 1; i < numbers.size(); ++i) ASSERT_LT(numbers[i - 1], numbers[i]) << "round " << round;
    if (!numbers.empty() && numbers.back() != newest) ++changes;
    if (!numbers.empty()) {
      ASSERT_GE(numbers.back(), newest) << "an older file came back";
      newest = numbers.back();
    }
    const std::string display = dir_.read("AUTO.ANS");
    if (!display.empty()) {
      ASSERT_TRUE(display.starts_with("HEAD ") && display.ends_with("\r\nFOOT   "));
    }
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(changes, kKills);
}

// Nodes saving at the same moment queue on the lock: none is lost, none torn.
TEST_F(SaveMessageTest, SixteenNodesAtOnceLeaveFourWholeMessages) {
  constexpr int kNodes = 16;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> children;
  for (int node = 0; node < kNodes; ++node) {
    children.push_back(forkChild([&, node] {
      ::close(go[1]);
      char byte;
      (void)::read(go[0], &byte, 1);  // returns when the parent closes its end
      return save(node);
    }));
  }
  ::close(go[0]);
  ::close(go[1]);
  for (const pid_t child : children) EXPECT_EQ(exitStatusOf(child), 0);

  const std::vector<long> numbers = recordNumbers(dir_.read("WALLTAG.DAT"));
  ASSERT_EQ(numbers.size(), 4u);
  const std::set<long> distinct(numbers.begin(), numbers.end());
  EXPECT_EQ(distinct.size(), 4u);
  for (const long n : numbers) {
    EXPECT_TRUE(n >= 0 && n < kNodes) << n;
  }
  // The display file was rebuilt last by the last store, so it shows the same four.
  const std::string display = dir_.read("AUTO.ANS");
  std::size_t from = 0;
  for (const long n : numbers) {
    from = display.find("<" + messageLine(n) + ">", from);
    EXPECT_NE(from, std::string::npos) << n;
  }
}

}  // namespace
}  // namespace walltag
