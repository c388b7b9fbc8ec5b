// One wall across two boards, for real: callers on boards A and B save posts through the
// door, the real binkd and crashmail carry them through a hub as echomail, and each
// board's `walltag --import` puts the other's on its wall. Then hostile messages written
// straight into a board's echo area, as any board in the network could send them.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/door_run.h"
#include "tests/e2e/door_texts.h"
#include "tests/e2e/ftn_network.h"
#include "tests/e2e/record_codec.h"
#include "tests/e2e/stored_message.h"

namespace e2e {
namespace {

using ftn::Node;
using FtnWallE2eTest = ftn::RequiresFtnTools;

constexpr int kWidth = 65;
const std::string kDisplayName = "automsg.ans";
const std::vector<std::string> kTemplate = {"|08----", "|15 ~MSGA~", "|07 ~MSGB~", "|07 ~MSGC~",
                                            "|08 by ~NAME~ of ~FROM~ on ~DATE~ at ~TIME~"};

// POSIX zones, so no time zone database is needed: A is two hours east of UTC, B five
// hours west, seven hours apart.
constexpr const char* kZoneA = "WTA-2";
constexpr const char* kZoneB = "WTB+5";
constexpr int kMinutesAToB = 7 * 60;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string trimmedRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::vector<std::string> splitLines(const std::string& text, char end) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at = text.find(end); at != std::string::npos; at = text.find(end, from)) {
    lines.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

// A control byte: 00h to 1Fh and 7Fh. CP437 from 80h up is text.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

::testing::AssertionResult holdsNoControlByte(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isControl(static_cast<unsigned char>(text[i]))) {
      return ::testing::AssertionFailure() << "byte " << static_cast<int>(static_cast<unsigned char>(text[i]))
                                           << " at " << i << " of \"" << text << "\"";
    }
  }
  return ::testing::AssertionSuccess();
}

// The display file: CR LF line ends and nothing else below 20h.
::testing::AssertionResult displayHoldsNoControlByte(const std::string& display) {
  for (const std::string& line : splitLines(display, '\n')) {
    std::string_view text = line;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (auto clean = holdsNoControlByte(text); !clean) return clean;
  }
  return ::testing::AssertionSuccess();
}

// A stamp's date and time ("12/26/26", "02:05p") as minutes since 1970 in the stamp's zone.
long long stampMinutes(const StoredRecord& record) {
  int month = 0, day = 0, year = 0, hour = 0, minute = 0;
  char half = 0;
  if (std::sscanf(record.date.c_str(), "%2d/%2d/%2d", &month, &day, &year) != 3 ||
      std::sscanf(record.time.c_str(), "%2d:%2d%c", &hour, &minute, &half) != 3) {
    ADD_FAILURE() << "not a stamp: " << record.date << " " << record.time;
    return 0;
  }
  if (half == 'p' && hour < 12) hour += 12;
  if (half == 'a' && hour == 12) hour = 0;
  std::tm t{};
  t.tm_year = 100 + year;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return static_cast<long long>(timegm(&t)) / 60;
}

// An FTS-0001 date ("26 Dec 26  14:05:09") as minutes since 1970 in its writer's zone.
long long ftsMinutes(const std::string& dateTime) {
  static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  int day = 0, year = 0, hour = 0, minute = 0, second = 0;
  char month[4] = {};
  if (std::sscanf(dateTime.c_str(), "%2d %3s %2d  %2d:%2d:%2d", &day, month, &year, &hour, &minute, &second) != 6 ||
      kMonths.find(month) == std::string_view::npos) {
    ADD_FAILURE() << "not an FTS-0001 date: " << dateTime;
    return 0;
  }
  std::tm t{};
  t.tm_year = 100 + year;
  t.tm_mon = static_cast<int>(kMonths.find(month) / 3);
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return static_cast<long long>(timegm(&t)) / 60;
}

// The display file's byline (the template's last line) that holds the text.
std::string bylineOf(const std::string& display, const std::string& text) {
  for (const std::string& line : splitLines(display, '\n')) {
    if (line.rfind("|08 by ", 0) == 0 && line.find(text) != std::string::npos) return line;
  }
  return "";
}

