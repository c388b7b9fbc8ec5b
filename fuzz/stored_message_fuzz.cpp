// A stored message of any bytes, as any board in the network may send: the reader
// stays inside the bytes (ASan sees every read), refuses what it must, and a post it
// takes becomes a record with no control byte, no line over the width and no origin
// over 35. A message the reader takes is written back the same.
#include <cstddef>
#include <cstdint>
#include <span>

#include "app/post_intake.h"
#include "fuzz/fuzz_check.h"
#include "ftn/stored_message.h"
#include "ftn/wall_post.h"

namespace {

bool clean(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact copy, so a read one past the end is a heap overflow the sanitizer reports.
  const std::vector<std::uint8_t> bytes(data, data + size);
  const ftn::Decoded decoded = ftn::decodeStoredMessage(bytes);
  using ftn::DecodeProblem;
  if (size > ftn::kMaxMessageSize) FUZZ_CHECK(decoded.problem == DecodeProblem::kTooLarge);
  if (size < ftn::kHeaderSize) FUZZ_CHECK(decoded.problem == DecodeProblem::kBrokenHeader);
  if (decoded.problem == DecodeProblem::kNone) {
    const ftn::StoredMessage& m = decoded.message;
    FUZZ_CHECK(m.from.size() < 36 && m.to.size() < 36 && m.subject.size() < 72 && m.date.size() < 20);
    FUZZ_CHECK(m.text.find('\0') == std::string::npos);
    // Written back, it reads the same, and its bytes are the input's up to the text's NUL.
    const std::vector<std::uint8_t> again = ftn::encodeStoredMessage(m);
    FUZZ_CHECK(ftn::decodeStoredMessage(again).message == m);
    FUZZ_CHECK(std::equal(again.begin() + ftn::kHeaderSize, again.end(), bytes.begin() + ftn::kHeaderSize));
    (void)ftn::parsePostText(m.text);
  }

  constexpr std::int32_t kWidth = 50;
  const walltag::Intake intake = walltag::judgeMessage(decoded, {kWidth, 1798293909, walltag::kMaxAheadSeconds});
  if (intake.verdict == walltag::Verdict::kPost) {
    FUZZ_CHECK(decoded.problem == DecodeProblem::kNone);
    const walltag::MessageRecord& r = intake.record;
    for (const std::string_view field : {r.lineA.view(), r.lineB.view(), r.lineC.view(), r.name.view(),
                                         intake.tag.origin.view(), intake.tag.msgid.view()})
      FUZZ_CHECK(clean(field));
    FUZZ_CHECK(r.lineA.size() <= kWidth && r.lineB.size() <= kWidth && r.lineC.size() <= kWidth);
    FUZZ_CHECK(r.name.size() == 25 && intake.tag.origin.size() <= 35 && !r.lineA.empty());
    FUZZ_CHECK(intake.tag.utc - 1798293909 <= walltag::kMaxAheadSeconds);
  }
  return 0;
}
