// A networked wall on the real binary: a save's stored message in the echo area byte
// for byte, posts taken in at start-up and by --import, a WALLTAG.NET at fault, an area
// that cannot be written, a deleted post and a blocked board.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/door_run.h"
#include "tests/e2e/door_texts.h"
#include "tests/e2e/hostile_call.h"
#include "tests/e2e/option_run.h"
#include "tests/e2e/record_codec.h"

namespace e2e {
namespace {

using namespace hostile;

// Names, subject and date take up bytes 0 to 163 and thirteen two-byte words the rest, 164 to 189;
// the message text starts right after.
constexpr std::size_t kHeaderSize = 190;

// Little-endian. The cast to unsigned char matters for bytes from 0x80 up: net 250 is stored as FA
// 00, and a signed FA would read as a negative number. The caller makes sure that offset + 1 is
// inside the string.
std::uint16_t word(const std::string& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                    static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

// Stops at the first NUL in the field; a field filled to its last byte has none, and then comes
// back whole.
std::string cString(const std::string& bytes, std::size_t offset, std::size_t size) {
  const std::string field = bytes.substr(offset, size);
  return field.substr(0, field.find('\0'));
}

// The stored message's date of now and `offset` seconds, in UTC (the posts say TZUTC 0000).
std::string ftsDate(long offset) {
  // A negative offset lies in the past. The result has 19 characters, 9 for the day, month and
  // year, two spaces and 8 for the time, so it fits the 20-byte date field with its NUL.
  const std::time_t when = std::time(nullptr) + offset;
  std::tm tm{};
  ::gmtime_r(&when, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%d %b %y  %H:%M:%S", &tm);
  return text;
}
constexpr long kHour = 3600;

// A post as another board's tosser leaves it.
std::string foreignPost(const std::string& msgid, const std::string& lineA, const std::string& date,
                        const std::string& origin = "Board Two (2:250/2)", const std::string& tzutc = "0000") {
  // Starting from zeros ends the text fields with NUL and leaves the address words 0. Each replace
  // must take out as many bytes as it puts in, or the later fields move and the header is no
  // longer 190 bytes.
  std::string header(kHeaderSize, '\0');
  header.replace(0, 9, "Ann Other");
  header.replace(36, 7, "walltag");
  header.replace(72, 12, "walltag post");
  header.replace(144, date.size(), date);
  header[186] = 0, header[187] = 0;
  std::string text = "\x01MSGID: " + msgid + "\r\x01TZUTC: " + tzutc + "\rWALLTAG 1\rA: " + lineA +
                     "\rB: \rC: \r--- other\r * Origin: " + origin + "\r";
  return header + text + std::string(1, '\0');
}

// save() and visit() each start a new node in the directory of run_, and the options run there
// too, so what one step leaves for the next passes through the files in it.
class NetworkE2eTest : public ::testing::Test {
 protected:
  NetworkE2eTest() {
    ignoreBrokenPipes();
    drop_ = writeDoorFiles(run_, remoteCaller());
    // Written after writeDoorFiles so that it replaces the template from there. The third line
    // shows ~FROM~, the sending board, which lets tests tell a networked record from a local one.
    run_.writeFile("WALLTAG.TPL", configText({"|15 ~MSGA~", "|08 by ~NAME~", "|08 from ~FROM~"}));
    run_.makeDirectory("area");
    run_.writeFile("WALLTAG.NET", "area ; the echo area\r\n2:250/1\r\nBoard One\r\n");
  }
  std::string area(const std::string& name) const { return "area/" + name; }

  // A caller's whole save of one line on a node of this door; the door's environment
  // gets `zone` as TZ. Its standard error goes to `stderrText_`.
  void save(const std::string& line, const std::string& zone = "UTC0") {
    // An ASSERT that fails here leaves only this function: the calling test goes on, with
    // stderrText_ still from the save before.
    DoorRun node(DoorRun::SameDirectoryAs{run_});
    DoorRun::Options options;
    options.environment["TZ"] = zone;
    ASSERT_TRUE(node.start({drop_}, options));
    ASSERT_TRUE(node.caller().waitForText(kQuestion, kDoorTimeout)) << node.describe();
    // The start-up has finished with the area and the save has not begun, which is the moment a
    // test needs to take the area away.
    onQuestion();
    node.send("y");
    ASSERT_TRUE(node.caller().waitForText(kInstruction, kDoorTimeout));
    node.send(line + "\r\r");
    ASSERT_TRUE(node.caller().waitForText(kSaveQuestion, kDoorTimeout));
    node.send("\r");
    ASSERT_TRUE(node.caller().waitForText(kPause, kDoorTimeout)) << node.describe();
    node.send(" ");
    ASSERT_TRUE(node.waitExit());
    EXPECT_EQ(node.exitCode(), kExitClosed) << node.describe();
    stderrText_ = node.stderrText();
  }
  // A caller who only reads the wall: start-up, then no.
  void visit() {
    DoorRun node(DoorRun::SameDirectoryAs{run_});
    ASSERT_TRUE(node.start({drop_}));
    ASSERT_TRUE(node.caller().waitForText(kQuestion, kDoorTimeout)) << node.describe();
    node.send("n");
    ASSERT_TRUE(node.caller().waitForText(kPause, kDoorTimeout)) << node.describe();
    node.send(" ");
    ASSERT_TRUE(node.waitExit());
  }
  std::vector<std::string> wallLines() const { return lineAs(run_.readFile("WALLTAG.DAT").value_or("")); }
  static std::vector<std::string> lineAs(const std::string& data) {
    std::vector<std::string> lines;
    for (const StoredRecord& r : parseRecords(data)) lines.push_back(r.lineA);
    return lines;
  }

  // Called by save() once the question is on screen, but not by visit(). It stays set for later
  // saves until a test replaces it.
  std::function<void()> onQuestion = [] {};
  std::string stderrText_;
  DoorRun run_;
  std::string drop_;
};

TEST_F(NetworkE2eTest, ASaveWritesTheStoredMessageByteForByte) {
  // Number 1 belongs to the tosser, so the first post has to become 2.msg and this file has to
  // stay as it is.
  run_.writeFile("area/1.msg", "the tosser's high-water mark");
  // EST5 is five hours behind UTC, hence TZUTC -0500 below. The |12 colour code has to reach the
  // post and the record unchanged.
  save("|12hello network", "EST5");
  const std::string message = run_.readFile(area("2.msg")).value_or("");
  ASSERT_GT(message.size(), kHeaderSize) << "no 2.msg in the area";
  EXPECT_EQ(cString(message, 0, 36), "Joe Caller");
  EXPECT_EQ(cString(message, 36, 36), "walltag");
  EXPECT_EQ(cString(message, 72, 72), "walltag post");
  const std::string date = cString(message, 144, 20);
  EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d\d  \d\d:\d\d:\d\d)")))
      << date;
  EXPECT_EQ(word(message, 168), 1);    // origNode
  EXPECT_EQ(word(message, 172), 250);  // origNet
  EXPECT_EQ(word(message, 186), 0x0100);  // Local, and nothing else
  // With the three words checked above, these ten cover the header from 164 to its end.
  for (const std::size_t zero : {164, 166, 170, 174, 176, 178, 180, 182, 184, 188}) EXPECT_EQ(word(message, zero), 0) << zero;

  const std::string text = message.substr(kHeaderSize);
  std::smatch msgid;
  // The eight hex digits are not known beforehand, so they are captured and put into the expected
  // text. The match points into text, which has to outlive it.
  ASSERT_TRUE(std::regex_search(text, msgid, std::regex("^\x01MSGID: 2:250/1 ([0-9a-f]{8})\r")));
  // The literal is split before CHRS because C is a hex digit: unsplit, the escape would be read
  // as the one byte 0x1C, followed by HRS.
  EXPECT_EQ(text, "\x01MSGID: 2:250/1 " + msgid[1].str() + "\r\x01TZUTC: -0500\r\x01" "CHRS: CP437 2\r"
                  "\x01PID: walltag 1.01\rWALLTAG 1\rA: |12hello network\rB: \rC: \r--- walltag 1.01\r"
                  " * Origin: Board One (2:250/1)\r" + std::string(1, '\0'));
  EXPECT_EQ(text.find('\n'), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat(run_.path(area("2.msg")).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0660u);
  EXPECT_EQ(run_.readFile(area("1.msg")), "the tosser's high-water mark");

  // The wall shows it as its own; the queue is empty, so --export sends nothing more.
  EXPECT_NE(run_.readFile(kDisplayName).value_or("").find("|08 from Board One"), std::string::npos);
  const Option exported(run_, {"--export"});
  EXPECT_EQ(exported.out, "sent 0, 0 waiting\n");
  EXPECT_FALSE(run_.exists(area("3.msg")));
  // Its own post in the area is never taken in again.
  const Option imported(run_, {"--import"});
  EXPECT_EQ(imported.out, "took 0, refused 0\n");
  EXPECT_EQ(wallLines(), std::vector<std::string>{"|12hello network"});
}

TEST_F(NetworkE2eTest, StartUpAndImportTakeInPostsAndRefuseHostileOnes) {
  // The ESC becomes one space, so the wall shows two before [31mtwo.
  run_.writeFile(area("2.msg"), foreignPost("2:250/2 0000abcd", "from \x1B[31mtwo", ftsDate(-3 * kHour)));
  visit();  // start-up takes it in
  EXPECT_EQ(wallLines(), std::vector<std::string>{"from  [31mtwo"});
  const std::string display = run_.readFile(kDisplayName).value_or("");
  EXPECT_NE(display.find("|08 by Ann Other"), std::string::npos) << display;
  EXPECT_NE(display.find("|08 from Board Two"), std::string::npos) << display;
  EXPECT_EQ(display.find('\x1B'), std::string::npos);
  // walltag-preview shows the board as the BBS will.
  const std::string command = std::string(WALLTAG_PREVIEW_BINARY) + " --type TG " + run_.path(kDisplayName);
  std::string shown;
  if (FILE* preview = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, preview)) > 0;) shown.append(buffer, got);
    EXPECT_EQ(::pclose(preview), 0);
  }
  EXPECT_NE(shown.find("from Board Two"), std::string::npos) << shown;

