// Must not compile: the platform layer cannot see the kit above it.
#include "doorkit/session.h"
