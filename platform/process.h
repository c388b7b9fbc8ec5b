#pragma once
// Ending the program. Behind an interface so tests can watch an exit instead of dying.
namespace platform {

class Process {
 public:
  virtual ~Process() = default;
  // Flushes the caller's line, restores terminals and ends the process with `code`.
  [[noreturn]] virtual void exit(int code) = 0;
};

// The real one: runs the registered exit actions once, then std::exit.
class SystemProcess final : public Process {
 public:
  [[noreturn]] void exit(int code) override;
};

// Actions run on every way out of the program (exit, and the exit of a fatal signal):
// flushing the line, restoring tty modes, writing the start-up log to stderr.
// Fixed table, no allocation; later registrations run first.
using ExitAction = void (*)();
void onExit(ExitAction action);
void runExitActions();

// Under a file-size limit the kernel would kill the door mid-write; ignoring
// SIGXFSZ turns that into a failed write, which the door reports as 101.
void ignoreFileSizeSignal();
}  // namespace platform
