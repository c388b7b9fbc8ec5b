#pragma once
// Tests only: runs a body in a child process, for what lasts the whole process
// (signal handlers, terminal modes, exit actions).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <vector>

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

// `count` children started together, each running body(index), for writers racing one
// another; their wait statuses, in index order, once all have ended.
inline std::vector<int> inChildrenAtOnce(int count, const std::function<int(int index)>& body) {
  std::fflush(nullptr);
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body(i));
    children.push_back(pid);
  }
  std::vector<int> statuses;
  for (const pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    statuses.push_back(status);
  }
  return statuses;
}

// Whether a wait status is a clean exit 0.
inline bool exitedCleanly(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

}  // namespace platform::testing
