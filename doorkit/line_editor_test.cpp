/*
 * Feeds scripted keys to editLine() and checks the line it returns against the bytes the caller is
 * sent. The two can differ: a mask changes only the echo, erasing adds bytes, and pre-typed text
 * is returned without being sent. A table covers editing keys and length limits on an open
 * session; the tests after it cover scan codes, a lost line, a closed session and the set search
 * used to filter keys.
 */
#include "doorkit/line_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "doorkit/testing/session_rig.h"

namespace doorkit {
namespace {

using testing::ScriptedKeyboard;

// What eraseCharacters() sends for n characters: n BS, n blanks, n BS.
std::string erased(std::size_t n) { return std::string(n, '\b') + std::string(n, ' ') + std::string(n, '\b'); }
// Ctrl-Y erases one character per call, so its expected echo repeats erased(1): for "one two" four
// times, three letters and the blank. Ctrl-X erases in one call and expects a single erased(12).
std::string repeated(std::string_view text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

class LineEditorTest : public testing::SessionRig {
 protected:
  void SetUp() override {
    open();
    countHooks();
  }
};

TEST_F(LineEditorTest, EditsTheLine) {
  struct Case {
    const char* name;
    std::int16_t maxLength;
    std::string keys;
    std::string line;
    std::string echo;  // what the caller receives
    bool upperCase = false;
    std::string preTyped = "";
    char mask = 0;
    const char* allowed = nullptr;  // nullptr: the default printable set
  };
  const std::string fifty(50, 'a');
  const Case cases[] = {
      {"typed and ended", 50, "hello there\r", "hello there", "hello there"},
      {"CR on an empty line", 50, "\r", "", ""},
      {"full line ignores letters and TAB; BS then lets typing go on", 50, fifty + "bc\t\bd\r",
       std::string(49, 'a') + "d", fifty + erased(1) + "d"},
      {"TAB near the end fills up to the maximum", 50, std::string(47, 'x') + "\t\r",
       std::string(47, 'x') + "   ", std::string(47, 'x') + "   "},
      {"TAB appends five blanks", 50, "0123456789\t!\r", "0123456789     !", "0123456789     !"},
      {"TAB on a line one short of full", 50, std::string(49, 'x') + "\t\t\r",
       std::string(49, 'x') + " ", std::string(49, 'x') + " "},
      {"Ctrl-Y erases the word and its blank", 50, "one two\x19\r", "one", "one two" + repeated(erased(1), 4)},
      {"Ctrl-Y after a blank erases only the blank", 50, "one \x19\r", "one", "one " + erased(1)},
      {"Ctrl-Y without a blank erases all", 50, "word\x19\r", "", "word" + repeated(erased(1), 4)},
      {"Ctrl-Y on an empty line", 50, "\x19\r", "", ""},
      {"Ctrl-X erases the line at once", 50, "abcdefghijkl\x18ok\r", "ok", "abcdefghijkl" + erased(12) + "ok"},
      {"Ctrl-X on an empty line", 50, "\x18\r", "", ""},
      {"BS on an empty line", 50, "\b\bx\r", "x", "x"},
      {"keys outside the set are ignored", 50, "a\x01\x1B\x7F\xB0\x07" "b\r", "ab", "ab"},
      {"mask character echoes for each typed key, TAB stays blank", 50, "ab\tc\r", "ab     c", "**     *",
       false, "", '*'},
      {"upper case", 50, "aZ1\r", "AZ1", "AZ1", true},
      {"no small letters allowed", 50, "aAb B\r", "A B", "A B", false, "", 0, "ABC "},
      {"upper case makes small letters allowed", 50, "ab\r", "AB", "AB", true, "", 0, "ABC"},
      {"pre-typed text is not echoed; BS erases its last", 50, "\b!\r", "012345678!", erased(1) + "!", false,
       "0123456789"},
      {"pre-typed beyond the maximum stays full until shorter", 5, "x\t\b\b\b\bxy\r", "abcdx",
       repeated(erased(1), 4) + "x", false, "abcdefgh"},
      {"Ctrl-X on pre-typed text", 50, "\x18\r", "", erased(4), false, "abcd"},
      {"maximum length 0 takes only the line end", 0, "ab\t\b\x18\r", "", ""},
      {"negative maximum length", -3, "ab\r", "", ""},
      {"the line holds 80 at most", 100, std::string(85, 'z') + "\r", std::string(80, 'z'), std::string(80, 'z')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kitStartup(kit);  // back to the default set and flags
    // Has to follow kitStartup(), which sets the options anew; with the release off, readKey()
    // does not wait between passes.
    session.options.idleRelease = false;
    open();
    countHooks();
    keyboard.steps.clear();
    session.options.preTypedText = c.preTyped;
    session.options.maskCharacter = c.mask;
    if (c.allowed != nullptr) session.options.allowedCharacters = std::string_view(c.allowed);
    keyboard.type(c.keys);
    // With "abcdefgh" pre-typed and a maximum of 5, the line starts over-full at 8, so x and TAB
    // are refused. Four BS leave "abcd", x brings it to 5 and y is refused, giving "abcdx".
    EXPECT_EQ(editLine(kit, c.maxLength, c.upperCase).str(), c.line);
    EXPECT_EQ(fossil.sent, c.echo);
    // The call consumes the text, so that a later edit does not begin with it again.
    EXPECT_TRUE(session.options.preTypedText.empty());
    EXPECT_TRUE(keyboard.steps.empty());  // CR was the last key and was taken
  }
}

// The scan code is handed on as a plain character, so an arrow key is accepted, stored and echoed
// like the letter of the same value.
TEST_F(LineEditorTest, ExtendedKeyArrivesAsItsScanCode) {
  constexpr int kUp = 0x48;    // reads as "H"
  constexpr int kHome = 0x47;  // reads as "G"
  keyboard.type("a");
  keyboard.steps.push_back({0, ScriptedKeyboard::kExtended + kUp});
  keyboard.steps.push_back({0, ScriptedKeyboard::kExtended + kHome});
  keyboard.type("\r");
  EXPECT_EQ(editLine(kit, 50, false).str(), "aHG");
  EXPECT_EQ(fossil.sent, "aHG");
}

// Clears only the flag and returns, so readKey() can still hand back the key of that pass.
void dropOnline(Kit& kit) { kit.session.driver.online = false; }

TEST_F(LineEditorTest, ReturnsWhenTheCallerGoesOffline) {
  // A replacement carrier handler that returns: the editor stops after the key
  // of that pass, applying it only when it is accepted.
  session.hooks.carrierLost = dropOnline;
  fossil.carrier = false;
  keyboard.type("ab");
  // The flag drops during the first readKey(), yet "a" is applied before the editor checks it; "b"
  // stays unread.
  EXPECT_EQ(editLine(kit, 50, false).str(), "a");
  EXPECT_EQ(fossil.sent, "a");

  keyboard.steps.clear();
  fossil.sent.clear();
  // The hook cleared the flag in the first half; the carrier is still down, so the hook can end
  // this edit too.
  session.driver.online = true;
  session.options.preTypedText = std::string_view("kept");
  keyboard.idle(3, 0);
  keyboard.type("\x01");  // ends readKey()'s wait, is not accepted
  EXPECT_EQ(editLine(kit, 50, false).str(), "kept");
  EXPECT_EQ(fossil.sent, "");
}

// Without open() the driver is not online, so a single pass ends the edit.
TEST(LineEditorClosedTest, ClosedSessionReturnsPreTypedTextAndWritesNothing) {
  testing::KitRig rig;
  auto& [clock, console, fossil, process, session, kit] = rig;
  kitStartup(kit);
  console.pushKey('x');
  session.options.preTypedText = std::string_view("ready");
  EXPECT_EQ(editLine(kit, 50, false).str(), "ready");
  EXPECT_TRUE(session.options.preTypedText.empty());
  // The first call consumed the text, so this one starts and ends empty.
  EXPECT_EQ(editLine(kit, 50, false).str(), "");
  EXPECT_TRUE(fossil.sent.empty());
  EXPECT_TRUE(console.keyPressed());  // readKey() returned at once without taking it
}

TEST(CharInSetTest, FindsAnywhereInTheText) {
  EXPECT_TRUE(charInSet('a', "cba"));
  // The explicit length keeps the NUL in the view; a view made from the bare literal stops before
  // it, as the next check shows.
  EXPECT_TRUE(charInSet('\0', std::string_view("x\0", 2)));
  EXPECT_FALSE(charInSet('\0', "x"));
  EXPECT_FALSE(charInSet('a', ""));
}

}  // namespace
}  // namespace doorkit
