#pragma once
// Strips telnet commands from the bytes a caller's line delivers, so that option
// negotiation from a telnet-passing BBS never reaches the door as keys. It also
// evens out what today's clients send: Enter as CR NUL or CR LF is one CR, and
// DEL (their Backspace) is BS.
// Pure state machine: the state carries over between reads, so a sequence split
// across two reads is still removed.
#include <cstddef>
#include <cstdint>

namespace platform {

class TelnetFilter {
 public:
  // A subnegotiation longer than this is taken as stray data, not telnet, and the
  // filter goes back to passing bytes; real ones (NAWS, TTYPE, NEW-ENVIRON) are far shorter.
  static constexpr std::size_t kMaxSubnegotiation = 1024;  // bytes between SB and IAC SE

  // Feeds one byte; true when it yields the data byte `out`.
  bool feed(std::uint8_t byte, std::uint8_t& out);
  // Filters `count` bytes of `buffer` in place; returns how many data bytes remain at its front.
  std::size_t filter(std::uint8_t* buffer, std::size_t count);
  void reset() { *this = TelnetFilter{}; }

 private:
  enum class State : std::uint8_t { kData, kCommand, kOption, kSub, kSubCommand };
  State state_ = State::kData;
  std::size_t subLength_ = 0;
  bool afterCr_ = false;  // the last data byte was CR
};

}  // namespace platform
