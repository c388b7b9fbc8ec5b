// Must not compile: the shared file readers sit beside the kit, not above it.
#include "doorkit/session.h"