// One board's door: its program directory, its files and WALLTAG.NET, run in its zone.
class Board {
 public:
  Board(const std::string& area, const std::string& address, const std::string& name, const char* zone,
        const std::string& callerName)
      : zone_(zone) {
    home_.writeFile("WALLTAG.CFG",
                    configText({home_.path(kDisplayName), "|11our wall", "|08that's all", std::to_string(kWidth),
                                "TG"}));
    home_.writeFile("WALLTAG.TPL", configText(kTemplate));
    home_.writeFile("WALLTAG.DAT", "");
    home_.writeFile("WALLTAG.NET", configText({area, address, name}));
    DoorSys caller;
    caller.comPort = "COM1:";
    caller.baud = 38400;
    caller.userName = callerName;
    dropDirectory_ = home_.writeDropFile(caller);
  }

  const DoorRun& home() const { return home_; }
  std::string wall() const { return home_.readFile("WALLTAG.DAT").value_or(""); }
  std::string display() const { return home_.readFile(kDisplayName).value_or(""); }
  std::vector<StoredRecord> records() const { return parseRecords(wall()); }

  // A caller types the lines (one to three) and saves; the door must end through its close.
  ::testing::AssertionResult save(const std::vector<std::string>& lines) {
    DoorRun run(DoorRun::SameDirectoryAs{home_});
    DoorRun::Options options;
    options.environment = {{"TZ", zone_}};
    if (!run.start({dropDirectory_}, options)) return ::testing::AssertionFailure() << "no start";
    auto step = answer(run, kQuestion, "y");
    if (step) step = run.caller().waitForText(kInstruction, kDoorTimeout);
    for (const std::string& line : lines) {
      if (!step) break;
      run.send(line + "\r");
      step = run.caller().waitForText(line, kDoorTimeout);
    }
    if (step && lines.size() < 3) run.send("\r");
    if (step) step = answer(run, kSaveQuestion, "\r");
    if (step) step = answer(run, kPause, " ");
    if (!step) return step << "\n" << run.describe();
    if (!run.waitExit()) return ::testing::AssertionFailure() << "no exit\n" << run.describe();
    if (run.exitCode() != 0) {
      return ::testing::AssertionFailure() << "exit " << run.exitCode() << "\n" << run.stderrText() << run.describe();
    }
    return ::testing::AssertionSuccess();
  }

  // `walltag --import`, as cron runs it; its one line of output.
  ::testing::AssertionResult importPosts(std::string& output) {
    DoorRun run(DoorRun::SameDirectoryAs{home_});
    DoorRun::Options options;
    options.console = false;
    options.environment = {{"TZ", zone_}};
    if (!run.start({"--import"}, options)) return ::testing::AssertionFailure() << "no start";
    if (!run.waitExit()) return ::testing::AssertionFailure() << "no exit\n" << run.describe();
    output = run.received() + run.stderrText();
    if (run.exitCode() != 0) return ::testing::AssertionFailure() << "exit " << run.exitCode() << ": " << output;
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult importPosts() {
    std::string ignored;
    return importPosts(ignored);
  }

 private:
  static ::testing::AssertionResult answer(DoorRun& run, const std::string& shown, std::string_view keys) {
    auto ready = run.caller().waitForText(shown, kDoorTimeout);
    if (ready) run.send(keys);
    return ready;
  }

  DoorRun home_;
  std::string zone_;
  std::string dropDirectory_;
};

// What the tosser needs of the post the door left in the area (its layout byte for byte
// is network_e2e_test's): a file another user can rewrite, and its date the board's local
// time of the save, the same minute as the wall's stamp unless a minute turned between
// the two readings of the clock.
void expectPostForTheTosser(const std::string& area, int number, const StoredRecord& stamped) {
  const std::string path = area + "/" + std::to_string(number) + ".msg";
  struct stat file{}, directory{};
  ASSERT_EQ(::stat(path.c_str(), &file), 0);
  ASSERT_EQ(::stat(area.c_str(), &directory), 0);
  EXPECT_EQ(file.st_mode & 07777, 0660u) << "the tosser, often another user, must rewrite it";
  EXPECT_EQ(file.st_gid, directory.st_gid) << "the area directory's group";
  const auto post = parseStoredMessage(readFile(path));
  ASSERT_TRUE(post) << path;
  EXPECT_LE(std::abs(ftsMinutes(post->dateTime) - stampMinutes(stamped)), 1) << post->dateTime << " against "
                                                                             << stamped.date << " " << stamped.time;
}

// The network and its two boards, A two hours east of UTC and B five hours west.
struct Wall {
  ftn::FtnNetwork network;
  Board a{network.areaDirectory(Node::kBoardA), network.address(Node::kBoardA), "Board A", kZoneA,
          "Joe Caller"};
  Board b{network.areaDirectory(Node::kBoardB), network.address(Node::kBoardB), "Board B", kZoneB,
          "Ann Replier"};

