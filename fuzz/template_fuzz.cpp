// Template lines, stored messages, header and footer of any bytes, measured and
// expanded in all four BBS dialects; AN's file against RG's.
//
// Input: one byte of message width and record count, then pieces split at NUL:
// header, footer, the record's six fields, and the template lines.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/display_file.h"
#include "app/message_record.h"
#include "app/template_expansion.h"
#include "bbsfile/ansi_dialect.h"
#include "bbsfile/config.h"
#include "bbsfile/visible_text.h"
#include "fuzz/fuzz_check.h"

namespace {

using platform::Str255;

constexpr std::array<std::string_view, 4> kDialects = {"TG", "RG", "IQ", "AN"};
constexpr std::size_t kFields = 6;

std::vector<std::string> pieces(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> out(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      out.emplace_back();
    else
      out.back().push_back(static_cast<char>(data[i]));
  }
  return out;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Blanks never form a code, so padding adds exactly its blanks to the visible width.
void checkPadding(const Str255& line, std::int32_t width, std::string_view dialect) {
  const Str255 padded = bbsfile::padLine(line, width, dialect);
  if (line.empty()) {
    FUZZ_CHECK(padded.empty());
    return;
  }
  FUZZ_CHECK(startsWith(padded, line));
  for (std::size_t i = line.size(); i < padded.size(); ++i) FUZZ_CHECK(padded[i] == ' ');
  const auto before = static_cast<std::int32_t>(bbsfile::visibleText(line, dialect).size());
  const auto after = static_cast<std::int32_t>(bbsfile::visibleText(padded, dialect).size());
  if (padded.size() < Str255::kCapacity) FUZZ_CHECK(after == std::max(width, before));
}

void checkExpansion(std::string_view line, const walltag::MessageRecord& record) {
  const auto output = walltag::expandLine(line, record);
  const walltag::TemplateLineKind kind = walltag::classifyLine(line);
  if (kind == walltag::TemplateLineKind::kPlain) {
    FUZZ_CHECK(output && *output == line.substr(0, Str255::kCapacity));
    return;
  }
  if (!output) {
    // Only an empty line B or C drops a message line, and only an empty origin a stamp line.
    const bool dropsB = line.find("~MSGB~") != std::string_view::npos && record.lineB.empty();
    const bool dropsC = line.find("~MSGC~") != std::string_view::npos && record.lineC.empty();
    const bool dropsFrom = line.find("~FROM~") != std::string_view::npos && record.from.empty();
    FUZZ_CHECK((kind == walltag::TemplateLineKind::kMessage && (dropsB || dropsC)) ||
               (kind == walltag::TemplateLineKind::kStamp && dropsFrom));
  }
}

// RG's codes removed as a host skips them: a bar that starts none is text.
std::string withoutRgCodes(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i + 2 < text.size() && bbsfile::isColourCode("RG", text[i], text[i + 1], text[i + 2]))
      i += 2;
    else
      out.push_back(text[i]);
  }
  return out;
}

// Every ESC "[" ... "m" removed.
std::string withoutSgr(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1B' && i + 1 < text.size() && text[i + 1] == '[') {
      const std::size_t end = text.find('m', i);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// AN is RG with every code written as SGR: no code is left or made, no other byte changes.
void checkAnsiAgainstRg(const std::string& ansi, const std::string& rg, bool inputHasEscape) {
  FUZZ_CHECK(withoutRgCodes(ansi) == ansi);
  if (!inputHasEscape) FUZZ_CHECK(withoutSgr(ansi) == withoutRgCodes(rg));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::int32_t width = 50 + data[0] % 30;  // the range the configuration lets through
  const std::size_t recordCount = static_cast<std::size_t>(data[0] >> 6);
  std::vector<std::string> parts = pieces(data + 1, size - 1);
  parts.resize(std::max(parts.size(), 2 + kFields));

  walltag::MessageRecord record;
  Str255* fields[kFields] = {&record.lineA, &record.lineB, &record.lineC, &record.name, &record.date, &record.time};
  for (std::size_t i = 0; i < kFields; ++i) *fields[i] = parts[2 + i];
  std::vector<Str255> templateLines(parts.begin() + 2 + kFields, parts.end());
  const std::vector<walltag::MessageRecord> records(recordCount, record);

  for (const std::string_view dialect : kDialects) {
    bbsfile::Config config;
    config.displayHeader = parts[0];
    config.displayFooter = parts[1];
    config.messageWidth = width;
    config.bbsType = dialect;

    for (const Str255* field : fields) {
      FUZZ_CHECK(bbsfile::visibleText(*field, dialect).size() <= field->size());
      checkPadding(*field, width, dialect);
    }
    walltag::MessageRecord padded = record;
    padded.lineA = bbsfile::padLine(record.lineA, width, dialect);
    padded.lineB = bbsfile::padLine(record.lineB, width, dialect);
    padded.lineC = bbsfile::padLine(record.lineC, width, dialect);
    for (const Str255& line : templateLines) {
      checkExpansion(line, padded);
      FUZZ_CHECK(bbsfile::visibleText(line, dialect).size() <= line.size());
    }

    const std::string text = walltag::buildDisplayText(config, records, templateLines);
    if (dialect == bbsfile::kAnsiBbsType) {
      config.bbsType = std::string_view("RG");
      const bool escape = std::find(data, data + size, std::uint8_t{0x1B}) != data + size;
      checkAnsiAgainstRg(text, walltag::buildDisplayText(config, records, templateLines), escape);
      continue;
    }
    std::string head(config.displayHeader.view());
    head += "            ";
    head += walltag::kDisplayBanner;
    head += "\r\n\r\n";
    FUZZ_CHECK(startsWith(text, head));
    std::string foot = "\r\n";
    foot += config.displayFooter.view();
    foot += "   ";
    FUZZ_CHECK(endsWith(text, foot));
    if (records.empty()) FUZZ_CHECK(text == head + foot);
  }
  // An unknown type removes nothing.
  for (const Str255* field : fields) FUZZ_CHECK(bbsfile::visibleText(*field, "XX") == *field);
  return 0;
}
