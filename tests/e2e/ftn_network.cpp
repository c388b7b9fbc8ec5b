/*
 * Builds a small mail network on loopback, a hub with two boards, and moves messages through it
 * with real programs. start() must come first: it picks the ports, writes the configuration files
 * that every later command reads, and forks one binkd server for each node. After that scan(),
 * toss() and call() each run one command to its end, and carry() chains them into a full trip from
 * one board to the other. The commands share no state in memory but the ports and the transcript;
 * the mail itself passes between them as files in the nodes' directories.
 */
#include "tests/e2e/ftn_network.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace e2e::ftn {
namespace {

constexpr int kZone = 99;
constexpr int kNet = 1;
// This array, kNames and servers_ are all indexed by the value of Node, so their order must stay
// hub, A, B: kBoardA is 1 and gives 101 and "a".
constexpr std::array<int, 3> kNodeNumbers = {100, 101, 102};
constexpr std::array<const char*, 3> kNames = {"hub", "a", "b"};
// Used in each binkd.cfg and in the address that call() polls and looks for in the output, so
// these have to agree.
constexpr const char* kDomain = "wallnet";
constexpr int kPortAttempts = 5;

// Generous: a sanitizer build on a busy machine. No test asserts on the speed.
constexpr auto kTossTimeout = 30s;
constexpr auto kCallTimeout = 30s;
constexpr auto kListenTimeout = 10s;

int index(Node node) { return static_cast<int>(node); }

// Test-only session and packet passwords, one for each board's link to the hub.
std::string linkPassword(Node board) { return "wt" + std::to_string(kNodeNumbers[index(board)]); }

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// A port nothing listens on at the moment of asking; the server may still lose it to
// another program, and start() then tries new ones.
int freeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  // The zeroed address asks for port 0, which makes the kernel choose a free one; getsockname then
  // reads the choice back. If either call fails the result stays 0.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// A file that does not exist reads as empty, which startServers() relies on while the child has
// not yet created its log.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The answer is taken from `left`, so the caller must pass it in empty. A directory that cannot be
// opened yields no entries and counts as empty.
bool directoryEmpty(const std::string& path, std::string& left) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
    left += " " + entry.path().filename().string();
  }
  return left.empty();
}

}  // namespace

std::optional<std::string> missingTools() {
  std::string missing;
  if (findProgram("binkd").empty()) missing += " binkd";
  if (findProgram("crashmail").empty()) missing += " crashmail";
  if (missing.empty()) return std::nullopt;
  return "not installed:" + missing + " (apt-get install binkd crashmail); WALLTAG_REQUIRE_FTN=1 makes this a failure";
}

// FAIL() and GTEST_SKIP() both return from SetUp(), and after either one Google Test does not run
// the test body. Only the exact value "1" turns the skip into a failure.
void RequiresFtnTools::SetUp() {
  const auto missing = missingTools();
  if (!missing) return;
  const char* required = std::getenv("WALLTAG_REQUIRE_FTN");
  if (required && std::string(required) == "1") {
    FAIL() << *missing;
  }
  GTEST_SKIP() << *missing;
}

// Every directory named in the configuration files is made here, once, so a retry in start() only
// has to rewrite the files.
FtnNetwork::FtnNetwork() : binkd_(findProgram("binkd")), crashmail_(findProgram("crashmail")) {
  for (const char* name : kNames) {
    for (const char* part : {"inbound", "inbound-insecure", "inbound-temp", "outbound", "packets", "temp", "wall",
                             "netmail", "bad"}) {
      std::filesystem::create_directories(scratch_.file(std::string(name) + "/" + part));
    }
  }
}

// The body runs before the members are destroyed, so the servers have ended by the time scratch_
// goes.
FtnNetwork::~FtnNetwork() { stopServers(); }

std::string FtnNetwork::nodeDir(Node node) const { return scratch_.file(kNames[index(node)]); }

std::string FtnNetwork::areaDirectory(Node node) const { return nodeDir(node) + "/wall"; }

