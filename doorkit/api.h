#pragma once
// The kit's exported names. The library is built with hidden symbols, so only what carries
// DOORKIT_API is seen by a door linked against libdoorkit.so; a static link sees the same.
#define DOORKIT_API __attribute__((visibility("default")))