  run_.writeFile(area("3.msg"), foreignPost("2:250/2 0000abce", "ahead", ftsDate(72 * kHour)));
  // Cut to size on the way in: the line to kWidth, the board name to 35 characters. The 0x01 and
  // the ESC become spaces, so the name is listed as " Board  Three With A Name Far Longe", ending
  // within "Longer". The literal is split after the 0x01 because B is a hex digit.
  run_.writeFile(area("4.msg"), foreignPost("2:250/2 0000abcf", std::string(5000, 'L'), ftsDate(-2 * kHour),
                                            "\x01" "Board\x1B Three With A Name Far Longer Than 35 (2:250/3)"));
  const Option imported(run_, {"--import"});
  EXPECT_EQ(imported.code, 0) << imported.err;
  // 2.msg is still in the area but was taken in by the visit, so it is counted neither as taken
  // nor as refused.
  EXPECT_EQ(imported.out, "took 1, refused 1 (1 dated more than a day ahead); display file rebuilt\n");
  const std::vector<StoredRecord> records = parseRecords(run_.readFile("WALLTAG.DAT").value_or(""));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].lineA, std::string(kWidth, 'L'));
  const Option listed(run_, {"--list"});
  EXPECT_NE(listed.out.find("  from  Board  Three With A Name Far Longe\n"), std::string::npos) << listed.out;
}

