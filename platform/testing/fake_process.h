#pragma once
// A process whose exit is caught by the test instead of ending it.
#include "platform/process.h"

namespace platform::testing {

struct ExitCalled {
  int code;
};

class FakeProcess final : public Process {
 public:
  [[noreturn]] void exit(int code) override {
    exitCode = code;
    throw ExitCalled{code};
  }
  int exitCode = -1;
};

}  // namespace platform::testing
