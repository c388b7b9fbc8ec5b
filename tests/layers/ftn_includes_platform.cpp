// Must not compile: the FTN codec is bytes in and bytes out, with no platform beneath it.
#include "platform/short_string.h"
