#pragma once
// Tests only: a pty the size of the console. Its slave plays the sysop's
// terminal; the test types into the master and reads back what was drawn.
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace platform::testing {

class ScreenPty {
 public:
  ScreenPty() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    opened = ::openpty(&master, &slave, name, nullptr, &size) == 0;
    if (opened) ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~ScreenPty() {
    if (!opened) return;
    ::close(slave);
    ::close(master);
  }
  ScreenPty(const ScreenPty&) = delete;
  ScreenPty& operator=(const ScreenPty&) = delete;

  // Everything drawn so far, without waiting.
  std::string drain() const {
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }

  bool opened = false;
  int master = -1;
  int slave = -1;
  char name[256] = {};
};

}  // namespace platform::testing
