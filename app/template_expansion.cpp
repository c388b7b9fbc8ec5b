#include "app/template_expansion.h"

#include <cstddef>

namespace walltag {
namespace {

constexpr std::size_t kTokenLength = 6;

enum class Field { kLineA, kLineB, kLineC, kName, kDate, kTime, kFrom };

struct Token {
  std::string_view text;
  TemplateLineKind kind;
  Field field;
  bool dropsWhenEmpty;  // the whole template line goes when the field is empty
};

constexpr Token kTokens[] = {
    {"~MSGA~", TemplateLineKind::kMessage, Field::kLineA, false},
    {"~MSGB~", TemplateLineKind::kMessage, Field::kLineB, true},
    {"~MSGC~", TemplateLineKind::kMessage, Field::kLineC, true},
    {"~NAME~", TemplateLineKind::kStamp, Field::kName, false},
    {"~DATE~", TemplateLineKind::kStamp, Field::kDate, false},
    {"~TIME~", TemplateLineKind::kStamp, Field::kTime, false},
    // Empty without WALLTAG.NET: its line goes, so a template showing it changes nothing then.
    {"~FROM~", TemplateLineKind::kStamp, Field::kFrom, true},
};

// The token starting at `pos`, or nullptr when there is none.
const Token* tokenAt(std::string_view line, std::size_t pos) {
  if (line[pos] != '~' || line.size() - pos < kTokenLength) return nullptr;
  const std::string_view candidate = line.substr(pos, kTokenLength);
  for (const auto& token : kTokens)
    if (token.text == candidate) return &token;
  return nullptr;
}

bool hasTokenOf(std::string_view line, bool messageOnly) {
  for (std::size_t pos = 0; pos < line.size(); ++pos) {
    const Token* token = tokenAt(line, pos);
    if (token && (!messageOnly || token->kind == TemplateLineKind::kMessage)) return true;
  }
  return false;
}

std::string_view fieldOf(const MessageRecord& record, Field field) {
  switch (field) {
    case Field::kLineA: return record.lineA;
    case Field::kLineB: return record.lineB;
    case Field::kLineC: return record.lineC;
    case Field::kName: return record.name;
    case Field::kDate: return record.date;
    case Field::kTime: return record.time;
    case Field::kFrom: return record.from;
  }
  return record.lineA;
}

}  // namespace

bool hasMessageToken(std::string_view line) { return hasTokenOf(line, true); }
bool hasAnyToken(std::string_view line) { return hasTokenOf(line, false); }

TemplateLineKind classifyLine(std::string_view line) {
  if (hasMessageToken(line)) return TemplateLineKind::kMessage;
  if (hasAnyToken(line)) return TemplateLineKind::kStamp;
  return TemplateLineKind::kPlain;
}

std::optional<platform::Str255> expandLine(std::string_view line, const MessageRecord& record) {
  const TemplateLineKind kind = classifyLine(line);
  platform::Str255 output;
  if (kind == TemplateLineKind::kPlain) {
    output = line;
    return output;
  }
  std::size_t pos = 0;
  while (pos < line.size()) {
    const Token* token = tokenAt(line, pos);
    // Only tokens of the line's own kind are replaced; any other "~" is text.
    if (!token || token->kind != kind) {
      output.push_back(line[pos]);
      ++pos;
      continue;
    }
    const std::string_view value = fieldOf(record, token->field);
    if (token->dropsWhenEmpty && value.empty()) return std::nullopt;
    output.append(value);
    pos += kTokenLength;  // its closing "~" cannot open another token
  }
  return output;
}

}  // namespace walltag
