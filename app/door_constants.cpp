#include "app/door_constants.h"

namespace walltag {

const char* version() { return "1.01"; }

}  // namespace walltag
