/*
 * Checks what the line's signal handling does to a whole process, so each case runs in a child
 * whose signal actions and standard descriptors can be changed freely. The child puts a socket
 * pair or pipe in place, sends itself a signal or provokes one, and answers through its exit
 * status: 0 for success, 1 for the failed check, higher numbers for the setup step that failed.
 * Death by signal shows up as WIFEXITED being false.
 */
#include "platform/line_signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/line_driver.h"
#include "platform/testing/in_child.h"

namespace platform {
namespace {

constexpr int kPort = 0;

using platform::testing::inChild;

std::string fdSetting(int fd) { return "fd:" + std::to_string(fd); }

// A plain pipe raises SIGPIPE on a write after its reader closed; the door must live on.
TEST(LineSignalsTest, SigpipeDoesNotKillTheProcess) {
  const int status = inChild([] {
    // Undoes an inherited SIG_IGN, which would let the test pass even if initialize no longer
    // ignored SIGPIPE.
    std::signal(SIGPIPE, SIG_DFL);
    int sv[2];
    int out[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0 || ::pipe(out) != 0) return 2;
    ::close(out[0]);
    ::fcntl(out[1], F_SETFL, O_NONBLOCK);  // so the write is tried, not refused by poll first
    ::dup2(sv[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    LineDriver line(nullptr);
    if (line.initialize(kPort) != Fossil::kInitOk) return 3;
    line.transmit(kPort, 'x');
    line.drain();
    return line.carrierLost() && (line.status(kPort) & Fossil::kStatusCarrier) == 0 ? 0 : 1;
  });
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(LineSignalsTest, HangupAndTerminateMarkCarrierLost) {
  for (const int sig : {SIGHUP, SIGTERM}) {
    for (const bool beforeOpen : {false, true}) {
      const int status = inChild([sig, beforeOpen] {
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 2;
        const std::string setting = fdSetting(sv[0]);
        LineDriver line(setting.c_str());
        installLineSignals();
        // An unblocked signal sent to oneself is delivered before kill returns, so the carrier is
        // already lost when initialize runs; it must still report kInitOk.
        if (beforeOpen) ::kill(::getpid(), sig);
        if (line.initialize(kPort) != Fossil::kInitOk) return 3;
        if (line.status(kPort) != Fossil::kStatusCarrier && !beforeOpen) return 4;
        if (!beforeOpen) ::kill(::getpid(), sig);
        if (line.status(kPort) != 0 || line.inputDescriptor() != -1) return 1;
        return 0;
      });
      ASSERT_TRUE(WIFEXITED(status)) << "signal " << sig << " killed the process";
      EXPECT_EQ(WEXITSTATUS(status), 0) << "signal " << sig << (beforeOpen ? " before open" : "");
    }
  }
}

// A BBS that starts the door with ^C or ^\ ignored means the door to live through them.
TEST(LineSignalsTest, FatalSignalIgnoredByWhoeverStartedUsStaysIgnored) {
  const int status = inChild([] {
    std::signal(SIGQUIT, SIG_IGN);
    // Must come after the SIG_IGN above: the installer reads the current action and skips a signal
    // it finds ignored.
    installLineSignals();
    struct sigaction now{};
    if (::sigaction(SIGQUIT, nullptr, &now) != 0 || now.sa_handler != SIG_IGN) return 1;
    ::raise(SIGQUIT);
    // Reached only when raise had no effect; otherwise the child dies and WIFEXITED fails below.
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace platform
