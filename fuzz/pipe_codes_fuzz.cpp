// Pipe-coded text of any bytes: what the sink is given, codes written back as
// "|nn", is the text again, and every colour is within its range.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/colour_sink.h"
#include "app/pipe_codes.h"
#include "fuzz/fuzz_check.h"

namespace {

class CheckingSink final : public walltag::ColourSink {
 public:
  void writeText(std::string_view text) override {
    // One plain character, or a "|" and two characters that are no code.
    FUZZ_CHECK(text.size() == 1 || (text.size() == 3 && text[0] == '|'));
    if (text.size() == 3) FUZZ_CHECK(!isCode(text));
    rebuilt += text;
  }
  void setForeground(std::uint8_t colour) override {
    FUZZ_CHECK(colour <= 15);
    appendCode(colour);
  }
  void setBackground(std::uint8_t colour) override {
    FUZZ_CHECK(colour <= 7);
    appendCode(colour + 16);
  }
  void endLine() override { FUZZ_CHECK(false); }  // the interpreter never ends a line

  std::string rebuilt;

 private:
  static bool isCode(std::string_view three) {
    if (three[1] < '0' || three[1] > '9' || three[2] < '0' || three[2] > '9') return false;
    return (three[1] - '0') * 10 + (three[2] - '0') <= 23;
  }
  void appendCode(int number) {
    rebuilt += '|';
    rebuilt += static_cast<char>('0' + number / 10);
    rebuilt += static_cast<char>('0' + number % 10);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckingSink sink;
  walltag::interpret(text, sink);
  FUZZ_CHECK(sink.rebuilt == text);
  return 0;
}