std::string FtnNetwork::address(Node node) const {
  return std::to_string(kZone) + ":" + std::to_string(kNet) + "/" + std::to_string(kNodeNumbers[index(node)]);
}

// All three ports must be set before this runs, since a node's binkd.cfg holds its links' ports as
// well as its own. Opening the streams truncates the files, so a second attempt replaces the first
// one's.
void FtnNetwork::writeConfigurations() const {
  for (const Node node : {Node::kHub, Node::kBoardA, Node::kBoardB}) {
    const std::string dir = nodeDir(node);
    // The network is a star: the hub links to both boards, a board only to the hub. A board
    // therefore has no entry for the other board and cannot call it directly.
    const std::vector<Node> links =
        node == Node::kHub ? std::vector<Node>{Node::kBoardA, Node::kBoardB} : std::vector<Node>{Node::kHub};
    // Both ends of a link must state the same password, and it belongs to the board: in the hub's
    // files that is the link, in a board's files the node itself.
    auto password = [&](Node link) { return linkPassword(node == Node::kHub ? link : node); };

    // crashmail: the paths absolute (it writes them into the flow files), packets sent
    // unpacked (no archiver needed), the high-water mark in 1.msg as a board would keep it.
    std::ofstream prefs(dir + "/crashmail.prefs");
    prefs << "SYSOP " << quoted(std::string("Sysop of ") + kNames[index(node)]) << "\n"
          << "LOGFILE " << quoted(dir + "/crashmail.log") << "\nLOGLEVEL 4\n"
          << "DUPEFILE " << quoted(dir + "/crashmail.dupes") << " 1000\nDUPEMODE BAD\n"
          << "STATSFILE " << quoted(dir + "/crashmail.stats") << "\n"
          << "DEFAULTZONE " << kZone << "\n"
          << "INBOUND " << quoted(dir + "/inbound") << "\n"
          << "OUTBOUND " << quoted(dir + "/outbound") << "\n"
          << "TEMPDIR " << quoted(dir + "/temp") << "\n"
          << "CREATEPKTDIR " << quoted(dir + "/temp") << "\n"
          << "PACKETDIR " << quoted(dir + "/packets") << "\n"
          << "MSG_HIGHWATER\n"
          << "AKA " << address(node) << "\nDOMAIN " << quoted(kDomain) << "\n";
    for (const Node link : links) prefs << "NODE " << address(link) << " \"\" " << quoted(password(link)) << "\n";
    prefs << "NETMAIL \"NETMAIL\" " << address(node) << " MSG " << quoted(dir + "/netmail") << "\n"
          << "AREA \"BAD\" " << address(node) << " MSG " << quoted(dir + "/bad") << "\n"
          << "AREA " << quoted(kEchoTag) << " " << address(node) << " MSG " << quoted(areaDirectory(node)) << "\n"
          << "EXPORT";
    // EXPORT lists the neighbours that get the area's messages. On the hub these are both boards,
    // which is how a message from A goes on to B.
    for (const Node link : links) prefs << " " << address(link);
    prefs << "\n";

    // binkd: the outbound is the domain's, for the zone of the node's address.
    std::ofstream cfg(dir + "/binkd.cfg");
    // conlog sends the log to the console too; startServers() and call() search that output for
    // their phrases, so lowering the level could hide them.
    cfg << "log " << dir << "/binkd.log\nloglevel 4\nconlog 4\n"
        << "domain " << kDomain << " " << dir << "/outbound " << kZone << "\n"
        << "address " << address(node) << "@" << kDomain << "\n"
        << "sysname " << quoted(kNames[index(node)]) << "\nsysop \"Sysop\"\nlocation \"loopback\"\n"
        << "nodeinfo 115200,TCP,BINKP\n"
        << "listen 127.0.0.1\niport " << servers_[index(node)].port << "\n"
        << "pid-file " << dir << "/binkd.pid\n"
        << "inbound " << dir << "/inbound\n"
        << "inbound-nonsecure " << dir << "/inbound-insecure\n"
        << "temp-inbound " << dir << "/inbound-temp\n";
    for (const Node link : links) {
      cfg << "node " << address(link) << "@" << kDomain << " 127.0.0.1:" << servers_[index(link)].port << " "
          << password(link) << "\n";
    }
  }
}

