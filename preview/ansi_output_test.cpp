/*
 * Renders small display files from memory and compares the ANSI text exactly. ansiOf joins the
 * steps renderDisplayFile, shownRows and toAnsi, so a failure here can come from any of the three.
 */
#include "preview/ansi_output.h"

#include <gtest/gtest.h>

#include <string>

#include "preview/render.h"

namespace preview {
namespace {

std::string ansiOf(const std::string& bytes, const char* type = "TG", bool wholeFile = false) {
  const Screen screen = renderDisplayFile(bytes, type);
  return toAnsi(screen, shownRows(screen, wholeFile));
}

TEST(AnsiOutputTest, OneSgrPerChangeUtf8AndResets) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string ansi;
  };
  // In the trailing-blanks case, |20 is background 20 - 16 = 4, red. Its two blanks stay because
  // they are visible, while those after "a" on black go.
  const Case cases[] = {
      {"a change only where the attribute changes; bright as 90..97", "|14ab|14c|09d",
       "\x1B[0;93;40mabc\x1B[0;94;40md\x1B[0m\r\n"},
      {"blink and background in the same SGR", "`C1x",
       "\x1B[0;5;34;41mx\x1B[0m\r\n"},
      {"CP437 as UTF-8, control glyphs too", "\xDB\xB0\x01\x84",
       "\x1B[0;37;40m\xE2\x96\x88\xE2\x96\x91\xE2\x98\xBA\xC3\xA4\x1B[0m\r\n"},
      {"a reset before each line end, so no background scrolls in", "|17a\r\nb",
       "\x1B[0;37;44ma\x1B[0m\r\n\x1B[0;37;44mb\x1B[0m\r\n"},
      {"trailing blanks on black and trailing empty rows are left out", "a   \r\n\r\n|20  \r\n\r\n\r\n",
       "\x1B[0;37;40ma\x1B[0m\r\n\r\n\x1B[0;37;41m  \x1B[0m\r\n"},
      {"an empty file gives only the reset", "", "\x1B[0m\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ansiOf(c.bytes), c.ansi);
  }
}

TEST(AnsiOutputTest, ShowsTheWindowOrTheWholeFile) {
  std::string bytes;
  // The line end after "30" puts the cursor on row 31, so the 25-row window holds rows 7 to 31.
  // Row 31 is empty and is trimmed.
  for (int line = 1; line <= 30; ++line) bytes += std::to_string(line) + "\r\n";
  const std::string window = ansiOf(bytes);
  // rfind from position 0 with result 0 means that the text starts with this row.
  EXPECT_EQ(window.rfind("\x1B[0;37;40m7\x1B[0m\r\n", 0), 0u) << window;
  EXPECT_NE(window.find("30\x1B[0m\r\n"), std::string::npos);
  const std::string whole = ansiOf(bytes, "TG", true);
  EXPECT_EQ(whole.rfind("\x1B[0;37;40m1\x1B[0m\r\n", 0), 0u) << whole;
}

}  // namespace
}  // namespace preview
