#include "app/template_expansion.h"

#include <gtest/gtest.h>

#include <string>

namespace walltag {
namespace {

MessageRecord record(std::string b = "B", std::string c = "C") {
  MessageRecord r;
  r.lineA = std::string_view("AAA");
  r.lineB = std::string_view(b);
  r.lineC = std::string_view(c);
  r.name = std::string_view("Nora");
  r.date = std::string_view("01/02/03");
  r.time = std::string_view("04:05p");
  return r;
}

TEST(TemplateExpansion, ClassifiesLines) {
  struct Case {
    const char* line;
    bool message, any;
    TemplateLineKind kind;
  };
  const Case cases[] = {
      {"|09 ~MSGA~", true, true, TemplateLineKind::kMessage},
      {"x~MSGC~", true, true, TemplateLineKind::kMessage},
      {"~NAME~ on ~DATE~ ~TIME~", false, true, TemplateLineKind::kStamp},
      {"~MSGB~ ~NAME~", true, true, TemplateLineKind::kMessage},
      {"~NAME~MSGB~", true, true, TemplateLineKind::kMessage},  // every "~" is tried
      {"~msga~ ~Name~", false, false, TemplateLineKind::kPlain},
      {"ab~MSGA", false, false, TemplateLineKind::kPlain},      // fewer than five after the "~"
      {"~~~~~~", false, false, TemplateLineKind::kPlain},
      {"", false, false, TemplateLineKind::kPlain},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(hasMessageToken(c.line), c.message);
    EXPECT_EQ(hasAnyToken(c.line), c.any);
    EXPECT_EQ(classifyLine(c.line), c.kind);
  }
}

TEST(TemplateExpansion, ExpandsOrDropsLines) {
  struct Case {
    const char* line;
    MessageRecord rec;
    std::optional<std::string> output;
  };
  const Case cases[] = {
      {"|15>~MSGA~<", record(), "|15>AAA<"},
      {"~MSGA~~MSGB~~MSGC~", record(), "AAABC"},
      {"x ~MSGB~ y", record(""), std::nullopt},  // the whole line goes, text and all
      {"~MSGA~ ~MSGC~", record("B", ""), std::nullopt},
      {"~MSGA~MSGB~", record(), "AAAMSGB~"},    // a closing "~" opens nothing
      {"~MSGC~ by ~NAME~", record(), "C by ~NAME~"},  // stamp tokens stay on a message line
      {"~NAME~ ~DATE~ ~TIME~!", record(), "Nora 01/02/03 04:05p!"},
      {"~NAME~MSGB~", record(), "~NAMEB"},      // a message line: only its message tokens count
      {"~DATE~~MSGX~ ~msga~ ~", record(), "01/02/03~MSGX~ ~msga~ ~"},
      {"plain |07 text ~", record(""), "plain |07 text ~"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto output = expandLine(c.line, c.rec);
    ASSERT_EQ(output.has_value(), c.output.has_value());
    if (output) {
      EXPECT_EQ(output->view(), *c.output);
    }
  }
}

TEST(TemplateExpansion, OutputLineIsCutAt255) {
  MessageRecord r = record();
  r.lineA = std::string(200, 'a');
  const std::string line = std::string(100, '-') + "~MSGA~" + std::string(149, '+');  // 255 characters
  const auto output = expandLine(line, r);
  ASSERT_TRUE(output);
  EXPECT_EQ(output->view(), std::string(100, '-') + std::string(155, 'a'));

  r.name = std::string(25, 'n');
  const auto stamp = expandLine(std::string(240, '.') + "~NAME~", r);
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->view(), std::string(240, '.') + std::string(15, 'n'));
}

}  // namespace
}  // namespace walltag

namespace walltag {
namespace {

// ~FROM~ is a stamp token; its line goes when there is no board to name (no WALLTAG.NET).
TEST(TemplateExpansion, FromNamesTheBoardOrDropsItsLine) {
  MessageRecord r = record();
  EXPECT_EQ(classifyLine("from ~FROM~"), TemplateLineKind::kStamp);
  EXPECT_EQ(expandLine("by ~NAME~ from ~FROM~", r), std::nullopt);
  r.from = "Board Two";
  EXPECT_EQ(expandLine("by ~NAME~ from ~FROM~", r), platform::Str255("by Nora from Board Two"));
  // On a message line it is text, as every stamp token is.
  EXPECT_EQ(expandLine("~MSGA~ ~FROM~", r), platform::Str255("AAA ~FROM~"));
}

}  // namespace
}  // namespace walltag
