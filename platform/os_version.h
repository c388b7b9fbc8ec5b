#pragma once
// The running kernel's version, for the kit's environment description.
#include <cstdint>

namespace platform {

struct OsVersion {
  std::int32_t major = 0;
  std::int32_t minor = 0;
};

// From uname's release, "6.1.0-18-amd64" reading as 6 and 1; zeros when unknown.
OsVersion osVersion();

}  // namespace platform
