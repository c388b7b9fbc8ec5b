/*
 * Hands the conversion to platform, so doors need only doorkit's header.
 */
#include "doorkit/cp437.h"

#include "platform/cp437.h"

namespace doorkit {

char32_t cp437ToUnicode(std::uint8_t byte) { return platform::cp437ToUnicode(byte); }

}  // namespace doorkit
