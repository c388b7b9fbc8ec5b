#pragma once
// Tests only: runs a body in a child process, for what lasts the whole process
// (signal handlers, terminal modes, exit actions).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace platform::testing {

// The child's wait status. The body's return value is the exit code; bodies that leave
// another way (a signal, an exit of their own) report through that.
inline int inChild(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

}  // namespace platform::testing
