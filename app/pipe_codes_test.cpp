/*
 * The tests here pin down how pipe-coded text is split into colour changes and plain text, and how
 * the door and local writers pass it on. A sink that logs each call as a string lets a parse be
 * compared whole, order included, with a table row. The writer tests put a door on the kit rig
 * with that logging sink on the caller's side and a real local sink over the console, so text that
 * lands on the wrong side shows up.
 */
#include "app/pipe_codes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/door.h"
#include "app/local_sink.h"
#include "doorkit/kit.h"
#include "doorkit/testing/kit_rig.h"
#include "platform/console.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/fake_process.h"
#include "platform/testing/recording_fossil.h"

namespace walltag {
namespace {

// Every sink call as one event: "t:<text>", "f:<n>", "b:<n>", "end".
class RecordingSink final : public ColourSink {
 public:
  void writeText(std::string_view text) override { events.push_back("t:" + std::string(text)); }
  void setForeground(std::uint8_t colour) override { events.push_back("f:" + std::to_string(colour)); }
  void setBackground(std::uint8_t colour) override { events.push_back("b:" + std::to_string(colour)); }
  void endLine() override { events.push_back("end"); }
  std::vector<std::string> events;
};

struct InterpretCase {
  const char* name;
  std::string_view text;
  std::vector<std::string> events;
};

// ctest shows the case's name, not the struct's bytes.
void PrintTo(const InterpretCase& c, std::ostream* os) { *os << c.name; }

class InterpretTest : public ::testing::TestWithParam<InterpretCase> {};

TEST_P(InterpretTest, DrivesTheSink) {
  RecordingSink sink;
  interpret(GetParam().text, sink);
  EXPECT_EQ(sink.events, GetParam().events);
}

// A bar takes the next two characters with it: 00 to 15 set the foreground, 16 to 23 the
// background less 16, so "|23" gives background 7. Any other pair comes out as one three-character
// text, and scanning goes on behind it. That is why "||07" yields "||0" and then "7", and no
// colour. With fewer than two characters left, the bar is ordinary text.
const InterpretCase kInterpretCases[] = {
    {"Empty", "", {}},
    {"PlainOneAtATime", "ab", {"t:a", "t:b"}},
    {"ForegroundBetweenCharacters", "|14no|15>", {"f:14", "t:n", "t:o", "f:15", "t:>"}},
    {"BackgroundIsNumberMinus16", "|23|04 ", {"b:7", "f:4", "t: "}},
    {"LowestCodes", "|00|16", {"f:0", "b:0"}},
    {"LoneBarAtEnd", "a|", {"t:a", "t:|"}},
    {"BarWithOneCharacterLeft", "x|1", {"t:x", "t:|", "t:1"}},
    {"NumberAbove23IsThreeCharacters", "|24x", {"t:|24", "t:x"}},
    {"LettersAreText", "|ab", {"t:|ab"}},
    {"BlankAfterBar", "| 7", {"t:| 7"}},
    {"OneDigitCodeIsNotACode", "|7a", {"t:|7a"}},
    {"SignedNumberIsText", "|-1", {"t:|-1"}},
    {"SecondBarConsumed", "||07", {"t:||0", "t:7"}},
    {"CodeEndingTheText", "ab|15", {"t:a", "t:b", "f:15"}},
    {"DigitsAfterCodeAreText", "|1234", {"f:12", "t:3", "t:4"}},
    {"ScanResumesAfterRejectedCode", "|99|07x", {"t:|99", "f:7", "t:x"}},
};

// The case name becomes part of the test name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, InterpretTest, ::testing::ValuesIn(kInterpretCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Turns the exit thrown by the fake process into a value. The -1 for an action that returns
// differs from the 101 and 255 expected below.
template <typename Action>
int exitCodeOf(Action action) {
  try {
    action();
  } catch (const platform::testing::ExitCalled& exit) {
    return exit.code;
  }
  return -1;  // did not end the run
}

class WritersTest : public ::testing::Test, protected doorkit::testing::KitRig {
 protected:
  // Columns count from 1. On a blank row find_last_not_of() gives npos, and adding 1 wraps it to
  // 0, so the result is an empty string.
  std::string row(int y) const {
    std::string text;
    for (int x = 1; x <= platform::Console::kColumns; ++x)
      text += static_cast<char>(console.charAt(x, y));
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  // Members are built in the order declared, so both sinks must stand before the door that is
  // given them.
  RecordingSink doorSink;
  LocalSink localSink{console};
  Door door{kit, console, doorSink, localSink};
};

TEST_F(WritersTest, DoorWritersEndTheLineOnlyWhenAsked) {
  pipeWrite(door, "|12a");
  pipeWriteLine(door, "");
  pipeWriteLine(door, "b");
  EXPECT_EQ(doorSink.events, (std::vector<std::string>{"f:12", "t:a", "end", "t:b", "end"}));
  EXPECT_EQ(row(1), "");  // nothing reaches the local console directly
}

TEST_F(WritersTest, LocalLineKeepsItsColourForTheNextLine) {
  // Foreground 14 is the low nibble E and code 17 is background 1, the high nibble, hence 0x1E.
  // The empty line and the "c" carry no codes, so they show whether the colour outlives a line.
  localPipeWriteLine(door, "|14|17ab");
  localPipeWriteLine(door, "");
  localPipeWriteLine(door, "c");
  EXPECT_EQ(row(1), "ab");
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(row(3), "c");
  EXPECT_EQ(console.attributeAt(1, 1), 0x1E);
  EXPECT_EQ(console.attributeAt(1, 3), 0x1E);
  EXPECT_EQ(console.attribute(), 0x1E);
  EXPECT_EQ(console.whereY(), 4);
  EXPECT_TRUE(doorSink.events.empty());
}

TEST_F(WritersTest, LocalSinkForegroundEndsBlinkBackgroundKeepsIt) {
  // 0x9F is blink (0x80), background 1 and foreground 15. Background 3 gives 0xBF with blink kept;
  // foreground 2 then gives 0x32 with blink gone and the background kept.
  console.setAttribute(0x9F);
  localSink.setBackground(3);
  EXPECT_EQ(console.attribute(), 0xBF);
  localSink.setForeground(2);
  EXPECT_EQ(console.attribute(), 0x32);
}

TEST_F(WritersTest, FatalFileErrorReportsOnOneRedLineAndExitsWithTheNumber) {
  // The path holds "|12" on purpose: read as a colour code, it would vanish from the row.
  const doorfile::FileError error{doorfile::kDosWriteFault, 28, doorfile::FileOp::kWrite, "/d|12/W"};
  EXPECT_EQ(exitCodeOf([&] { fatalFileError(door, error); }), 101);
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(2), error.describe().substr(0, 80));
  EXPECT_NE(row(2).find("/d|12/W"), std::string::npos);  // the path is not read as codes
  EXPECT_EQ(console.attributeAt(1, 2), 0x0C);
}

TEST_F(WritersTest, FatalFileErrorWithoutANumberIsNoSuccess) {
  // Error number 0 used as the exit code would look like success to whatever started the door, so
  // 255 is expected instead.
  const doorfile::FileError error{doorfile::kDosOk, 0, doorfile::FileOp::kWrite, "/x"};
  EXPECT_EQ(exitCodeOf([&] { fatalFileError(door, error); }), 255);
}

}  // namespace
}  // namespace walltag
