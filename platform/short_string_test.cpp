/*
 * Checks the cut at capacity, removal from the end and the storage of arbitrary bytes.
 */
#include "platform/short_string.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(ShortStringTest, EveryWayInCutsAtTheCapacity) {
  ShortString<5> s = "abcdefgh";
  EXPECT_EQ(s, "abcde");
  s = "xy";
  s.append("12345");
  EXPECT_EQ(s, "xy123");
  s.push_back('!');
  EXPECT_EQ(s, "xy123");
  s = std::string(300, 'q');
  EXPECT_EQ(s.size(), 5u);
  const ShortString<3> narrower = s;
  EXPECT_EQ(narrower, "qqq");
  Str255 full(std::string(255, 'a'));
  // 255 is the most the length byte can hold; four more without the cut would wrap it to 3.
  full += "more";
  EXPECT_EQ(full.size(), 255u);
}

TEST(ShortStringTest, PopBackStopsAtEmpty) {
  ShortString<8> s = "abc";
  s.pop_back(2);
  EXPECT_EQ(s, "a");
  s.pop_back(10);
  EXPECT_TRUE(s.empty());
}

TEST(ShortStringTest, HoldsAnyByteIncludingNul) {
  const char bytes[] = {'a', '\0', static_cast<char>(0xFF)};
  // The view carries its length, where a plain char pointer would stop at the NUL.
  const ShortString<10> s(std::string_view(bytes, 3));
  EXPECT_EQ(s.size(), 3u);
  EXPECT_EQ(static_cast<unsigned char>(s[2]), 0xFF);
}

}  // namespace
}  // namespace platform
