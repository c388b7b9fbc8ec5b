// Must not compile: the preview shares the file readers, not the door.
#include "app/door_constants.h"
