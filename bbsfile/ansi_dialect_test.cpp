#include "bbsfile/ansi_dialect.h"

#include <gtest/gtest.h>

#include <string>

namespace bbsfile {
namespace {

// Each sequence resets, then names the foreground (bright as bold) and the background,
// so the colour is exact whatever the terminal had before.
TEST(AnsiDialect, PipeCodesBecomeSelfContainedSgr) {
  struct Case {
    std::string text;
    std::string ansi;
  };
  const Case cases[] = {
      {"", ""},
      {"plain \xDB\xB0\xFF text", "plain \xDB\xB0\xFF text"},  // CP437 stays as it is
      {"|14x", "\x1B[0;1;33;40mx"},                          // bright: bold and the dim colour
      {"|12a|04b", "\x1B[0;1;31;40ma\x1B[0;31;40mb"},        // bright to dim: the reset drops bold
      {"|20a|07b", "\x1B[0;37;41ma\x1B[0;37;41mb"},          // a background survives the reset
      {"|17|15a|16b", "\x1B[0;1;37;44ma\x1B[0;1;37;40mb"},   // back to back: one sequence
      {"|23|00x", "\x1B[0;30;47mx"},
      {"|19|09x|01y", "\x1B[0;1;34;46mx\x1B[0;34;46my"},
      {"x|07", "x\x1B[0;37;40m"},                            // a last code is still sent
      {"|21\r\n|13y", "\x1B[0;37;45m\r\n\x1B[0;1;35;45my"},  // sent before the line end it colours
      {"|24|1|07x", "|24|1\x1B[0;37;40mx"},                  // no code: text, looked at afresh
      {"||07", "|\x1B[0;37;40m"},
      {"|2", "|2"},
      {"|B3x`1Fy|3A", "|B3x`1Fy|3A"},                        // other dialects' codes are text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(pipeCodesToAnsi(c.text), c.ansi);
  }
}

}  // namespace
}  // namespace bbsfile
