/*
 * Answers what a descriptor number refers to by asking the kernel, and hands the chosen one to the
 * line driver.
 */
#include "platform/line_choice.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/line_driver.h"

namespace platform {

bool SystemLineChoice::settingGiven() const { return std::getenv("DOORKIT_LINE") != nullptr; }

bool SystemLineChoice::isSocket(int fd) const {
  struct stat info {};
  // fstat() fails on a closed number, which then counts as no socket.
  return fd >= 0 && ::fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

bool SystemLineChoice::isTerminal(int fd) const { return fd >= 0 && ::isatty(fd) == 1; }

void SystemLineChoice::useDescriptor(int fd) { line_.chooseDescriptor(fd); }

}  // namespace platform
