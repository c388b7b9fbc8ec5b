#pragma once

// Runs an outside program to its end for an end-to-end test (the mailer and the tosser):
// standard output and error collected together, the whole process group killed when it
// outlasts its time, so a hung call never hangs the test.

#include <chrono>
#include <string>
#include <vector>

namespace e2e {

struct CommandResult {
  int exitCode = -1;  // 128 + the signal's number after a signal; -1: it never started
  bool timedOut = false;
  std::chrono::milliseconds took{0};
  std::string output;  // standard output and error, interleaved as written
};

// argv[0] is the program's path. The program inherits the test's environment and starts
// in its own process group in `workingDirectory`.
CommandResult runCommand(const std::vector<std::string>& argv, const std::string& workingDirectory,
                         std::chrono::milliseconds timeout);

// A program's path: searched in PATH and then in the sbin directories an ordinary user's
// PATH often lacks; empty when it is nowhere.
std::string findProgram(const std::string& name);

}  // namespace e2e
