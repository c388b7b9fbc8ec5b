// Must compile: the preview sees the shared file readers and the platform. Without
// this control the preview's refusal could pass for a reason that has nothing to do with layers.
#include "bbsfile/config.h"
#include "platform/clock.h"
#include "preview/render.h"
