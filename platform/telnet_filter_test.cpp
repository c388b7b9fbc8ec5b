/*
 * Checks that TelnetFilter removes telnet commands and normalises Enter and DEL without losing
 * data bytes. run() sends a list of chunks through one filter, so whatever state is pending at the
 * end of a chunk meets the start of the next. One test is a table of named streams. Two others
 * sweep a position through a stream, the first moving the read boundary and the second moving a
 * special sequence through plain data. The last two cover the length limit of a subnegotiation and
 * the reset of a half-read command.
 */
#include "platform/telnet_filter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace {

using namespace std::string_literals;

// Runs `chunks` through one filter, as consecutive reads would.
std::string run(TelnetFilter& filter, const std::vector<std::string>& chunks) {
  std::string out;
  // The chunk is a copy because the filter rewrites its buffer in place.
  for (std::string chunk : chunks) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(chunk.data());
    // The filter runs while the arguments are evaluated, so append sees the shortened data.
    // Passing a pointer and a count also keeps NUL bytes in the output.
    out.append(chunk.data(), filter.filter(bytes, chunk.size()));
  }
  return out;
}

struct FilterCase {
  const char* name;
  std::vector<std::string> chunks;
  std::string expected;
};

TEST(TelnetFilterTest, RemovesCommandsAndKeepsData) {
  // The s suffix keeps the 00 bytes. As a plain C string this would end after FF FA 1F.
  const std::string kNaws = "\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0"s;  // window 80 x 25
  // Literals are broken after an escape, as in "\xff" "b", because a hex escape swallows every hex
  // digit that follows it.
  const FilterCase cases[] = {
      {"plain bytes pass", {"hello\r"}, "hello\r"},
      {"8-bit bytes pass", {"\x80\xb0\xfe"}, "\x80\xb0\xfe"},
      {"IAC IAC is a data FFh", {"a\xff\xff" "b"}, "a\xff" "b"},
      {"WILL WONT DO DONT with option",
       {"\xff\xfb\x01" "a\xff\xfc\x03" "b\xff\xfd\x18" "c\xff\xfe\x22"}, "abc"},
      {"option code FFh is not data", {"\xff\xfd\xff" "x"}, "x"},
      {"subnegotiation", {"a" + kNaws + "b"}, "ab"},
      {"IAC IAC inside subnegotiation", {"\xff\xfa\x18\x00\xff\xff\x41\xff\xf0" "k"s}, "k"},
      {"2-byte commands", {"\xff\xf1" "a\xff\xf9" "b\xff\xf6" "c\xff\xef"}, "abc"},
      {"unterminated subnegotiation ended by a command",
       {"\xff\xfa\x18\x01\xff\xfb\x01" "z"}, "z"},
      {"split after IAC", {"a\xff", "\xfb\x01" "b"}, "ab"},
      {"split before option", {"a\xff\xfd", "\x01" "b"}, "ab"},
      {"split IAC IAC", {"\xff", "\xff"}, "\xff"},
      {"split inside subnegotiation", {"\xff\xfa\x1f\x00"s, "\x50\x00\x19\xff"s, "\xf0" "ok"}, "ok"},
      {"Enter as CR NUL is CR alone", {"a\r\0"s, "b\r", "\0"s "\0"s}, "a\rb\r\0"s},
      {"Enter as CR LF is CR alone, also split", {"a\r\n", "b\r", "\nc"}, "a\rb\rc"},
      {"a lone LF stays, as does LF after CR NUL", {"\n\n", "\r\0\n"s}, "\n\n\r\n"},
      {"CR CR LF is two Enters", {"\r\r\n"}, "\r\r"},
      {"telnet command between CR and LF", {"\r\xff\xf1", "\n"}, "\r"},
      {"DEL is Backspace", {"ab\x7f", "\x7f" "c"}, "ab\b\b" "c"},
      {"split of IAC IAC inside subnegotiation", {"\xff\xfa\x18\xff", "\xff\x41\xff\xf0" "k"}, "k"},
  };
  for (const FilterCase& c : cases) {
    // A new filter for each case, so that a pending CR or command cannot leak into the next one.
    TelnetFilter filter;
    EXPECT_EQ(run(filter, c.chunks), c.expected) << c.name;
  }
}

// Whatever the read boundaries, the same stream gives the same keys.
TEST(TelnetFilterTest, EverySplitPointGivesTheSameResult) {
  // 20 bytes: "ab", a 3-byte WILL, a 9-byte window size, "c", a doubled FFh, a 2-byte command and
  // "d". Only "abc", one FFh and "d" are data.
  const std::string stream =
      "ab\xff\xfb\x01\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0" "c\xff\xff\xff\xf1" "d"s;
  // The first and last cuts leave one chunk empty, so a read of no bytes is covered as well.
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    TelnetFilter filter;
    EXPECT_EQ(run(filter, {stream.substr(0, cut), stream.substr(cut)}), "abc\xff" "d")
        << "cut at " << cut;
  }
}

// Plain data is passed eight bytes at a time: wherever a command, an Enter or a DEL
// stands in a long run of it, among bytes one away from theirs, it is still seen.
TEST(TelnetFilterTest, ACommandOrEnterAnywhereInPlainDataIsSeen) {
  // 0C and 0E surround CR, 7E and 80 surround DEL, FE is next to IAC and 01 next to NUL. None of
  // these may be changed. The pattern is nine bytes long and occurs three times, so its bytes
  // shift against groups of eight.
  const std::string plain = "\x0c\x0e\x7e\x80\xfe\x01xyz\x0c\x0e\x7e\x80\xfe\x01xyz\x0c\x0e\x7e\x80\xfe\x01xyz"s;
  struct Mark {
    const char* name;
    std::string in;
    std::string out;
  };
  const Mark marks[] = {{"IAC WILL", "\xff\xfb\x01", ""},
                        {"IAC IAC", "\xff\xff", "\xff"},
                        {"CR LF", "\r\n", "\r"},
                        {"CR NUL", "\r\0"s, "\r"},
                        {"DEL", "\x7f", "\b"}};
  for (const Mark& mark : marks) {
    // 27 plain bytes give 28 positions, from before the first byte to after the last.
    for (std::size_t at = 0; at <= plain.size(); ++at) {
      TelnetFilter filter;
      const std::string in = plain.substr(0, at) + mark.in + plain.substr(at);
      EXPECT_EQ(run(filter, {in}), plain.substr(0, at) + mark.out + plain.substr(at)) << mark.name << " at " << at;
    }
  }
}

// Stray FFh FAh from a non-telnet line must not swallow the caller's keys forever.
TEST(TelnetFilterTest, OverlongSubnegotiationGivesUp) {
  TelnetFilter filter;
  std::string sub = "\xff\xfa";
  // Fills the subnegotiation exactly to the limit, with no IAC SE. Nothing may come out yet.
  sub.append(TelnetFilter::kMaxSubnegotiation, 'x');
  EXPECT_EQ(run(filter, {sub}), "");
  // "y" is the first byte past the limit. It is delivered itself, not only the bytes after it.
  EXPECT_EQ(run(filter, {"y", "keys"}), "ykeys");
}

TEST(TelnetFilterTest, ResetForgetsAPendingSequence) {
  TelnetFilter filter;
  // Leaves the filter waiting for an option code. Without the reset, "a" would be taken as that
  // code and only "b" would come out.
  EXPECT_EQ(run(filter, {"\xff\xfb"}), "");
  filter.reset();
  EXPECT_EQ(run(filter, {"ab"}), "ab");
}

}  // namespace
}  // namespace platform
