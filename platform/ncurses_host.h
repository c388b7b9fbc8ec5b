#pragma once
// Shows the console model on a real terminal through ncursesw and reads local keys
// from it in raw mode. The terminal's own settings come back on close(), at exit and
// on a fatal signal (SIGINT, SIGQUIT, SIGSEGV, SIGABRT).
#include <cstdio>
#include <termios.h>

#include "platform/console.h"

struct screen;  // ncurses' SCREEN, kept out of this header with its macros

namespace platform {

class NcursesHost final : public ConsoleHost {
 public:
  NcursesHost() = default;
  ~NcursesHost() override { close(); }
  NcursesHost(const NcursesHost&) = delete;
  NcursesHost& operator=(const NcursesHost&) = delete;

  // A terminal device such as /dev/pts/3. `terminalType` null means $TERM, then "xterm".
  bool openDevice(const char* path, const char* terminalType = nullptr);
  // The terminal on stdin (keys) and stdout (screen).
  bool openStdio(const char* terminalType = nullptr);
  // Leaves the last screen standing and restores the terminal; harmless when closed.
  void close();
  bool isOpen() const { return screen_ != nullptr; }
  bool hasColours() const { return colours_ != Colours::kNone; }

  void present(const Console& console) override;
  void pollKeys(Console& console) override;
  void beep() override;
  int inputDescriptor() const override { return inFd_; }

 private:
  enum class Colours { kNone, kEight, kSixteen };

  bool start(std::FILE* out, std::FILE* in, const char* terminalType);
  void setUpColours();
  void paint(const Console& console);
  void leaveCursorWhereTheConsoleHadIt();

  struct screen* screen_ = nullptr;
  std::FILE* deviceFile_ = nullptr;  // owned only when opened on a device
  int inFd_ = -1;
  int outFd_ = -1;
  Colours colours_ = Colours::kNone;
  const Console* lastConsole_ = nullptr;  // painted once more before an exit closes us
  struct termios saved_{};
  bool savedValid_ = false;
  struct termios savedOut_{};  // endwin restores these, unless its output was muted
  bool savedOutValid_ = false;

  static void closeActiveAtExit();
};

}  // namespace platform