::testing::AssertionResult FtnNetwork::start() {
  for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
    // All three ports are renewed even if only one was taken, because the files refer to each
    // other's ports and are rewritten together.
    for (Server& server : servers_) server.port = freeLoopbackPort();
    writeConfigurations();
    auto started = startServers();
    if (started) return started;
    transcript_ += "servers not started (" + std::string(started.message()) + "); new ports\n";
    // Servers that did come up in the failed attempt still run with the old ports and must end
    // before the next one.
    stopServers();
  }
  return ::testing::AssertionFailure() << "the binkd servers did not start\n" << describe();
}

::testing::AssertionResult FtnNetwork::startServers() {
  for (const Node node : {Node::kHub, Node::kBoardA, Node::kBoardB}) {
    const std::string dir = nodeDir(node);
    const std::string log = dir + "/server.out";
    // Until the new child opens its log, the loop below could otherwise read the output of an
    // earlier attempt.
    std::filesystem::remove(log);
    const std::string config = dir + "/binkd.cfg";
    const pid_t pid = ::fork();
    // Child and parent both call setpgid, so the group exists whichever of them runs first;
    // stopServers() needs it to signal the server together with its sessions.
    if (pid == 0) {
      ::setpgid(0, 0);
      // Opened before close_range, which only marks descriptors from 3 up to close at exec; the
      // copies on 0 to 2 stay open. If exec fails the child exits with 127 and the loop below
      // reports it as ended.
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int in = ::open("/dev/null", O_RDONLY);
      ::dup2(in, STDIN_FILENO);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
      ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);  // nothing of the test's reaches the server
      ::execl(binkd_.c_str(), binkd_.c_str(), "-s", config.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (pid < 0) return ::testing::AssertionFailure() << "fork";
    ::setpgid(pid, pid);
    Server& server = servers_[index(node)];
    // Stored before the wait, so that after a timeout stopServers() can still find and end this
    // server.
    server.pid = pid;
    const std::string listening = "listen on 127.0.0.1:" + std::to_string(server.port);
    const auto deadline = std::chrono::steady_clock::now() + kListenTimeout;
    while (readAll(log).find(listening) == std::string::npos) {
      int status = 0;
      // This waitpid has reaped the child, so its number may be given to another process; -1 keeps
      // stopServers() from signalling it.
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        server.pid = -1;
        return ::testing::AssertionFailure() << kNames[index(node)] << "'s binkd ended:\n" << readAll(log);
      }
      if (std::chrono::steady_clock::now() > deadline) {
        return ::testing::AssertionFailure() << kNames[index(node)] << "'s binkd never listened:\n" << readAll(log);
      }
      std::this_thread::sleep_for(5ms);
    }
  }
  return ::testing::AssertionSuccess();
}

void FtnNetwork::stopServers() {
  for (Server& server : servers_) {
    // Skips servers never started or already stopped, which makes a repeated call harmless. It
    // also matters for kill: a pid of 0 would signal the test's own process group.
    if (server.pid <= 0) continue;
    // The server's sessions run in its group; ended with it while it is not yet reaped.
    ::kill(-server.pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    siginfo_t ended{};
    for (;;) {
      // WNOWAIT leaves the ended server as a zombie, so its pid, which is also the group's number,
      // cannot be reused before the last SIGKILL to the group. That signal ends any session that
      // outlived the server, and only then does waitpid reap it. si_pid is cleared each round so
      // that a match can only come from this call.
      ended.si_pid = 0;
      ::waitid(P_PID, static_cast<id_t>(server.pid), &ended, WEXITED | WNOHANG | WNOWAIT);
      if (ended.si_pid == server.pid) break;
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(-server.pid, SIGKILL);
        break;
      }
      std::this_thread::sleep_for(5ms);
    }
    ::kill(-server.pid, SIGKILL);
    ::waitpid(server.pid, nullptr, 0);
    server.pid = -1;
  }
}

