// Must not compile: the kit cannot see the door above it.
#include "app/door_constants.h"
