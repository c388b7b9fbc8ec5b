#pragma once
// Ending the program, behind an interface so that tests can watch an exit instead of dying.
namespace platform {

class Process {
 public:
  virtual ~Process() = default;
  // Ends the process with exit code `code` after the exit actions: the caller's line is
  // flushed and terminals are restored first.
  [[noreturn]] virtual void exit(int code) = 0;
};

// The real one: runs the exit actions, then std::exit.
class SystemProcess final : public Process {
 public:
  [[noreturn]] void exit(int code) override;
};

// Exit actions: what every way out of the program must do, such as flushing the caller's
// line, restoring terminal modes and writing the start-up transcript to stderr. They run
// once, on the first of SystemProcess::exit, std::exit or a return from main (the local
// screen and the console host register `runExitActions` with std::atexit), and the shown
// console's fatal-signal handler. A fixed table of 16, no allocation: a 17th is dropped.
// The last registered runs first.
using ExitAction = void (*)();
void onExit(ExitAction action);
void runExitActions();

// Under a file-size limit the kernel would kill the door mid-write; ignoring
// SIGXFSZ turns that into a failed write, which the door reports as DOS error 101.
void ignoreFileSizeSignal();

}  // namespace platform
