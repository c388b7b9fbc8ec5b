// Must compile: the door sees the kit and the platform below it. Without this
// control the two refusals could pass for a reason that has nothing to do with layers.
#include "app/door_constants.h"
#include "bbsfile/config.h"
#include "doorkit/session.h"
#include "platform/clock.h"
