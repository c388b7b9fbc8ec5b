// Must not compile: the door's file services sit under the kit, not above it.
#include "doorkit/session.h"
