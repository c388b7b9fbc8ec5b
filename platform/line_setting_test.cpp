/*
 * Runs parseLineSetting over one table of setting texts, each paired with the kind and descriptor
 * it must yield. The grammar is exact: a change of case, a stray blank, a sign or a tenth digit
 * turns a text into kNone, and rows without an accepted descriptor number expect -1.
 */
#include "platform/line_setting.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

using Kind = LineSetting::Kind;

TEST(LineSettingTest, Grammar) {
  // The slash counts towards the limit, so this path has exactly kMaxLineSettingLength characters
  // and is still a device; one more 'd' makes it kNone.
  const std::string longestPath = "/" + std::string(kMaxLineSettingLength - 1, 'd');
  const std::string tooLongPath = longestPath + "d";
  struct Case {
    std::string text;
    Kind kind;
    int descriptor;
  };
  const Case cases[] = {
      {"", Kind::kStdio, -1},
      {"stdio", Kind::kStdio, -1},
      {"STDIO", Kind::kNone, -1},
      {"stdio ", Kind::kNone, -1},
      {"fd:0", Kind::kDescriptor, 0},
      {"fd:3", Kind::kDescriptor, 3},
      {"fd:007", Kind::kDescriptor, 7},
      {"fd:000000003", Kind::kDescriptor, 3},      // nine digits
      {"fd:999999999", Kind::kDescriptor, 999999999},
      {"fd:0000000003", Kind::kNone, -1},          // ten digits, even when small
      {"fd:2147483647", Kind::kNone, -1},
      {"fd:", Kind::kNone, -1},
      {"fd:-1", Kind::kNone, -1},
      {"fd:-0", Kind::kNone, -1},
      {"fd:+3", Kind::kNone, -1},
      {"fd: 3", Kind::kNone, -1},
      {"fd:3 ", Kind::kNone, -1},
      {"fd:3x", Kind::kNone, -1},
      {"fd:x1", Kind::kNone, -1},
      {"fd:0x10", Kind::kNone, -1},
      {"FD:3", Kind::kNone, -1},
      {"fd3", Kind::kNone, -1},
      {"/dev/ttyS0", Kind::kDevice, -1},
      {"/", Kind::kDevice, -1},
      {longestPath, Kind::kDevice, -1},
      {tooLongPath, Kind::kNone, -1},
      {"ttyS0", Kind::kNone, -1},
      {" /dev/ttyS0", Kind::kNone, -1},
      {"tcp:localhost:23", Kind::kNone, -1},
  };
  for (const Case& c : cases) {
    const LineSetting got = parseLineSetting(c.text);
    // EXPECT lets the remaining rows run after a failure, and the quotes make a leading or
    // trailing blank visible.
    EXPECT_EQ(got.kind, c.kind) << '"' << c.text << '"';
    EXPECT_EQ(got.descriptor, c.descriptor) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace platform