  // Each board's mail to the other, and both imports.
  ::testing::AssertionResult exchange() {
    for (auto [from, to] : {std::pair{Node::kBoardA, Node::kBoardB}, std::pair{Node::kBoardB, Node::kBoardA}}) {
      if (auto carried = network.carry(from, to); !carried) return carried;
    }
    if (auto imported = a.importPosts(); !imported) return imported;
    return b.importPosts();
  }
};

const std::vector<std::string> kPostA = {"hello from |12board A", "the second line", "`1Fthird"};
const std::vector<std::string> kReplyB = {"B answers A"};

TEST_F(FtnWallE2eTest, PostsCrossBothWaysThroughTheHubAndNeverTwice) {
  Wall wall;
  ASSERT_TRUE(wall.network.start());
  const std::string areaA = wall.network.areaDirectory(Node::kBoardA);

  // A caller on A saves; the door leaves the post in A's area as the tosser's next message.
  ASSERT_TRUE(wall.a.save(kPostA));
  const std::vector<int> exported = messageNumbers(areaA);
  ASSERT_EQ(exported.size(), 1u) << "one post in A's area";
  EXPECT_GT(exported[0], 1) << "1.msg is the tosser's marker";
  ASSERT_EQ(wall.a.records().size(), 1u);
  const StoredRecord onA = wall.a.records()[0];
  expectPostForTheTosser(areaA, exported[0], onA);

  // The round trip: A's SCAN to B's import.
  const auto began = std::chrono::steady_clock::now();
  ASSERT_TRUE(wall.network.carry(Node::kBoardA, Node::kBoardB));
  std::string output;
  ASSERT_TRUE(wall.b.importPosts(output)) << wall.network.describe();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
  RecordProperty("round_trip_a_to_b_ms", static_cast<int>(took.count()));
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << "one line: " << output;

  std::vector<StoredRecord> onB = wall.b.records();
  ASSERT_EQ(onB.size(), 1u) << output << "\n" << wall.network.describe();
  EXPECT_EQ(onB[0].lineA, onA.lineA);
  EXPECT_EQ(onB[0].lineB, onA.lineB);
  EXPECT_EQ(onB[0].lineC, onA.lineC);
  EXPECT_EQ(trimmedRight(onB[0].name), "Joe Caller");
  EXPECT_EQ(stampMinutes(onB[0]), stampMinutes(onA) - kMinutesAToB) << "B shows A's time in B's zone: " << onA.date
                                                                     << " " << onA.time << " on A";
  const std::string bylineB = bylineOf(wall.b.display(), "Board A");
  EXPECT_NE(bylineB.find("Joe Caller"), std::string::npos) << wall.b.display();
  EXPECT_NE(bylineB.find(" on " + onB[0].date + " at " + onB[0].time), std::string::npos) << bylineB;

  // B's reply reaches A's wall the same way; A's own post is not taken in again.
  ASSERT_TRUE(wall.b.save(kReplyB));
  ASSERT_EQ(wall.b.records().size(), 2u);
  const StoredRecord replyOnB = wall.b.records()[1];
  EXPECT_EQ(replyOnB.lineA, kReplyB[0]);
  EXPECT_NE(bylineOf(wall.b.display(), "Board B").find("Ann Replier"), std::string::npos) << wall.b.display();
  ASSERT_TRUE(wall.network.carry(Node::kBoardB, Node::kBoardA));
  ASSERT_TRUE(wall.a.importPosts(output)) << wall.network.describe();
  std::vector<StoredRecord> onAAfter = wall.a.records();
  ASSERT_EQ(onAAfter.size(), 2u) << output << "\n" << wall.network.describe();
  EXPECT_EQ(onAAfter[0].lineA, onA.lineA) << "written first, shown first";
  EXPECT_EQ(onAAfter[1].lineA, kReplyB[0]);
  EXPECT_EQ(stampMinutes(onAAfter[1]), stampMinutes(replyOnB) + kMinutesAToB);
  EXPECT_NE(bylineOf(wall.a.display(), "Board B").find("Ann Replier"), std::string::npos) << wall.a.display();
  EXPECT_NE(bylineOf(wall.a.display(), "Board A").find("Joe Caller"), std::string::npos) << wall.a.display();

  // Two more exchanges bring nothing new to either wall.
  const std::string wallA = wall.a.wall(), wallB = wall.b.wall();
  const std::string displayA = wall.a.display(), displayB = wall.b.display();
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("exchange " + std::to_string(round));
    ASSERT_TRUE(wall.exchange()) << wall.network.describe();
    EXPECT_EQ(wall.a.wall(), wallA);
    EXPECT_EQ(wall.b.wall(), wallB);
    EXPECT_EQ(wall.a.display(), displayA);
    EXPECT_EQ(wall.b.display(), displayB);
  }
}