TEST_F(NetworkE2eTest, AWallTagNetAtFaultIsNamedAndTheWallStaysLocal) {
  run_.writeFile("walltag.net", "area\r\n2:250\r\nBoard One\r\n");
  std::filesystem::remove(run_.path("WALLTAG.NET"));
  save("local only");
  EXPECT_NE(stderrText_.find("walltag.net line 2: \"2:250\" is no FTN address: write this board's address as "
                                   "zone:net/node or zone:net/node.point"),
            std::string::npos)
      << stderrText_;
  EXPECT_NE(run_.readFile("WALLTAG.LOG").value_or("").find("saved; warning: " + run_.path("walltag.net") + " line 2"),
            std::string::npos);
  EXPECT_FALSE(run_.exists(area("2.msg")));
  // The record is the one a wall without a network stores: zeros after every text.
  const std::string data = run_.readFile("WALLTAG.DAT").value_or("");
  ASSERT_EQ(data.size(), kRecordSize);
  EXPECT_EQ(data, recordBytes(parseRecords(data)[0]));
  // Without a board name the template's third line goes entirely, its fixed word "from" included.
  EXPECT_EQ(run_.readFile(kDisplayName).value_or("").find("from"), std::string::npos);

  const Option check(run_, {"--check"});
  EXPECT_EQ(check.code, 1);
  EXPECT_NE(check.out.find("fault: " + run_.path("walltag.net") + " line 2"), std::string::npos) << check.out;
}

