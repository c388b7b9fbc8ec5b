#pragma once
// editLine(): one edited line of bounded length from either side.
#include <cstdint>
#include <string_view>

#include "doorkit/api.h"
#include "doorkit/kit.h"

namespace doorkit {

DOORKIT_API platform::ShortString<80> editLine(Kit& kit, std::int16_t maxLength, bool upperCase);
DOORKIT_API bool charInSet(char c, std::string_view set);

}  // namespace doorkit
