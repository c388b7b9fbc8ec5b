// Caller bytes of any kind through the telnet filter: it never grows the
// input, a split read gives the same keys, and escaped data comes back whole.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/telnet_filter.h"

namespace {

constexpr std::uint8_t kIac = 0xFF;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kBs = 0x08;
constexpr std::uint8_t kDel = 0x7F;

using Bytes = std::vector<std::uint8_t>;

Bytes filtered(const Bytes& input, std::size_t split) {
  platform::TelnetFilter filter;
  Bytes buffer = input;
  const std::size_t first = filter.filter(buffer.data(), split);
  FUZZ_CHECK(first <= split);
  const std::size_t second = filter.filter(buffer.data() + split, buffer.size() - split);
  FUZZ_CHECK(second <= buffer.size() - split);
  Bytes out(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(first));
  out.insert(out.end(), buffer.begin() + static_cast<std::ptrdiff_t>(split),
             buffer.begin() + static_cast<std::ptrdiff_t>(split + second));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes input(data, data + size);

  // Any bytes, read whole and read in two parts at each end and in the middle.
  const Bytes whole = filtered(input, 0);
  FUZZ_CHECK(whole.size() <= input.size());
  FUZZ_CHECK(filtered(input, size) == whole);
  FUZZ_CHECK(filtered(input, size / 2) == whole);

  // The same bytes taken as data a client sent: every FFh doubled. What comes
  // back is the data, less the NUL or LF a client sends after CR, with DEL as BS.
  Bytes escaped;
  Bytes expected;
  for (std::size_t i = 0; i < size; ++i) {
    escaped.push_back(data[i]);
    if (data[i] == kIac) escaped.push_back(kIac);
    const bool afterCr = i > 0 && data[i - 1] == kCr;
    if (afterCr && (data[i] == kNul || data[i] == kLf)) continue;
    expected.push_back(data[i] == kDel ? kBs : data[i]);
  }
  FUZZ_CHECK(filtered(escaped, 0) == expected);
  FUZZ_CHECK(filtered(escaped, escaped.size() / 2) == expected);
  return 0;
}
