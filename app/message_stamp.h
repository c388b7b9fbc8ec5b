#pragma once
// The stamp of a saved message: the caller's name, the date and the time.
#include <string>
#include <string_view>

#include "app/message_record.h"
#include "bbsfile/config.h"
#include "doorkit/session.h"
#include "platform/clock.h"
#include "platform/short_string.h"

namespace walltag {

using bbsfile::NameChoice;

inline constexpr std::size_t kNameWidth = 25;

// Every control byte (00h-1Fh, 7Fh) as a blank: the name is shown to every later caller,
// and an escape sequence in it would reach their terminals. Colour codes stay.
std::string cleanControlBytes(std::string_view text);
// The same, cut at 35 as the drop file's name is.
platform::ShortString<35> cleanName(std::string_view name);
// The caller's name as stamped, before the cut to 25: under ALIAS the handle (the real
// name when the handle is empty), else the real name; cleaned.
platform::ShortString<35> stampedName(NameChoice choice, const doorkit::Session& session);
// Cleaned, then cut or padded with blanks to exactly 25 characters.
platform::ShortString<kNameWidth> stampName(std::string_view userName);
// "MM/DD/YY": the last two digits of the year.
platform::ShortString<8> stampDate(const platform::LocalTime& when);
// "hh:mm" and "a" or "p"; the hour after midnight reads 00 (00:15a), noon 12 (12:00p).
platform::ShortString<6> stampTime(const platform::LocalTime& when);

// The lines unchanged, stamped with `when`: the moment the caller chose to save.
MessageRecord makeRecord(std::string_view lineA, std::string_view lineB, std::string_view lineC,
                         std::string_view userName, const platform::LocalTime& when);

}  // namespace walltag
