#pragma once
// editLine(): one edited line of bounded length from either side.
#include <cstdint>
#include <string_view>

#include "doorkit/kit.h"

namespace doorkit {

platform::ShortString<80> editLine(Kit& kit, std::int16_t maxLength, bool upperCase);
bool charInSet(char c, std::string_view set);

}  // namespace doorkit
