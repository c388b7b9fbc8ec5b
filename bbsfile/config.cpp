/*
 * Reads the configuration by line position, cleans the lines and checks the width, the BBS type
 * and the name choice, in that order, stopping at the first one refused. A file error comes back
 * in `fileError` with `problem` still kNone, so a caller has to look at both before using the
 * Config. problemText turns a refusal into the text to show.
 */
#include "bbsfile/config.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/ascii.h"
#include "platform/number_text.h"
#include "doorfile/text_file.h"

namespace bbsfile {

namespace {

constexpr char kComment = ';';
constexpr char kBlank = ' ';
constexpr std::int32_t kMinWidth = 50;
constexpr std::int32_t kMaxWidth = 79;
constexpr std::size_t kConfigLines = 6;
constexpr std::size_t kBbsTypeLength = 2;  // only the first two characters count

struct ProblemText {
  ConfigProblem problem;
  std::string_view text;
};

// kNone has no entry, so problemText gives an empty text for it.
constexpr std::array<ProblemText, 4> kProblemTexts = {{
    {ConfigProblem::kWidthNotNumeric,
     "|12you did not enter a numeric auto-msg string length in the config file|07"},
    {ConfigProblem::kWidthOutOfRange, "|12the auto-msg string length has to be between 50 and 79|07"},
    {ConfigProblem::kBadBbsType,
     "|12You didn't enter the corrent bbs type.  Choices are TG, RG, IQ, and AN.|07"},
    {ConfigProblem::kBadNameChoice,
     "|12You didn't enter a correct name choice on line 6.  Choices are ALIAS and REAL.|07"},
}};

constexpr std::array<std::string_view, 4> kBbsTypes = {"TG", "RG", "IQ", "AN"};

struct NameChoiceWord {
  std::string_view word;  // upper case
  NameChoice choice;
};
// A typo must never publish real names, so nothing else is taken.
constexpr std::array<NameChoiceWord, 3> kNameChoices = {{
    {"", NameChoice::kReal},
    {"REAL", NameChoice::kReal},
    {"ALIAS", NameChoice::kAlias},
}};

// Compares exactly, so the type has to be in upper case already.
bool knownBbsType(std::string_view type) {
  for (std::string_view known : kBbsTypes)
    if (type == known) return true;
  return false;
}

}  // namespace

Str255 cleanLine(std::string_view line) {
  const std::size_t comment = line.find(kComment);
  // The comment goes first, so that blanks standing before it become trailing ones: "65 ;c" gives
  // "65 ", then "65". A tab stops the trimming.
  if (comment != std::string_view::npos) line = line.substr(0, comment);
  while (!line.empty() && line.back() == kBlank) line.remove_suffix(1);
  return Str255(line);
}

ConfigResult readConfig(const std::string& path) {
  ConfigResult result;
  doorfile::TextReader reader;
  if (auto error = reader.open(path)) {
    result.fileError = std::move(error);
    return result;
  }
  std::array<Str255, kConfigLines> lines;
  for (Str255& line : lines) line = reader.readLine();
  if (reader.error()) {
    result.fileError = reader.error();
    return result;  // the reader closes itself
  }
  if (auto error = reader.close()) {
    result.fileError = std::move(error);
    return result;
  }

  for (Str255& line : lines) line = cleanLine(line);
  Config& config = result.config;
  config.displayPath = lines[0];
  config.displayHeader = lines[1];
  config.displayFooter = lines[2];
  // Cut to two characters before the check, so "TGX" passes as "TG", while "T" stays short and is
  // refused.
  config.bbsType = lines[4].view().substr(0, kBbsTypeLength);
  for (std::size_t i = 0; i < config.bbsType.size(); ++i)
    config.bbsType[i] = platform::asciiUpper(config.bbsType[i]);

  const std::optional<std::int32_t> width = platform::parseNumber(lines[3]);
  if (!width) {
    result.problem = ConfigProblem::kWidthNotNumeric;
    return result;
  }
  // Stored before the range check, so a refused width such as 49 can still be read from the
  // result.
  config.messageWidth = *width;
  if (*width < kMinWidth || *width > kMaxWidth) {
    result.problem = ConfigProblem::kWidthOutOfRange;
    return result;
  }
  if (!knownBbsType(config.bbsType)) {
    result.problem = ConfigProblem::kBadBbsType;
    return result;
  }
  for (const NameChoiceWord& entry : kNameChoices) {
    if (platform::equalsIgnoringCase(lines[5], entry.word)) {
      config.nameChoice = entry.choice;
      return result;
    }
  }
  result.problem = ConfigProblem::kBadNameChoice;
  return result;
}

std::string_view problemText(ConfigProblem problem) {
  for (const ProblemText& entry : kProblemTexts)
    if (entry.problem == problem) return entry.text;
  return {};
}

}  // namespace bbsfile
