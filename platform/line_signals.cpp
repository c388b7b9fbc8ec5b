#include "platform/line_signals.h"

#include <array>
#include <csignal>
#include <cstddef>

#include "platform/hangup_signal.h"
#include "platform/line_driver.h"

namespace platform {

namespace {

constexpr std::array<int, 4> kFatalSignals = {SIGINT, SIGQUIT, SIGSEGV, SIGABRT};
std::array<struct sigaction, kFatalSignals.size()> previousFatal{};
std::array<bool, kFatalSignals.size()> fatalInstalled{};

void onFatalSignal(int sig, siginfo_t* info, void*) {
  LineDriver::restoreAllTerminals();
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    if (kFatalSignals[i] != sig) continue;
    ::sigaction(sig, &previousFatal[i], nullptr);
    fatalInstalled[i] = false;
  }
  // A fault returns to the faulting instruction and meets the previous handler there;
  // a sent signal is raised again, delivered once this handler returns.
  const bool fault = sig == SIGSEGV && info != nullptr && info->si_code > 0;
  if (!fault) ::raise(sig);
}

}  // namespace

void installLineSignals() {
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);

  installHangupSignals();  // every line counts SIGHUP and SIGTERM as lost carrier

  struct sigaction fatal{};
  fatal.sa_sigaction = &onFatalSignal;
  sigemptyset(&fatal.sa_mask);
  fatal.sa_flags = SA_SIGINFO;
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    if (fatalInstalled[i]) continue;
    struct sigaction current{};
    ::sigaction(kFatalSignals[i], nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;  // ignored by whoever started us: keep it so
    previousFatal[i] = current;
    ::sigaction(kFatalSignals[i], &fatal, nullptr);
    fatalInstalled[i] = true;
  }
}

}  // namespace platform
