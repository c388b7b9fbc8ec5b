#pragma once
// WALLTAG.TPL lines expanded for one stored message.
#include <optional>
#include <string_view>

#include "app/message_record.h"
#include "platform/short_string.h"

namespace walltag {

// A token is six characters from a "~" that has at least five more after it.
// Every "~" of the line is tried, so "~MSGA~MSGB~" holds both tokens here.
bool hasMessageToken(std::string_view line);  // "~MSGA~", "~MSGB~", "~MSGC~"
bool hasAnyToken(std::string_view line);      // those and "~NAME~", "~DATE~", "~TIME~", "~FROM~"

enum class TemplateLineKind {
  kMessage,  // a message token anywhere; its stamp tokens stay as written
  kStamp,    // stamp tokens only
  kPlain,    // copied unchanged
};
TemplateLineKind classifyLine(std::string_view line);

// The output line (cut at 255), or nothing when the line is dropped because it
// names line B or C and that line is empty, or is a stamp line naming ~FROM~ and the
// record has no origin (no WALLTAG.NET). `record` holds the padded lines.
std::optional<platform::Str255> expandLine(std::string_view line, const MessageRecord& record);

}  // namespace walltag
