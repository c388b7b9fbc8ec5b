#pragma once
// The kit's string routines; every result is cut at 255 characters.
#include <cstdint>
#include <string_view>

#include "doorkit/api.h"
#include "platform/short_string.h"

namespace doorkit {

DOORKIT_API platform::Str255 repeatText(std::string_view text, std::int16_t count);
DOORKIT_API platform::Str255 padRight(std::string_view text, std::int16_t width);
DOORKIT_API platform::Str255 upperCase(std::string_view text);
DOORKIT_API platform::Str255 numberToText(std::int32_t value);
DOORKIT_API platform::Str255 twoDigitText(std::int32_t value);
// platform::parseNumber's grammar; 0 unless the text is a whole number.
DOORKIT_API std::int32_t textToNumber(std::string_view text);
DOORKIT_API platform::Str255 removeBlanks(std::string_view text);

}  // namespace doorkit
