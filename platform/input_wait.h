#pragma once
// Waiting for input on the caller's line or the local keyboard without spinning.
#include <span>

namespace platform {

enum class InputWait {
  kNoDescriptor,  // nothing to wait on: the caller sleeps instead
  kWoken,         // input arrived, or a signal (a hang-up) came
  kTimedOut,
};

// Waits up to `timeoutMs` milliseconds for input on `descriptors`; entries below 0
// are skipped. A descriptor that has hung up or stands at its end, and so would
// wake every wait at once, is left out for the rest of this wait.
InputWait waitForInput(std::span<const int> descriptors, int timeoutMs);

}  // namespace platform
