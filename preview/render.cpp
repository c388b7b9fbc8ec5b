#include "preview/render.h"

#include <cstddef>

#include "bbsfile/ansi_dialect.h"
#include "preview/colour_code.h"
#include "preview/sgr_sequence.h"

namespace preview {

namespace {
constexpr char kEndOfFile = '\x1A';
}  // namespace

Screen renderDisplayFile(std::string_view bytes, std::string_view bbsType) {
  Screen screen;
  // An AN host reads ANSI sequences and shows pipe codes as text.
  const bool ansiHost = bbsType == bbsfile::kAnsiBbsType;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const char c = bytes[at];
    if (c == kEndOfFile) break;
    if (ansiHost) {
      if (auto sequence = applyControlSequence(bytes.substr(at), screen.attribute())) {
        screen.setAttribute(sequence->attribute);
        at += sequence->length;
        continue;
      }
    } else if (at + kCodeLength <= bytes.size()) {
      // A code needs its two characters after the introducer; otherwise it is text.
      if (auto next = applyColourCode(bbsType, bytes.substr(at, kCodeLength), screen.attribute())) {
        screen.setAttribute(*next);
        at += kCodeLength;
        continue;
      }
    }
    switch (c) {
      case '\r': screen.carriageReturn(); break;
      case '\n': screen.lineFeed(); break;
      case '\t': screen.tab(); break;
      default: screen.write(static_cast<std::uint8_t>(c)); break;
    }
    ++at;
  }
  return screen;
}

}  // namespace preview
