/*
 * Tries the text as stdio, then descriptor, then device; whatever fails its form comes back as a
 * default LineSetting, kind kNone.
 */
#include "platform/line_setting.h"

namespace platform {

namespace {

constexpr std::string_view kStdio = "stdio";
constexpr std::string_view kDescriptorPrefix = "fd:";
constexpr std::size_t kMaxDescriptorDigits = 9;  // keeps N inside int

}  // namespace

LineSetting parseLineSetting(std::string_view text) {
  if (text.empty() || text == kStdio) return {LineSetting::Kind::kStdio};
  if (text.starts_with(kDescriptorPrefix)) {
    const std::string_view digits = text.substr(kDescriptorPrefix.size());
    if (digits.empty() || digits.size() > kMaxDescriptorDigits) return {};
    int fd = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return {};
      // "12" gives 1, then 12; the digit cap above stops at 999999999, so this cannot overflow.
      fd = fd * 10 + (c - '0');
    }
    return {LineSetting::Kind::kDescriptor, fd};
  }
  // front() needs the empty text to have returned already.
  if (text.front() == '/' && text.size() <= kMaxLineSettingLength) return {LineSetting::Kind::kDevice};
  return {};
}

}  // namespace platform
