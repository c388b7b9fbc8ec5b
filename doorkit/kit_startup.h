#pragma once
// Kit start-up: the record's start values, the environment, the default hooks.
#include "doorkit/kit.h"

namespace doorkit {

// Gives the record its start values, detects the environment, installs default hooks.
void kitStartup(Kit& kit);

}  // namespace doorkit