// crashmail sends only messages above the high-water mark it keeps in 1.msg. When the
// newest messages are deleted by hand or by a message reader, the mark stays above the
// highest number left, and every post numbered at or below it would never leave the board.
TEST_F(FtnWallE2eTest, PostAfterTheNewestMessagesWereDeletedStillGoesOut) {
  Wall wall;
  ASSERT_TRUE(wall.network.start());
  const std::string areaA = wall.network.areaDirectory(Node::kBoardA);
  StoredMessage mark;  // as crashmail writes it
  mark.from = "CrashMail II";
  mark.to = "All";
  mark.subject = "HighWater mark";
  mark.dateTime = ftsDateTime(std::time(nullptr) - 86400);
  mark.replyTo = 40;
  mark.attribute = kAttributePrivate | kAttributeSent;
  writeFile(areaA + "/1.msg", storedMessageBytes(mark));

  ASSERT_TRUE(wall.a.save(kPostA));
  const std::vector<int> numbers = messageNumbers(areaA);
  ASSERT_EQ(numbers.size(), 2u);
  EXPECT_GT(numbers[1], 40) << "above the high-water mark";
  ASSERT_TRUE(wall.network.carry(Node::kBoardA, Node::kBoardB));
  ASSERT_TRUE(wall.b.importPosts()) << wall.network.describe();
  ASSERT_EQ(wall.b.records().size(), 1u) << wall.network.describe();
  EXPECT_EQ(wall.b.records()[0].lineA, kPostA[0]);
}

// A post as it lands in a board's area from the tosser: its fields after their NULs hold
// whatever crashmail's memory held, the orig and dest fields are zero, it is marked sent
// and ends in the tosser's ^APATH line.
StoredMessage tossedPost(const std::string& from, const std::string& dateTime, const std::string& body) {
  StoredMessage m;
  m.from = from;
  m.to = "walltag";
  m.subject = "walltag post";
  m.dateTime = dateTime;
  m.attribute = kAttributeSent;
  m.text = body + "\x01PATH: 1/666 100\r";
  return m;
}

std::string postText(const std::string& id, const std::string& lines, const std::string& origin) {
  return "\x01MSGID: 99:1/666 " + id + "\r\x01TZUTC: 0000\rWALLTAG 1\r" + lines + "--- walltag 1\r * Origin: " +
         origin + " (99:1/666)\r";
}

