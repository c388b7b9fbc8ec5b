#pragma once

// Three FTN nodes on 127.0.0.1 for the end-to-end tests, run with the real mailer
// (binkd) and tosser (crashmail): a hub and two boards, A and B, each with its own
// inbound, outbound and `*.MSG` echo area for the wall. Each node's binkd listens on a
// free port of its own; calls are binkd polls (`-p -P`) that end when the queue is empty.
// Every command's output is kept for the failure messages.

#include <gtest/gtest.h>

#include <sys/types.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/scratch_directory.h"
#include "tests/e2e/command_run.h"

namespace e2e::ftn {

using namespace std::chrono_literals;

enum class Node { kHub = 0, kBoardA = 1, kBoardB = 2 };

inline constexpr const char* kEchoTag = "WALLTAG";

// Why the tests cannot run here (binkd or crashmail missing), or nullopt.
std::optional<std::string> missingTools();

// Skips a test where the tools are missing, or fails it when WALLTAG_REQUIRE_FTN=1 says
// they must be there (CI).
class RequiresFtnTools : public ::testing::Test {
 protected:
  void SetUp() override;
};

class FtnNetwork {
 public:
  FtnNetwork();
  ~FtnNetwork();  // stops the three servers
  FtnNetwork(const FtnNetwork&) = delete;
  FtnNetwork& operator=(const FtnNetwork&) = delete;

  // Writes the configurations and starts the three servers, on new ports while one is
  // taken meanwhile.
  ::testing::AssertionResult start();

  std::string areaDirectory(Node node) const;  // without a trailing slash
  std::string address(Node node) const;        // "99:1/101"
  std::string scratchPath(std::string_view name) const { return scratch_.file(name); }

  // crashmail SCAN and TOSS; a toss must leave nothing in the inbound.
  ::testing::AssertionResult scan(Node node);
  ::testing::AssertionResult toss(Node node);
  // A binkd poll from one node to the other: one session, which must end "OK".
  ::testing::AssertionResult call(Node from, Node to);
  // One board's new messages to the other board's area through the hub: the board's SCAN,
  // its call to the hub, the hub's TOSS (which queues them for the other board), the hub's
  // call to that board and its TOSS.
  ::testing::AssertionResult carry(Node from, Node to);

  // Every command so far with its output, and the servers' logs.
  std::string describe() const;

 private:
  struct Server {
    pid_t pid = -1;
    int port = 0;
  };
  std::string nodeDir(Node node) const;
  void writeConfigurations() const;
  ::testing::AssertionResult startServers();
  void stopServers();
  ::testing::AssertionResult crashmail(Node node, const std::string& command);
  ::testing::AssertionResult record(const std::string& what, const CommandResult& result, bool ok,
                                    const std::string& why);

  platform::testing::ScratchDirectory scratch_{"walltag-ftn"};
  std::string binkd_, crashmail_;
  std::array<Server, 3> servers_;
  std::string transcript_;
};

}  // namespace e2e::ftn