::testing::AssertionResult FtnNetwork::record(const std::string& what, const CommandResult& result, bool ok,
                                              const std::string& why) {
  // Appended before the outcome is judged, so the describe() text in a failure already includes
  // the command that failed.
  transcript_ += "$ " + what + "  (exit " + std::to_string(result.exitCode) + ", " +
                 std::to_string(result.took.count()) + " ms" + (result.timedOut ? ", timed out" : "") + ")\n" +
                 result.output;
  if (ok && result.exitCode == 0 && !result.timedOut) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << " failed" << (why.empty() ? "" : ": " + why) << "\n"
                                       << describe();
}

::testing::AssertionResult FtnNetwork::crashmail(Node node, const std::string& command) {
  const std::string dir = nodeDir(node);
  const CommandResult result = runCommand({crashmail_, "SETTINGS", dir + "/crashmail.prefs", command}, dir,
                                          kTossTimeout);
  // crashmail exits 0 even when it could not write a file; its log says so.
  std::string why;
  // `why` serves as both verdict and explanation: the command passes only if it is still empty at
  // the end. With several signs in the output the last one in this list is reported.
  for (const char* sign : {"Unable to", "Error:", "Failed to"}) {
    if (result.output.find(sign) != std::string::npos) why = std::string("it said \"") + sign + "\"";
  }
  std::string left;
  // Only a TOSS is held to this; a file still in the inbound means mail that was not taken in,
  // even if the exit code is 0.
  if (command == "TOSS" && !directoryEmpty(dir + "/inbound", left)) why += " left in the inbound:" + left;
  return record(std::string(kNames[index(node)]) + ": crashmail " + command, result, why.empty(), why);
}

::testing::AssertionResult FtnNetwork::scan(Node node) { return crashmail(node, "SCAN"); }
::testing::AssertionResult FtnNetwork::toss(Node node) { return crashmail(node, "TOSS"); }

::testing::AssertionResult FtnNetwork::call(Node from, Node to) {
  const std::string dir = nodeDir(from);
  const CommandResult result =
      runCommand({binkd_, "-p", "-P", address(to) + "@" + kDomain, dir + "/binkd.cfg"}, dir, kCallTimeout);
  // binkd also exits 0 after a failed call; the session's last line says how it went.
  const bool ended = result.output.find("done (to " + address(to) + "@" + kDomain + ", OK") != std::string::npos;
  // For a call to board A the output must contain "done (to 99:1/101@wallnet, OK"; a session that
  // ended any other way lacks the "OK".
  return record(std::string(kNames[index(from)]) + ": binkd -p -P " + address(to), result, ended,
                ended ? "" : "no session ended OK");
}

::testing::AssertionResult FtnNetwork::carry(Node from, Node to) {
  // Each step works on the files the one before it left, so the order is fixed: the hub's toss has
  // to come between the two calls, as it turns what arrived into mail queued for `to`. The first
  // failure is returned at once and the later steps do not run.
  if (auto step = scan(from); !step) return step;
  if (auto step = call(from, Node::kHub); !step) return step;
  if (auto step = toss(Node::kHub); !step) return step;
  if (auto step = call(Node::kHub, to); !step) return step;
  return toss(to);
}

// The server logs are read afresh on each call and show the latest attempt only; what a failed
// start reported is kept in the transcript.
std::string FtnNetwork::describe() const {
  std::string text = "--- commands\n" + transcript_;
  for (const char* name : kNames) text += std::string("--- ") + name + "'s server\n" + readAll(scratch_.file(std::string(name) + "/server.out"));
  return text;
}

}  // namespace e2e::ftn