TEST_F(NetworkE2eTest, AnAreaThatCannotBeWrittenKeepsTheSaveAndExportSendsItOnce) {
  // Gone once the start-up found it, as on a mount that went away.
  onQuestion = [this] { std::filesystem::rename(run_.path("area"), run_.path("area.away")); };
  save("kept anyway");
  EXPECT_EQ(wallLines(), std::vector<std::string>{"kept anyway"});
  const std::string log = run_.readFile("WALLTAG.LOG").value_or("");
  EXPECT_NE(log.find("exit   0 saved; warning: the post did not go out to the network: "), std::string::npos) << log;
  EXPECT_NE(log.find("the next save or walltag --export sends it"), std::string::npos) << log;

  std::filesystem::rename(run_.path("area.away"), run_.path("area"));
  const Option first(run_, {"--export"});
  EXPECT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.out, "sent 1, 0 waiting\n");
  // Even without a 1.msg in the area the first post takes number 2.
  EXPECT_NE(run_.readFile(area("2.msg")).value_or("").find("A: kept anyway\r"), std::string::npos);
  const Option second(run_, {"--export"});
  EXPECT_EQ(second.out, "sent 0, 0 waiting\n");
  EXPECT_FALSE(run_.exists(area("3.msg")));
}

TEST_F(NetworkE2eTest, PostsWaitWhileTheAreaIsAwayAndGoOutOldestFirst) {
  onQuestion = [this] { std::filesystem::rename(run_.path("area"), run_.path("area.away")); };
  save("first");
  // Back before the next save: its start-up has to find the area, and its hook renames the
  // directory again, which throws if it is missing.
  std::filesystem::rename(run_.path("area.away"), run_.path("area"));
  save("second");
  // The area is still away. Clearing the hook now keeps the third save from moving it again once
  // it is back.
  onQuestion = [] {};
  const Option failed(run_, {"--export"});
  EXPECT_EQ(failed.code, 1) << failed.out;
  EXPECT_NE(failed.err.find("line 1: the echo area " + run_.path("area/") + " cannot be reached"), std::string::npos)
      << failed.err;
  std::filesystem::rename(run_.path("area.away"), run_.path("area"));
  save("third");  // the next save sends what is still missing, oldest first
  EXPECT_NE(run_.readFile(area("2.msg")).value_or("").find("A: first\r"), std::string::npos);
  EXPECT_NE(run_.readFile(area("3.msg")).value_or("").find("A: second\r"), std::string::npos);
  EXPECT_NE(run_.readFile(area("4.msg")).value_or("").find("A: third\r"), std::string::npos);
  EXPECT_FALSE(run_.exists(area("5.msg")));
}

TEST_F(NetworkE2eTest, ADeletedPostNeverComesBackAndABlockedBoardNeverGetsIn) {
  run_.writeFile(area("2.msg"), foreignPost("2:250/2 00000001", "unwanted", ftsDate(-2 * kHour)));
  run_.writeFile(area("3.msg"), foreignPost("2:250/2 00000002", "wanted", ftsDate(-kHour)));
  ASSERT_EQ(Option(run_, {"--import"}).out, "took 2, refused 0; display file rebuilt\n");
  const Option deleted(run_, {"--delete", "1"});
  EXPECT_EQ(deleted.code, 0) << deleted.err;
  EXPECT_EQ(wallLines(), std::vector<std::string>{"wanted"});
  // The tosser packs the area: every message has a new number, and all are read again.
  std::filesystem::rename(run_.path(area("3.msg")), run_.path(area("4.msg")));
  // Only after 3.msg has moved on to 4.msg, since this rename would otherwise overwrite it.
  std::filesystem::rename(run_.path(area("2.msg")), run_.path(area("3.msg")));
  // Neither post is taken again under its new number, so a post must be known by more than its
  // file's name, and the deleted one has to stay known after its record is gone.
  EXPECT_EQ(Option(run_, {"--import"}).out, "took 0, refused 0\n");
  visit();
  EXPECT_EQ(wallLines(), std::vector<std::string>{"wanted"});

  run_.writeFile("WALLTAG.BLK", "2:250/9   ; a board that spams\r\n");
  // Dated now, so that its date gives no reason to refuse it and the block alone does.
  run_.writeFile(area("5.msg"), foreignPost("2:250/9 00000001", "spam", ftsDate(0), "Spam (2:250/9)"));
  EXPECT_EQ(Option(run_, {"--import"}).out, "took 0, refused 1 (1 blocked)\n");
  EXPECT_EQ(wallLines(), std::vector<std::string>{"wanted"});
}

}  // namespace
}  // namespace e2e
