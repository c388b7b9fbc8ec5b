#include "platform/telnet_filter.h"

#include <array>
#include <cstring>

namespace platform {

namespace {
// Telnet command bytes (RFC 854, 855).
constexpr std::uint8_t kIac = 0xFF;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kBs = 0x08;
constexpr std::uint8_t kDel = 0x7F;
constexpr std::uint8_t kSb = 0xFA;
constexpr std::uint8_t kSe = 0xF0;
constexpr std::uint8_t kWill = 0xFB;
constexpr std::uint8_t kDont = 0xFE;  // WILL, WONT, DO, DONT are FBh to FEh

// Bytes that feed() passes unchanged in data after anything but CR.
constexpr auto kPlain = [] {
  std::array<bool, 256> plain{};
  plain.fill(true);
  plain[kIac] = plain[kCr] = plain[kDel] = false;
  return plain;
}();

// Whether any of eight bytes is one kPlain refuses (IAC, CR or DEL): the has-a-zero-byte
// test on the word against each, so a flood's plain bytes are passed eight at a time.
constexpr std::uint64_t kEachByte = 0x0101010101010101;
constexpr std::uint64_t kEachHighBit = 0x8080808080808080;
constexpr bool hasZeroByte(std::uint64_t v) { return ((v - kEachByte) & ~v & kEachHighBit) != 0; }
constexpr bool anyUnplain(std::uint64_t eight) {
  return hasZeroByte(eight ^ (kEachByte * kIac)) || hasZeroByte(eight ^ (kEachByte * kCr)) ||
         hasZeroByte(eight ^ (kEachByte * kDel));
}
}  // namespace

bool TelnetFilter::feed(std::uint8_t byte, std::uint8_t& out) {
  switch (state_) {
    case State::kData: {
      if (byte == kIac) {  // a command between CR and its LF leaves the pair whole
        state_ = State::kCommand;
        return false;
      }
      const bool afterCr = afterCr_;
      afterCr_ = byte == kCr;
      // Clients send Enter as CR NUL or CR LF; the second byte is not a key.
      if (afterCr && (byte == kNul || byte == kLf)) return false;
      // xterm-style clients send DEL for Backspace.
      out = byte == kDel ? kBs : byte;
      return true;
    }
    case State::kCommand:
      if (byte == kIac) {  // escaped FFh
        state_ = State::kData;
        afterCr_ = false;
        out = byte;
        return true;
      }
      if (byte == kSb) {
        state_ = State::kSub;
        subLength_ = 0;
      } else if (byte >= kWill && byte <= kDont) {
        state_ = State::kOption;
      } else {
        state_ = State::kData;  // a 2-byte command: NOP, GA, AYT, ... all dropped
      }
      return false;
    case State::kOption:
      state_ = State::kData;  // the option code itself
      return false;
    case State::kSub:
      if (byte == kIac) {
        state_ = State::kSubCommand;
      } else if (++subLength_ > kMaxSubnegotiation) {
        state_ = State::kData;  // not telnet after all: pass bytes again from here
        out = byte;
        return true;
      }
      return false;
    case State::kSubCommand:
      if (byte == kSe) {
        state_ = State::kData;
      } else if (byte == kIac) {  // an escaped FFh inside the parameters
        state_ = ++subLength_ > kMaxSubnegotiation ? State::kData : State::kSub;
      } else {
        // Unterminated subnegotiation: the IAC starts a new command.
        state_ = State::kCommand;
        return feed(byte, out);
      }
      return false;
  }
  return false;
}

std::size_t TelnetFilter::filter(std::uint8_t* buffer, std::size_t count) {
  std::size_t i = 0;
  // Plain data at the front of a read, all of it under a flood of keys, stays where it is.
  if (state_ == State::kData && !afterCr_) {
    for (std::uint64_t eight; i + sizeof eight <= count; i += sizeof eight) {
      std::memcpy(&eight, buffer + i, sizeof eight);
      if (anyUnplain(eight)) break;
    }
    while (i < count && kPlain[buffer[i]]) ++i;
  }
  std::size_t kept = i;
  for (; i < count; ++i) {
    const std::uint8_t byte = buffer[i];
    // Plain data, nearly all of any input, passes as feed() would pass it, without the call.
    if (state_ == State::kData && !afterCr_ && kPlain[byte]) {
      buffer[kept++] = byte;
      continue;
    }
    std::uint8_t out = 0;
    if (feed(byte, out)) buffer[kept++] = out;
  }
  return kept;
}

}  // namespace platform