TEST(FtnWallHostileE2eTest, HostileMessagesInTheAreaAreRefusedOrCleaned) {
  platform::testing::ScratchDirectory scratch("walltag-hostile-area");
  const std::string area = scratch.file("wall");
  ASSERT_TRUE(std::filesystem::create_directory(area));
  Board b(area, "99:1/102", "Board B", kZoneB, "Ann Replier");
  const StoredRecord local = {"a local post", "", "", "Old Timer" + std::string(16, ' '), "01/02/03", "04:05p"};
  b.home().writeFile("WALLTAG.DAT", recordBytes(local));

  const std::time_t now = std::time(nullptr);
  const std::string today = ftsDateTime(now);
  const std::string allHostile =
      postText("0000beef",
               "A: \x1b[2J\x1b[31mred alert\x1b[0m\x07\r"
               "\x01KLUDGE between the lines\r"
               "B: " + std::string(5000, 'W') + "\r"
               "C: see\x01HIDDEN\x1b[8m\r"
               "D: fourth line\rE: fifth line\rF: sixth line\rG: seventh line\rH: eighth line\rI: ninth line\r"
               "J: tenth line\r",
               "\x1b[5mEvil Board With A Name Far Past Thirty-Five Characters");
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::string refusedLines = "A: must not enter\rB: \rC: \r";
  std::string withoutNul = storedMessageBytes(tossedPost("Nul Less", today, postText("00000003", refusedLines, "X")));
  withoutNul.pop_back();
  const std::vector<Case> refused = {
      {"dated thirty days ahead",
       storedMessageBytes(tossedPost("Time Traveller", ftsDateTime(now + 30 * 86400),
                                     postText("00000001", refusedLines, "Future Board")))},
      {"a header cut short", storedMessageBytes(tossedPost("Short", today, "")).substr(0, 100)},
      {"over 64 KiB",
       storedMessageBytes(tossedPost("Big", today, postText("00000002", refusedLines, std::string(70000, 'x'))))},
      {"a text without its NUL", withoutNul},
  };
  int number = 2;
  writeFile(area + "/" + std::to_string(number++) + ".msg",
            storedMessageBytes(tossedPost("Mallory\x1b[2J\x07\x01", today, allHostile), '\x1b'));
  for (const Case& c : refused) writeFile(area + "/" + std::to_string(number++) + ".msg", c.bytes);

  std::string output;
  ASSERT_TRUE(b.importPosts(output));
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << "one line: " << output;

  const std::vector<StoredRecord> records = b.records();
  ASSERT_EQ(records.size(), 2u) << "only the cleaned post enters: " << output;
  EXPECT_EQ(records[0].lineA, local.lineA);
  const StoredRecord& cleaned = records[1];
  for (const std::string* field : {&cleaned.lineA, &cleaned.lineB, &cleaned.lineC, &cleaned.name, &cleaned.date,
                                   &cleaned.time}) {
    EXPECT_TRUE(holdsNoControlByte(*field));
    EXPECT_LE(field->size(), static_cast<std::size_t>(kWidth)) << *field;
  }
  EXPECT_NE(cleaned.lineA.find("red alert"), std::string::npos) << cleaned.lineA;
  EXPECT_EQ(cleaned.lineB, std::string(kWidth, 'W')) << "the 5,000-byte line cut to the message width";
  EXPECT_NE(cleaned.lineC.find("see"), std::string::npos) << cleaned.lineC;
  EXPECT_EQ(trimmedRight(cleaned.name).rfind("Mallory", 0), 0u) << cleaned.name;

  // Nothing hostile as it was sent, anywhere in either file: no ESC sequence, no ^A
  // kludge, no fourth line, no origin past 35 characters, nothing of the refused messages.
  // (WALLTAG.DAT holds binary beside the texts, its length bytes and the door's tag, so
  // there it is the hostile sequences that must be gone, not every byte below 20h.)
  const std::string data = b.wall();
  const std::string display = b.display();
  EXPECT_TRUE(displayHoldsNoControlByte(display)) << display;
  for (const std::string* file : {&data, &display}) {
    for (const char* absent : {"\x1b[2J", "\x1b[31m", "\x1b[0m\x07", "\x1b[5m", "\x1b[8m", "Mallory\x1b",
                               "\x01KLUDGE", "\x01HIDDEN", "\x01PATH", "fourth line", "tenth line", "KLUDGE",
                               "Characters", "must not enter", "Time Traveller", "Future Board"}) {
      EXPECT_EQ(file->find(absent), std::string::npos) << "\"" << absent << "\" in " << *file;
    }
  }
  const std::string byline = bylineOf(display, "Evil Board");
  EXPECT_FALSE(byline.empty()) << "the origin's first 35 characters, cleaned, are the board's name\n" << display;

  // A second import takes nothing more.
  ASSERT_TRUE(b.importPosts(output));
  EXPECT_EQ(b.wall(), data);
}

}  // namespace
}  // namespace e2e
