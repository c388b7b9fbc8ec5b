// Whole caller sessions, run for real: the caller's line on a socket pair (or a pty) on
// standard input and output, the sysop's screen on a pty, both read through libvterm.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/door_run.h"
#include "tests/e2e/door_texts.h"
#include "tests/e2e/record_codec.h"

namespace e2e {
namespace {

constexpr int kExitClosed = 0;  // through the session close
constexpr int kExitDropFile = 254;
constexpr int kExitPlanned = 255;

constexpr int kWidth = 65;

const std::string kHeader = "|11our wall";
const std::string kFooter = "|08that's all";
const std::vector<std::string> kTemplate = {"|08----", "|15 ~MSGA~", "|07 ~MSGB~", "|07 ~MSGC~",
                                            "|08 by ~NAME~ on ~DATE~ at ~TIME~"};

const StoredRecord kOldRecord = {"an older message", "", "", "Old Timer                ", "01/02/03", "04:05p"};

std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m/%d/%y", &local);
  return text;
}

// hh:mm then a or p, hours 00 to 12.
bool isStampTime(const std::string& text) {
  auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
  if (text.size() != 6 || !digit(0) || !digit(1) || text[2] != ':' || !digit(3) || !digit(4)) return false;
  const int hour = (text[0] - '0') * 10 + (text[1] - '0');
  return hour <= 12 && text[3] <= '5' && (text[5] == 'a' || text[5] == 'p');
}

// A typed line in the display file: padded to the message width by its visible width.
std::string padded(const std::string& line, int visibleWidth) {
  if (line.empty() || visibleWidth >= kWidth) return line;
  return line + std::string(static_cast<std::size_t>(kWidth - visibleWidth), ' ');
}

struct ShownRecord {
  StoredRecord record;
  int visibleA, visibleB, visibleC;
};

std::string expectedDisplay(const std::vector<ShownRecord>& records) {
  std::string text = kHeader + std::string(12, ' ') + kDisplayBanner + "\r\n\r\n";
  for (const ShownRecord& shown : records) {
    const StoredRecord& r = shown.record;
    text += "|08----\r\n";
    text += "|15 " + padded(r.lineA, shown.visibleA) + "\r\n";
    if (!r.lineB.empty()) text += "|07 " + padded(r.lineB, shown.visibleB) + "\r\n";
    if (!r.lineC.empty()) text += "|07 " + padded(r.lineC, shown.visibleC) + "\r\n";
    text += "|08 by " + r.name + " on " + r.date + " at " + r.time + "\r\n";
  }
  return text + "\r\n" + kFooter + "   ";
}

std::size_t countOf(std::string_view haystack, std::string_view needle) {
  std::size_t count = 0;
  for (std::size_t at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

// A remote caller on COM1 with an ANSI terminal.
DoorSys remoteCaller() {
  DoorSys doorSys;
  doorSys.comPort = "COM1:";
  doorSys.baud = 38400;
  return doorSys;
}

// One run of the door for one caller, with one message already stored.
// The PC colour a cell shows: a caller's ANSI terminal gives the bright colours as bold.
int shownColour(const VtermScreen& screen, int row, int column) {
  const int pc = screen.foreground(row, column).pc;
  return pc >= 0 && pc < 8 && screen.bold(row, column) ? pc + 8 : pc;
}

class Call {
 public:
  explicit Call(const DoorSys& doorSys = remoteCaller()) {
    run.writeFile("WALLTAG.CFG",
                  configText({run.path("automsg.ans"), kHeader, kFooter, std::to_string(kWidth), "TG"}));
    run.writeFile("WALLTAG.TPL", configText(kTemplate));
    run.writeFile("WALLTAG.DAT", recordBytes(kOldRecord));
    run.writeFile("automsg.ans", kDisplayBefore);
    dropDirectory = run.writeDropFile(doorSys);
  }

  bool start(const DoorRun::Options& options = {}) { return run.start({dropDirectory}, options); }

  // Waits for the text on the caller's screen, then on the local mirror.
  ::testing::AssertionResult bothShow(const std::string& text, std::chrono::milliseconds timeout = kDoorTimeout) {
    auto onLine = run.caller().waitForText(text, timeout);
    if (!onLine) return onLine;
    return run.console().waitForText(text, 2s);
  }

  // Sends the bytes once the caller's screen shows the text.
  ::testing::AssertionResult answer(const std::string& shown, std::string_view bytes) {
    auto ready = run.caller().waitForText(shown, kDoorTimeout);
    if (ready) run.send(bytes);
    return ready;
  }

  ::testing::AssertionResult endPauseWithAKey() { return answer(kPause, " "); }

  // Pumps until the door has ended or the time is up; the time it took.
  std::chrono::milliseconds timeToExit(std::chrono::milliseconds timeout) {
    const auto began = std::chrono::steady_clock::now();
    while (run.running() && std::chrono::steady_clock::now() - began < timeout) run.pump(10ms);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
  }

  void expectExit(int code) {
    ASSERT_TRUE(run.waitExit());
    EXPECT_EQ(run.exitCode(), code) << run.describe();
    EXPECT_EQ(run.stderrText(), "") << "the console is shown, so nothing may reach stderr";
  }

  void expectRows(VtermScreen& screen, const std::vector<std::string>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const int row = static_cast<int>(i) + 1;
      EXPECT_EQ(screen.rowText(row), rows[i]) << "row " << row << "\n" << run.describe();
    }
  }

  void expectFilesUntouched() {
    EXPECT_EQ(run.readFile("WALLTAG.DAT"), recordBytes(kOldRecord));
    EXPECT_EQ(run.readFile("automsg.ans"), kDisplayBefore);
    EXPECT_FALSE(run.exists("WALLTAG.TMP"));
  }

  // The last record of the message file, once it has grown by exactly one.
  StoredRecord newRecord() {
    const auto bytes = run.readFile("WALLTAG.DAT");
    if (!bytes || bytes->size() != 2 * kRecordSize) {
      ADD_FAILURE() << "the message file holds " << (bytes ? bytes->size() : 0) << " bytes";
      return {};
    }
    EXPECT_EQ(bytes->substr(0, kRecordSize), recordBytes(kOldRecord)) << "the older record stays first";
    return parseRecord(std::string_view(*bytes).substr(kRecordSize));
  }

  // In step with the stored record, so the start-up leaves it alone.
  const std::string kDisplayBefore = expectedDisplay({{kOldRecord, 16, 0, 0}});
  DoorRun run;
  std::string dropDirectory;
};

// Saves: the record's fields at their offsets, and the display file rebuilt from both records.
TEST(SessionE2eTest, SavedMessageIsStoredLastAndTheDisplayFileRebuilt) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;  // as typed; fewer than three end with an empty line
    int visible[3];                  // each line's width without TG colour codes
    std::vector<std::string> rows;   // the caller's screen from row 7 on
  };
  const std::string full(kWidth, 'W');
  const Case cases[] = {
      {"three lines, one of the full width, colour codes kept as typed",
       {"first |12line", full, "third `1Fline"},
       {10, kWidth, 10},
       {"first |12line", full, "third `1Fline", "", kSaveQuestion + " yes", "", kPauseRow}},
      {"one line: the ~MSGB~ and ~MSGC~ template lines are dropped",
       {"only one line", ""},
       {13, 0, 0},
       {"only one line", "", kSaveQuestion + " yes", "", kPauseRow}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Call call;
    ASSERT_TRUE(call.start());
    ASSERT_TRUE(call.answer(kQuestion, "y"));
    ASSERT_TRUE(call.bothShow(kInstruction));
    for (const std::string& line : c.lines) {
      call.run.send(line + "\r");
      if (!line.empty()) {
        ASSERT_TRUE(call.run.caller().waitForText(line, kDoorTimeout));
      }
    }
    const std::string dayBefore = today();
    ASSERT_TRUE(call.answer(kSaveQuestion, "\r"));  // Enter saves
    ASSERT_TRUE(call.bothShow(kPause));
    const std::string status = call.run.console().rowText(25);
    EXPECT_NE(status.find("Joe Caller"), std::string::npos) << status;
    EXPECT_NE(status.find("38400"), std::string::npos) << status;
    call.run.send(" ");
    call.expectExit(kExitClosed);
    EXPECT_EQ(call.run.console().rowText(25), "") << "the close blanks the status line";
    const std::string dayAfter = today();

    std::vector<std::string> rows = {kBanner, "", kQuestion + " yes", "", kInstruction, ""};
    rows.insert(rows.end(), c.rows.begin(), c.rows.end());
    call.expectRows(call.run.caller(), rows);
    call.expectRows(call.run.console(), rows);
    VtermScreen& caller = call.run.caller();
    EXPECT_EQ(shownColour(caller, 3, static_cast<int>(kQuestion.size()) + 2), 14) << "the answer in yellow";
    EXPECT_EQ(shownColour(caller, 7, 1), 15) << "a typed line is shown back in white";
    EXPECT_EQ(caller.background(7, 1).pc, 0);
    EXPECT_EQ(caller.background(7, kWidth).pc, 0) << "the rest of the bar is cleared";
    EXPECT_EQ(shownColour(caller, static_cast<int>(rows.size()), 33), 8) << "the prompt ends in its second colouring";

    const StoredRecord stored = call.newRecord();
    EXPECT_EQ(stored.lineA, c.lines[0]);
    EXPECT_EQ(stored.lineB, c.lines.size() > 1 ? c.lines[1] : "");
    EXPECT_EQ(stored.lineC, c.lines.size() > 2 ? c.lines[2] : "");
    EXPECT_EQ(stored.name, "Joe Caller" + std::string(15, ' '));
    EXPECT_TRUE(stored.date == dayBefore || stored.date == dayAfter) << stored.date;
    EXPECT_TRUE(isStampTime(stored.time)) << stored.time;
    EXPECT_FALSE(call.run.exists("WALLTAG.TMP"));

    const std::vector<ShownRecord> shown = {{kOldRecord, 16, 0, 0},
                                            {stored, c.visible[0], c.visible[1], c.visible[2]}};
    EXPECT_EQ(call.run.readFile("automsg.ans"), expectedDisplay(shown));
  }
}

// The caller's own ends: each leaves the message file and the display file as they were.
TEST(SessionE2eTest, CallerDecliningOrAbortingEnds255AndStoresNothing) {
  struct Step {
    std::string shown;  // on the caller's screen before the keys go
    std::string keys;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool pauses;
    std::vector<std::string> rows;  // the caller's screen from row 3 on
  };
  const Case cases[] = {
      {"Enter at the first question is no", {{kQuestion, "\r"}}, true,
       {kQuestion + " no", "", kExiting, "", kPauseRow}},
      {"an empty first line aborts", {{kQuestion, "y"}, {kInstruction, "\r"}}, true,
       {kQuestion + " yes", "", kInstruction, "", kAborted, "", kPauseRow}},
      {"n at the save question ends at once", {{kQuestion, "Y"}, {kInstruction, "two\r\r"}, {kSaveQuestion, "n"}},
       false, {kQuestion + " yes", "", kInstruction, "", "two", "", kSaveQuestion + " no", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Call call;
    ASSERT_TRUE(call.start());
    for (const Step& step : c.steps) ASSERT_TRUE(call.answer(step.shown, step.keys));
    if (c.pauses) {
      ASSERT_TRUE(call.endPauseWithAKey());
    }
    call.expectExit(kExitPlanned);
    if (!c.pauses) {
      EXPECT_EQ(call.run.received().find("pause"), std::string::npos) << "no pause after declining to save";
    }
    std::vector<std::string> rows = {kBanner, ""};
    rows.insert(rows.end(), c.rows.begin(), c.rows.end());
    call.expectRows(call.run.caller(), rows);
    call.expectRows(call.run.console(), rows);
    call.expectFilesUntouched();
  }
}

TEST(SessionE2eTest, PlainCallerGetsTheFourLinesAndEnds255) {
  DoorSys doorSys = remoteCaller();
  doorSys.graphics = "NG";
  Call call(doorSys);
  ASSERT_TRUE(call.start());
  call.expectExit(kExitPlanned);
  const std::vector<std::string>& lines = kPlainRefusal;
  std::string bytes = "\f";  // the plain clear screen, then nothing but text
  for (const std::string& line : lines) bytes += line + "\r\n";
  EXPECT_EQ(call.run.received(), bytes) << call.run.describe();
  call.expectRows(call.run.console(), lines);
  call.expectFilesUntouched();
}

TEST(SessionE2eTest, UnreadableDropFileEnds254BeforeTheSession) {
  Call call;
  call.run.makeDirectory("node2/door.sys");
  call.dropDirectory = call.run.path("node2");
  ASSERT_TRUE(call.start());
  call.expectExit(kExitDropFile);
  EXPECT_TRUE(call.run.console().contains("This is _not_ good; the fossil driver crashed.  Contact the author!"))
      << call.run.describe();
  EXPECT_EQ(call.run.received(), "") << "no session was opened, so the caller gets nothing";
  call.expectFilesUntouched();
}

// A hang-up, wherever the caller is, ends the run through `sessionClose`.
TEST(SessionE2eTest, HangUpEndsTheRunPromptlyAndStoresNothing) {
  struct Case {
    const char* name;
    bool atPause;  // else while typing line B
    std::chrono::milliseconds limit;
  };
  // The pause prompt looks for the hang-up once per animation cycle of 1100 ms.
  const Case cases[] = {{"while typing line B", false, 1000ms}, {"at the pause prompt", true, 2500ms}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Call call;
    ASSERT_TRUE(call.start());
    if (c.atPause) {
      ASSERT_TRUE(call.answer(kQuestion, "n"));
      ASSERT_TRUE(call.bothShow(kPause));
    } else {
      ASSERT_TRUE(call.answer(kQuestion, "y"));
      ASSERT_TRUE(call.answer(kInstruction, "line A\rhalf of B"));
      ASSERT_TRUE(call.run.caller().waitForText("half of B", kDoorTimeout));
    }
    call.run.hangUp();
    const auto took = call.timeToExit(c.limit);
    EXPECT_FALSE(call.run.running()) << "still running " << took.count() << " ms after the hang-up\n"
                                     << call.run.describe();
    call.expectExit(kExitClosed);
    VtermScreen& console = call.run.console();
    const int row = console.findRow(kLostCarrier);
    ASSERT_NE(row, 0) << call.run.describe();
    EXPECT_EQ(console.foreground(row, 1).pc, 12);
    EXPECT_FALSE(call.run.caller().contains("Lost Carrier")) << "the carrier message is local only";
    call.expectFilesUntouched();
  }
}

TEST(SessionE2eTest, TimeRunningOutEndsTheRunWithExit0) {
  DoorSys doorSys = remoteCaller();
  doorSys.secondsLeft = 5;
  Call call(doorSys);
  ASSERT_TRUE(call.start());
  ASSERT_TRUE(call.bothShow(kTimeUp, 8s));
  call.expectExit(kExitClosed);
  VtermScreen& caller = call.run.caller();
  const int row = caller.findRow(kTimeUp);
  EXPECT_EQ(shownColour(caller, row, 1), 12);
  EXPECT_NE(caller.rowText(row - 2).find("00:00:0"), std::string::npos) << "the time-left text first\n"
                                                                         << call.run.describe();
  call.expectFilesUntouched();
}

TEST(SessionE2eTest, LowTimeIsWarnedOnceAndTheSessionGoesOn) {
  const std::string warning = "* You have less then 1 minute left online!";
  DoorSys doorSys = remoteCaller();
  doorSys.secondsLeft = 30;
  Call call(doorSys);
  ASSERT_TRUE(call.start());
  ASSERT_TRUE(call.bothShow(warning));
  ASSERT_TRUE(call.answer(kQuestion, "\r"));
  ASSERT_TRUE(call.endPauseWithAKey());
  call.expectExit(kExitPlanned);
  EXPECT_EQ(countOf(call.run.received(), warning), 1u) << call.run.describe();
  EXPECT_EQ(shownColour(call.run.caller(), call.run.caller().findRow(warning), 1), 12);
}

// A BBS that hands over its pty as it found it: line mode, echo on, CR read as LF.
TEST(SessionE2eTest, PtyLineInLineModeTakesEveryKeyAtOnceWithoutADoubleEcho) {
  Call call;
  DoorRun::Options options;
  options.line = CallerLine::kPty;
  ASSERT_TRUE(call.start(options));
  ASSERT_TRUE(call.answer(kQuestion, "y"));  // no line end: line mode would hold it back
  ASSERT_TRUE(call.run.caller().waitForText(kQuestion + " yes", 3s));
  ASSERT_TRUE(call.run.caller().waitForText(kInstruction, kDoorTimeout));
  std::string typed;
  for (char key : std::string("qzj")) {  // letters the door's own texts never use
    call.run.send(std::string(1, key));
    typed += key;
    ASSERT_TRUE(call.run.caller().waitForText(typed, 3s));
  }
  call.run.send("\r\r");  // Enter must arrive as CR, or no line would end
  ASSERT_TRUE(call.answer(kSaveQuestion, "n"));
  call.expectExit(kExitPlanned);
  // Each letter twice: the editor's echo and the line written back; a third is the pty's own.
  for (const char* key : {"q", "z", "j"}) {
    EXPECT_EQ(countOf(call.run.received(), key), 2u) << "echoes of " << key << "\n" << call.run.describe();
  }
  EXPECT_EQ(call.run.caller().rowText(7), "qzj") << call.run.describe();
  EXPECT_EQ(call.run.caller().rowText(9), kSaveQuestion + " no");
}

// Telnet option bytes that would read as N, n or Enter if they were taken as keys.
TEST(SessionE2eTest, TelnetNegotiationAtTheFirstQuestionIsNotTakenAsKeys) {
  Call call;
  ASSERT_TRUE(call.start());
  const std::string negotiation(
      "\xFF\xFD\x4E"                 // IAC DO option 78 ('N')
      "\xFF\xFB\x6E"                 // IAC WILL option 110 ('n')
      "\xFF\xFA\x18\x00n\r\xFF\xF0"  // IAC SB TERMINAL-TYPE IS "n\r" IAC SE
      "\xFF\xFE\x0D",                // IAC DONT option 13 (CR)
      17);
  ASSERT_TRUE(call.answer(kQuestion, negotiation));
  call.run.send("y");
  ASSERT_TRUE(call.bothShow(kInstruction));
  EXPECT_EQ(call.run.caller().rowText(3), kQuestion + " yes");
  call.run.send("\r");
  ASSERT_TRUE(call.endPauseWithAKey());
  call.expectExit(kExitPlanned);
  call.expectFilesUntouched();
}

}  // namespace
}  // namespace e2e
