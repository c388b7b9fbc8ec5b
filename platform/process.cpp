/*
 * Keeps exit actions in a table in order of registration and runs them backwards, once.
 */
#include "platform/process.h"

#include <array>
#include <csignal>
#include <cstdlib>

namespace platform {

namespace {
std::array<ExitAction, 16> actions{};
int actionCount = 0;
bool ran = false;
}  // namespace

void onExit(ExitAction action) {
  if (actionCount < static_cast<int>(actions.size())) actions[actionCount++] = action;
}

void runExitActions() {
  if (ran) return;  // once, whichever way out comes first
  // Set before the loop, so an action that itself ends the program does not start the list again.
  ran = true;
  for (int i = actionCount - 1; i >= 0; --i) actions[i]();
}

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

void SystemProcess::exit(int code) {
  runExitActions();
  std::exit(code);
}

}  // namespace platform
