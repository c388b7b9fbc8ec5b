#pragma once
// Waiting for input on the caller's line or the local keyboard without spinning.
// A SIGHUP or SIGTERM (through the hang-up pipe) ends every wait at once.

namespace platform {

enum class InputWait {
  kNoDescriptor,  // nothing to wait on: the caller sleeps instead
  kWoken,         // input arrived, the line reached its end, or a hang-up signal came
  kTimedOut,
};

// Waits up to `timeoutMs` milliseconds for input on `line` or `keyboard`; -1 means
// none. The line's end (the caller hung up) wakes the wait, so the watchdog sees it
// at once. A keyboard that has hung up or stands at its end, and so would wake every
// wait, is left out for the rest of this wait.
InputWait waitForInput(int line, int keyboard, int timeoutMs);

}  // namespace platform
