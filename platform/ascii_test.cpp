#include "platform/ascii.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Every byte: only the 26 letters change, so a fold by bit 5 (which would also pair
// "@" with "`" and "[" with "{") or by the C locale (CP437 letters) is caught.
TEST(Ascii, OnlyTheTwentySixLettersChangeCase) {
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const bool small = byte >= 'a' && byte <= 'z';
    const bool capital = byte >= 'A' && byte <= 'Z';
    EXPECT_EQ(asciiUpper(c), small ? static_cast<char>(byte - 32) : c) << byte;
    EXPECT_EQ(asciiLower(c), capital ? static_cast<char>(byte + 32) : c) << byte;
  }
}

TEST(Ascii, EqualsIgnoringCase) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  const Case cases[] = {
      {"", "", true},
      {"door32.sys", "DOOR32.SYS", true},
      {"WwIv", "wWiV", true},
      {"GR", "GRX", false},
      {"GRX", "GR", false},
      {"@", "`", false},
      {"[", "{", false},
      {"\x82", "\x90", false},  // CP437 small and capital e acute stay apart
      {std::string_view("a\0b", 3), std::string_view("A\0B", 3), true},
  };
  for (const Case& c : cases) EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace platform
