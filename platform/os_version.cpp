/*
 * Takes major and minor from the front of uname's release text; each leadingNumber call moves the
 * shared pointer past the digits it read.
 */
#include "platform/os_version.h"

#include <sys/utsname.h>

namespace platform {

namespace {
std::int32_t leadingNumber(const char*& p) {
  std::int32_t value = 0;
  while (*p >= '0' && *p <= '9' && value < 100000) value = value * 10 + (*p++ - '0');
  return value;
}
}  // namespace

OsVersion osVersion() {
  utsname names{};
  if (::uname(&names) != 0) return {};
  const char* p = names.release;
  OsVersion version;
  version.major = leadingNumber(p);
  if (*p == '.') ++p;
  version.minor = leadingNumber(p);
  return version;
}

}  // namespace platform
