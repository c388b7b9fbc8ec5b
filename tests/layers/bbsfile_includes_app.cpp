// Must not compile: the shared file readers cannot see the door above them.
#include "app/door_constants.h"
