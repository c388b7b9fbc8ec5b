/*
 * Runs parseOptions over argument lists and checks both kinds of outcome: options filled in, or no
 * options with a reason. The table test covers command lines that succeed and those that end in an
 * exact error text; the second test covers the two switches that give neither. Each case brings
 * its own arguments and expected result, so the cases do not depend on their order.
 */
#include "preview/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace preview {
namespace {

TEST(OptionsTest, ArgumentsFillTheOptionsOrExplainTheMistake) {
  struct Case {
    const char* name;
    std::vector<std::string_view> arguments;
    Options expected;  // compared when error is empty
    std::string error;
  };
  // The inner braces fill Options in declaration order: file, type, configuration, picture, whole
  // file. Four of the members are strings, so swapping two in the struct would still compile and
  // shift the values here.
  const Case cases[] = {
      {"a file alone", {"automsg.ans"}, {"automsg.ans", "", "", "", false}, ""},
      {"every option, the type in any case", {"--type", "iq", "--config", "/d/W.CFG", "--png", "s.png", "--all", "f"},
       {"f", "IQ", "/d/W.CFG", "s.png", true}, ""},
      {"options after the file", {"f", "--type", "RG"}, {"f", "RG", "", "", false}, ""},
      {"the ANSI type", {"--type", "an", "f"}, {"f", "AN", "", "", false}, ""},
      {"an unknown type", {"--type", "WC", "f"}, {}, "--type must be TG, RG, IQ or AN, not WC"},
      {"a value missing at the end", {"f", "--png"}, {}, "--png needs a value"},
      {"an empty value", {"--config", "", "f"}, {}, "--config needs a value"},
      {"no file", {"--all"}, {}, "no display file given"},
      {"two files", {"a", "b"}, {}, "only one display file can be shown"},
      {"an unknown option", {"--colour", "f"}, {}, "unknown option --colour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedOptions parsed = parseOptions(c.arguments);
    EXPECT_EQ(parsed.error, c.error);
    // Options are present exactly when the error is empty. A mismatch ends the whole test, so the
    // cases after it do not run.
    ASSERT_EQ(parsed.options.has_value(), c.error.empty());
    if (!parsed.options) continue;
    EXPECT_EQ(parsed.options->displayFile, c.expected.displayFile);
    EXPECT_EQ(parsed.options->bbsType, c.expected.bbsType);
    EXPECT_EQ(parsed.options->configPath, c.expected.configPath);
    EXPECT_EQ(parsed.options->pngPath, c.expected.pngPath);
    EXPECT_EQ(parsed.options->wholeFile, c.expected.wholeFile);
  }
}

TEST(OptionsTest, HelpAndVersionAreNoError) {
  for (const bool version : {false, true}) {
    // "f" alone would parse as a file to show, so missing options prove that the switch took
    // precedence.
    const std::vector<std::string_view> arguments = {"f", version ? "--version" : "--help"};
    const ParsedOptions parsed = parseOptions(arguments);
    EXPECT_FALSE(parsed.options);
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.version, version);
  }
}

}  // namespace
}  // namespace preview
