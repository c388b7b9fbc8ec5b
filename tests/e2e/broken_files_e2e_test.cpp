// Broken files, run for real: a DOOR.SYS of noise, of one huge line or of nothing, a
// configuration with CR-only line ends, a template with a 10,000-character line, a
// message file of a length that is no whole number of records, and FIFOs, devices and
// read errors in place of the door's files. Each run must give the
// behaviour the door defines for it, never a crash.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/door_run.h"
#include "tests/e2e/door_texts.h"
#include "tests/e2e/hostile_call.h"
#include "tests/e2e/record_codec.h"

namespace e2e::hostile {
namespace {

constexpr std::size_t kMegabyte = 1 << 20;

std::string randomBytes(std::mt19937_64& rng, std::size_t count) {
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(rng() & 0xFF);
  return bytes;
}

std::vector<std::string> splitCrLf(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0;;) {
    const std::size_t end = text.find("\r\n", at);
    lines.emplace_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) return lines;
    at = end + 2;
  }
}

std::size_t countOf(std::string_view haystack, std::string_view needle) {
  std::size_t count = 0;
  for (std::size_t at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

// A caller who saves the one line "hi".
::testing::AssertionResult saveHi(DoorRun& run) {
  const std::vector<std::pair<std::string, std::string>> steps = {
      {kQuestion, "y"}, {kInstruction, "hi\r\r"}, {kSaveQuestion, "y"}, {kPause, " "}};
  for (const auto& [shown, keys] : steps) {
    auto ready = run.caller().waitForText(shown, kDoorTimeout);
    if (!ready) return ready;
    run.send(keys);
  }
  return ::testing::AssertionSuccess();
}

// `allowedWarning`: the start of the one warning line stderr may carry.
void expectCleanExit(DoorRun& run, int code, std::string_view allowedWarning = {}) {
  ASSERT_TRUE(run.waitExit());
  EXPECT_FALSE(run.killedBySignal());
  EXPECT_EQ(run.exitCode(), code) << run.describe();
  std::string_view rest = run.stderrText();
  if (!allowedWarning.empty() && rest.starts_with(allowedWarning)) rest.remove_prefix(rest.find('\n') + 1);
  EXPECT_EQ(rest, "") << "nothing, a sanitizer report least of all, may reach stderr";
}

class BrokenFilesE2eTest : public ::testing::Test {
 protected:
  void SetUp() override { ignoreBrokenPipes(); }
};

// An empty DOOR.SYS opens fine: every line reads empty, so the call is local (port 0), the
// terminal plain and the door refuses it with its four lines and 255. Noise and one huge
// line come to the same.
TEST_F(BrokenFilesE2eTest, DropFileOfNoiseOneHugeLineOrNothingIsAPlainCallAndEnds255) {
  const std::uint64_t seed = chooseSeed();
  std::cout << "[ seed     ] WALLTAG_HOSTILE_SEED=" << seed << "\n";
  std::mt19937_64 rng(seed);
  struct Case {
    std::string name;
    std::string bytes;
    bool local;  // known to read as a local call: nothing may reach the line
    bool portWithoutBaud;  // a port and no baud rate: warned about on stderr
  };
  const std::vector<Case> cases = {
      {"empty", "", true, false},
      {"one line of a megabyte, no line end", "COM1:" + std::string(kMegabyte, 'x'), true, true},
      {"random bytes, seed " + std::to_string(seed), randomBytes(rng, 4096), false, false},
  };
  runInParallel<Case>(cases, [](const Case& c) {
    DoorRun run;
    const std::string dropDirectory = writeDoorFiles(run, remoteCaller());
    run.writeFile("node1/DOOR.SYS", c.bytes);
    ASSERT_TRUE(run.start({dropDirectory}));
    constexpr std::string_view kPortWarning = "walltag: DOOR.SYS names port COM";
    expectCleanExit(run, kExitPlanned, kPortWarning);
    if (c.portWithoutBaud) {
      EXPECT_TRUE(run.stderrText().starts_with(kPortWarning)) << run.describe();
    }
    EXPECT_TRUE(run.console().waitForText(kPlainRefusal.front(), 2s)) << run.describe();
    EXPECT_TRUE(run.console().contains(kPlainRefusal.back())) << run.describe();
    if (c.local) {
      EXPECT_EQ(run.received(), "") << "a local call sends nothing down the line";
    }
    EXPECT_EQ(run.readFile("WALLTAG.DAT"), "");
    EXPECT_FALSE(run.exists(kDisplayName));
  });
}

// A megabyte name line is cut to its first 35 characters and the rest of it skipped, so
// the lines after it are still read where they stand: the caller gets an ANSI session.
TEST_F(BrokenFilesE2eTest, DropFileWithAMegabyteNameLineStillGivesAWholeSession) {
  DoorRun run;
  DoorSys doorSys = remoteCaller(120);
  std::string name = "Joe Longname the Caller of Many Words";
  while (name.size() < kMegabyte) name += " and more";
  doorSys.userName = name;
  const std::string dropDirectory = writeDoorFiles(run, doorSys);
  ASSERT_TRUE(run.start({dropDirectory}));
  ASSERT_TRUE(saveHi(run));
  expectCleanExit(run, kExitClosed);
  const auto records = parseRecords(run.readFile("WALLTAG.DAT").value_or(""));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, name.substr(0, 25));
  EXPECT_EQ(records[0].lineA, "hi");
}

// Five lines ended by CR alone, comments and all: every value is read.
TEST_F(BrokenFilesE2eTest, ConfigWithCrOnlyLineEndsWorks) {
  DoorRun run;
  const std::string dropDirectory = writeDoorFiles(run, remoteCaller(120));
  run.writeFile("WALLTAG.CFG", run.path(kDisplayName) + "\r" + kHeader + " ; the header\r" + kFooter +
                                   "\r70 ; wider\rrg");
  ASSERT_TRUE(run.start({dropDirectory}));
  ASSERT_TRUE(saveHi(run));
  expectCleanExit(run, kExitClosed);
  const std::string display = run.readFile(kDisplayName).value_or("<missing>");
  const std::vector<std::string> lines = splitCrLf(display);
  ASSERT_GE(lines.size(), 5u) << display;
  EXPECT_EQ(lines.front(), kHeader + std::string(12, ' ') + kDisplayBanner);
  EXPECT_EQ(lines[3], "|15 hi" + std::string(68, ' ')) << "padded to the width of 70";
  EXPECT_EQ(lines.back(), kFooter + "   ");
}

// Each template line is read cut at 255 characters with the rest skipped, and each output
// line is cut at 255 again after the message line has been put in.
TEST_F(BrokenFilesE2eTest, TemplateWithATenThousandCharacterLineIsCutAt255) {
  DoorRun run;
  const std::string dropDirectory = writeDoorFiles(run, remoteCaller(120));
  run.writeFile("WALLTAG.TPL", std::string(10'000, 'a') + "\r\n~MSGA~" + std::string(9'994, 'b') + "\r\nby ~NAME~\r\n");
  ASSERT_TRUE(run.start({dropDirectory}));
  ASSERT_TRUE(saveHi(run));
  expectCleanExit(run, kExitClosed);
  const std::string display = run.readFile(kDisplayName).value_or("<missing>");
  const std::vector<std::string> lines = splitCrLf(display);
  ASSERT_EQ(lines.size(), 7u) << "head, blank, three template lines, blank, foot";
  EXPECT_EQ(lines[2], std::string(255, 'a'));
  EXPECT_EQ(lines[3], "hi" + std::string(kWidth - 2, ' ') + std::string(255 - kWidth, 'b'));
  EXPECT_EQ(lines[4], "by Joe Caller" + std::string(15, ' ')) << "the line after the long one is its own";
  for (const std::string& line : lines) EXPECT_LE(line.size(), 255u);
}

// A message file that is no whole number of records: its short last block counts as a
// record padded with zeros, the three newest blocks are kept, and the file is left whole.
TEST_F(BrokenFilesE2eTest, MessageFileOfRandomLengthIsTakenAsWholeRecordsAndLeftWhole) {
  const std::uint64_t seed = chooseSeed();
  std::cout << "[ seed     ] WALLTAG_HOSTILE_SEED=" << seed << "\n";
  std::mt19937_64 rng(seed);
  const std::string first = recordBytes({"first", "", "", "One", "01/02/03", "04:05p"});
  const std::string second = recordBytes({"second", "two", "", "Two", "01/02/03", "04:06p"});
  const std::string torn = recordBytes({"third", "torn", "cut", "Three", "01/02/03", "04:07p"}).substr(0, 700);
  struct Case {
    std::string name;
    std::string data;
    std::size_t keptFrom;     // offset of the first block kept
    std::size_t stampLines;   // records in the display file
    std::string thirdLineA;   // line A of the last kept record, when known
  };
  const std::vector<Case> cases = {
      {"one short block", torn, 0, 2, ""},
      {"two records and 700 bytes", first + second + torn, 0, 4, "third"},
      {"random bytes, 5 records and 123 bytes, seed " + std::to_string(seed), randomBytes(rng, 5 * kRecordSize + 123),
       3 * kRecordSize, 4, ""},
  };
  runInParallel<Case>(cases, [](const Case& c) {
    DoorRun run;
    const std::string dropDirectory = writeDoorFiles(run, remoteCaller(120), c.data);
    ASSERT_TRUE(run.start({dropDirectory}));
    ASSERT_TRUE(saveHi(run));
    expectCleanExit(run, kExitClosed);

    const std::string after = run.readFile("WALLTAG.DAT").value_or("");
    std::string kept = c.data.substr(c.keptFrom);
    kept.resize((kept.size() + kRecordSize - 1) / kRecordSize * kRecordSize, '\0');
    ASSERT_EQ(after.size(), kept.size() + kRecordSize) << "whole records, the new one last";
    EXPECT_EQ(after.substr(0, kept.size()), kept) << "the kept blocks, the short one padded with zeros";
    const auto records = parseRecords(after);
    EXPECT_EQ(records.back().lineA, "hi");
    if (!c.thirdLineA.empty()) {
      EXPECT_EQ(records[2].lineA, c.thirdLineA);
      EXPECT_EQ(records[2].lineC, "cut");
      EXPECT_EQ(records[2].name, "") << "the torn record's stamp was never written";
    }
    EXPECT_FALSE(run.exists("WALLTAG.TMP"));

    const std::string display = run.readFile(kDisplayName).value_or("<missing>");
    EXPECT_EQ(display.rfind(kHeader + std::string(12, ' ') + kDisplayBanner + "\r\n\r\n", 0), 0u) << display;
    EXPECT_EQ(countOf(display, "\r\n|08----\r\n"), c.stampLines) << "one template run per record";
    EXPECT_TRUE(display.ends_with("\r\n" + kFooter + "   "));
  });
}

// A FIFO or a device in a file's place never hangs the door: each is refused as a file that
// cannot be opened, and a drop file that cannot be read (EIO too) ends with 254.
TEST_F(BrokenFilesE2eTest, SpecialFilesInPlaceOfTheDoorFilesEndWithoutWaiting) {
  enum class Kind { kFifo, kZero, kEio };
  struct Case {
    std::string name;
    std::string file;  // under the program directory
    Kind kind;
    bool argumentIsFile;  // the argument names the drop file itself
    bool callerSaves;     // the file is first read at the save
    int exitCode;
  };
  constexpr int kExitDropFile = 254;
  constexpr int kAccessDenied = 5;
  const std::vector<Case> cases = {
      {"DOOR.SYS a FIFO", "node1/DOOR.SYS", Kind::kFifo, false, false, kExitDropFile},
      {"DOOR.SYS a link to /dev/zero", "node1/DOOR.SYS", Kind::kZero, false, false, kExitDropFile},
      {"DOOR.SYS failing with EIO", "node1/DOOR.SYS", Kind::kEio, false, false, kExitDropFile},
      {"DOOR32.SYS a FIFO, named by the argument", "node1/DOOR32.SYS", Kind::kFifo, true, false, kExitDropFile},
      {"WALLTAG.CFG a FIFO", "WALLTAG.CFG", Kind::kFifo, false, false, kAccessDenied},
      {"WALLTAG.TPL a FIFO", "WALLTAG.TPL", Kind::kFifo, false, true, kAccessDenied},
      {"WALLTAG.DAT a FIFO", "WALLTAG.DAT", Kind::kFifo, false, true, kAccessDenied},
      {"WALLTAG.DAT a link to /dev/zero", "WALLTAG.DAT", Kind::kZero, false, true, kAccessDenied},
  };
  runInParallel<Case>(cases, [](const Case& c) {
    DoorRun run;
    const std::string dropDirectory = writeDoorFiles(run, remoteCaller(120));
    const std::string path = run.path(c.file);
    std::filesystem::remove(path);
    switch (c.kind) {
      case Kind::kFifo: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
      case Kind::kZero: std::filesystem::create_symlink("/dev/zero", path); break;
      case Kind::kEio: std::filesystem::create_symlink("/proc/self/mem", path); break;
    }
    ASSERT_TRUE(run.start({c.argumentIsFile ? path : dropDirectory}));
    if (c.callerSaves) {
      for (const auto& [shown, keys] : {std::pair{kQuestion, "y"}, {kInstruction, "hi\r\r"}, {kSaveQuestion, "y"}}) {
        ASSERT_TRUE(run.caller().waitForText(shown, kDoorTimeout));
        run.send(keys);
      }
    }
    expectCleanExit(run, c.exitCode);
    if (c.exitCode == kExitDropFile) {
      EXPECT_TRUE(run.console().contains("the fossil driver crashed")) << run.describe();
      EXPECT_EQ(run.received(), "") << "no session was opened";
    } else {
      EXPECT_TRUE(run.console().contains("DOS error 5")) << run.describe();
    }
  });
}

}  // namespace
}  // namespace e2e::hostile
