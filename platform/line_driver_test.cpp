#include "platform/line_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "platform/process.h"
#include "platform/testing/in_child.h"

namespace platform {
namespace {

using namespace std::string_literals;

constexpr int kPort = 0;

// Reads what arrives on `fd` until it has been quiet for `quietMs`, or until its end.
std::string readAvailable(int fd, int quietMs = 100) {
  std::string got;
  char buf[4096];
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, quietMs) == 1) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

void writeAll(int fd, const std::string& bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

using platform::testing::inChild;

std::string fdSetting(int fd) { return "fd:" + std::to_string(fd); }

// More than the line holds at once: partial writes must go on to the end, in order.
void expectLargeOutputWhole(const char* setting, int peerFd) {
  constexpr std::size_t kTotal = 3 * 1024 * 1024;
  constexpr std::size_t kCycle = 251;  // every byte value but a few, never aligned to a buffer
  std::string got;
  std::thread reader([&] {
    char buf[65536];
    pollfd p{peerFd, POLLIN, 0};
    while (got.size() < kTotal && ::poll(&p, 1, 5000) == 1) {  // a lost byte fails, not hangs
      const ssize_t n = ::read(peerFd, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
  });
  LineDriver line(setting);
  ASSERT_EQ(line.initialize(kPort), Fossil::kInitOk);
  for (std::size_t i = 0; i < kTotal; ++i) line.transmit(kPort, static_cast<std::uint8_t>(i % kCycle));
  line.flushOutput(kPort);
  reader.join();
  EXPECT_FALSE(line.carrierLost());
  ASSERT_EQ(got.size(), kTotal);
  for (std::size_t i = 0; i < kTotal; ++i) {
    if (static_cast<std::uint8_t>(got[i]) != i % kCycle) FAIL() << "byte " << i;
  }
  line.deinitialize(kPort);
}

TEST(LineDriverSettingTest, IdentificationNamesTheLine) {
  struct Case {
    const char* setting;
    const char* identification;
  };
  const Case cases[] = {
      {nullptr, "Linux line driver on stdio"},
      {"", "Linux line driver on stdio"},
      {"stdio", "Linux line driver on stdio"},
      {"fd:3", "Linux line driver on fd:3"},
      {"/dev/ttyS0", "Linux line driver on /dev/ttyS0"},
  };
  for (const Case& c : cases) {
    LineDriver line(c.setting);
    DriverInfo info;
    line.driverInfo(kPort, info);
    EXPECT_STREQ(info.identification, c.identification) << (c.setting ? c.setting : "unset");
    EXPECT_EQ(info.fossilLevel, 5);
    EXPECT_EQ(info.revision, 0);
  }
}

TEST(LineDriverSettingTest, LineThatCannotBeOpenedDoesNotAnswer1954h) {
  const int closedFd = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(closedFd, 0);
  ::close(closedFd);
  const std::string closed = fdSetting(closedFd);
  const char* settings[] = {closed.c_str(), "fd:", "fd:x1", "fd:-1", "fd:12345678901",
                         "ttyS0",        "tcp:localhost:23", "/nonexistent/ttyS9"};
  for (const char* setting : settings) {
    LineDriver line(setting);
    EXPECT_NE(line.initialize(kPort), Fossil::kInitOk) << setting;
    EXPECT_EQ(line.status(kPort), 0) << setting;  // no carrier, nothing waiting
    EXPECT_EQ(line.inputDescriptor(), -1) << setting;
    line.transmit(kPort, 'x');  // harmless on a line that never opened
    line.flushOutput(kPort);
    line.deinitialize(kPort);
  }
}

class SocketLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
    setting_ = fdSetting(fds_[0]);
  }
  void TearDown() override {
    ::close(fds_[0]);
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  void closePeer() {
    ::close(fds_[1]);
    fds_[1] = -1;
  }
  int lineFd() const { return fds_[0]; }
  int peer() const { return fds_[1]; }

  int fds_[2] = {-1, -1};
  std::string setting_;
};

TEST_F(SocketLineTest, OpensOnAnInheritedDescriptor) {
  LineDriver line(setting_.c_str());
  EXPECT_EQ(line.inputDescriptor(), -1);
  ASSERT_EQ(line.initialize(kPort), Fossil::kInitOk);
  EXPECT_EQ(line.inputDescriptor(), lineFd());
  EXPECT_EQ(line.status(kPort), Fossil::kStatusCarrier);
  line.deinitialize(kPort);
  EXPECT_EQ(line.inputDescriptor(), -1);
  EXPECT_NE(::fcntl(lineFd(), F_GETFL), -1);  // an inherited descriptor stays open
}

TEST_F(SocketLineTest, OutputWaitsInTheBufferUntilAFlushPoint) {
  const std::pair<const char*, std::function<void(LineDriver&)>> points[] = {
      {"drain", [](LineDriver& l) { l.drain(); }},
      {"status", [](LineDriver& l) { l.status(kPort); }},
      {"receive", [](LineDriver& l) { l.receive(kPort); }},
      {"flush output", [](LineDriver& l) { l.flushOutput(kPort); }},
      {"deinitialize", [](LineDriver& l) { l.deinitialize(kPort); }},
  };
  for (const auto& [name, flush] : points) {
    LineDriver line(setting_.c_str());
    ASSERT_EQ(line.initialize(kPort), Fossil::kInitOk);
    for (const char c : "hello"s) line.transmit(kPort, static_cast<std::uint8_t>(c));
    EXPECT_EQ(readAvailable(peer(), 20), "") << name;
    flush(line);
    EXPECT_EQ(readAvailable(peer()), "hello") << name;
    line.deinitialize(kPort);
  }
}

TEST_F(SocketLineTest, FullBufferIsWrittenWithoutAFlush) {
  LineDriver line(setting_.c_str());
  ASSERT_EQ(line.initialize(kPort), Fossil::kInitOk);
  for (std::size_t i = 0; i < LineDriver::kOutputBufferSize + 1; ++i) line.transmit(kPort, 'a');
  EXPECT_EQ(readAvailable(peer()).size(), LineDriver::kOutputBufferSize);
  line.drain();
  EXPECT_EQ(readAvailable(peer()), "a");
}

TEST_F(SocketLineTest, LargeOutputArrivesWholeAndInOrder) {
  expectLargeOutputWhole(setting_.c_str(), peer());
}

TEST_F(SocketLineTest, TelnetCommandsNeverCountAsKeys) {
  LineDriver line(setting_.c_str());
  ASSERT_EQ(line.initialize(kPort), Fossil::kInitOk);
  writeAll(peer(), "\xff\xfd\x01\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0" "a\xff\xfb\x03" "b\xff\xff"s);
  EXPECT_EQ(line.status(kPort), Fossil::kStatusCarrier | Fossil::kStatusReceiveReady);
  EXPECT_EQ(line.receive(kPort), 'a');
  EXPECT_EQ(line.receive(kPort), 'b');
  EXPECT_EQ(line.receive(kPort), 0xFF);
  EXPECT_EQ(line.status(kPort), Fossil::kStatusCarrier);

  // Negotiation alone is no key, and one split over two reads is still removed.
  writeAll(peer(), "\xff\xfb");
  EXPECT_EQ(line.status(kPort), Fossil::kStatusCarrier);
  writeAll(peer(), "\x18" "c");
  EXPECT_EQ(line.status(kPort), Fossil::kStatusCarrier | Fossil::kStatusReceiveReady);
  EXPECT_EQ(line.receive(kPort), 'c');
  EXPECT_EQ(line.receive(kPort), 0);  // nothing waits: no blocking, no key
}

// Keys taken without a call and keys taken by receive() are one stream, in order; a
// key is offered only while status() would have nothing else to do, so queued output
// still goes out before the next key is taken.
TEST_F(SocketLineTest, ReadyKeysAreTheReceivedStreamInOrder) {
  LineDriver line(setting_.c_str());
  ASSERT_EQ(line.initialize(kPort), Fossil::kInitOk);
  std::uint8_t key = 0;
  EXPECT_FALSE(line.takeReadyKey(key));  // nothing asked of the line yet
  writeAll(peer(), "abcdef");
  EXPECT_EQ(line.status(kPort), Fossil::kStatusCarrier | Fossil::kStatusReceiveReady);
  ASSERT_TRUE(line.takeReadyKey(key));
  EXPECT_EQ(key, 'a');
  EXPECT_EQ(line.receive(kPort), 'b');
  ASSERT_TRUE(line.takeReadyKey(key));
  EXPECT_EQ(key, 'c');
  EXPECT_EQ(line.receiveWaiting(kPort), 3u);

  line.transmit(kPort, 'x');
  EXPECT_FALSE(line.takeReadyKey(key));  // status() must send the echo first
  EXPECT_EQ(readAvailable(peer(), 20), "");
  EXPECT_EQ(line.status(kPort), Fossil::kStatusCarrier | Fossil::kStatusReceiveReady);
  EXPECT_EQ(readAvailable(peer(), 20), "x");
  ASSERT_TRUE(line.takeReadyKey(key));
  EXPECT_EQ(key, 'd');
  EXPECT_EQ(line.receive(kPort), 'e');
  ASSERT_TRUE(line.takeReadyKey(key));
  EXPECT_EQ(key, 'f');
  EXPECT_FALSE(line.takeReadyKey(key));
  EXPECT_EQ(line.status(kPort), Fossil::kStatusCarrier);

  // Offered keys received before the end of the line still come, then carrier goes.
  writeAll(peer(), "gh");
  EXPECT_EQ(line.receive(kPort), 'g');
  closePeer();
  ASSERT_TRUE(line.takeReadyKey(key));
  EXPECT_EQ(key, 'h');
  EXPECT_EQ(line.status(kPort), 0);
  EXPECT_FALSE(line.takeReadyKey(key));
  line.deinitialize(kPort);
  EXPECT_FALSE(line.takeReadyKey(key));
}

TEST_F(SocketLineTest, ClosedPeerIsLostCarrierForGood) {
  LineDriver line(setting_.c_str());
  ASSERT_EQ(line.initialize(kPort), Fossil::kInitOk);
  writeAll(peer(), "q");
  closePeer();
  // The last key still arrives; the end of the line follows it.
  EXPECT_NE(line.status(kPort) & Fossil::kStatusReceiveReady, 0);
  EXPECT_EQ(line.receive(kPort), 'q');
  EXPECT_EQ(line.status(kPort), 0);
  EXPECT_TRUE(line.carrierLost());
  EXPECT_EQ(line.inputDescriptor(), -1);  // an idle wait must not spin on the end
  line.transmit(kPort, 'x');
  line.flushOutput(kPort);
  EXPECT_EQ(line.status(kPort), 0);
}

// Standard input redirected from a file: its end is the end of the call.
TEST(LineDriverEndTest, EndOfFileIsLostCarrier) {
  const int fd = ::open("/dev/null", O_RDWR);
  ASSERT_GE(fd, 0);
  const std::string setting = fdSetting(fd);
  LineDriver line(setting.c_str());
  ASSERT_EQ(line.initialize(kPort), Fossil::kInitOk);
  EXPECT_EQ(line.status(kPort), 0);
  EXPECT_EQ(line.inputDescriptor(), -1);
  line.deinitialize(kPort);
  ::close(fd);
}

TEST_F(SocketLineTest, WriteAfterThePeerClosedLosesCarrier) {
  LineDriver line(setting_.c_str());
  ASSERT_EQ(line.initialize(kPort), Fossil::kInitOk);
  closePeer();
  line.transmit(kPort, 'x');
  line.drain();  // EPIPE, not a signal
  EXPECT_TRUE(line.carrierLost());
  EXPECT_EQ(line.status(kPort) & Fossil::kStatusCarrier, 0);
}

TEST_F(SocketLineTest, PeerThatTakesNoOutputIsDroppedAfterTheStallLimit) {
  constexpr int kStallMs = 200;
  LineDriver line(setting_.c_str(), kStallMs);
  ASSERT_EQ(line.initialize(kPort), Fossil::kInitOk);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 16 * 1024 * 1024 && !line.carrierLost(); ++i) line.transmit(kPort, 'z');
  line.flushOutput(kPort);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(line.carrierLost());
  EXPECT_GE(took, std::chrono::milliseconds(kStallMs));
  EXPECT_LT(took, std::chrono::seconds(5));
}

// Keys read before a hang-up signal are the caller's last answer: carrier holds until
// they are taken, and nothing more is read from the line.
TEST(LineDriverSignalTest, KeysReceivedBeforeAHangUpAreTakenFirst) {
  const int status = inChild([] {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 2;
    const std::string setting = fdSetting(sv[0]);
    LineDriver line(setting.c_str());
    if (line.initialize(kPort) != Fossil::kInitOk) return 3;
    if (::write(sv[1], "yz", 2) != 2) return 4;
    if (line.receiveWaiting(kPort) != 2) return 5;  // still in the system's buffer
    if (line.status(kPort) != (Fossil::kStatusCarrier | Fossil::kStatusReceiveReady)) return 6;
    ::kill(::getpid(), SIGHUP);
    if (::write(sv[1], "after", 5) != 5) return 7;
    if (line.status(kPort) != (Fossil::kStatusCarrier | Fossil::kStatusReceiveReady)) return 8;
    if (line.receive(kPort) != 'y' || line.receive(kPort) != 'z') return 9;
    return line.status(kPort) == 0 && line.hangupSignalled() ? 0 : 1;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The exit-255 and file-error exits never flush; the caller must still get the last words.
TEST(LineDriverExitTest, QueuedOutputIsWrittenAtEveryExit) {
  const std::pair<const char*, void (*)()> waysOut[] = {
      {"std::exit", [] { std::exit(255); }},
      {"process exit", [] { SystemProcess().exit(255); }},
  };
  for (const auto& [name, leave] : waysOut) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    const int status = inChild([&, leave = leave] {
      ::close(sv[1]);
      const std::string setting = fdSetting(sv[0]);
      static LineDriver* line = nullptr;
      line = new LineDriver(setting.c_str());  // left alive: the exit alone must flush it
      if (line->initialize(kPort) != Fossil::kInitOk) return 3;
      for (const char c : "* Last words\r\n"s) line->transmit(kPort, static_cast<std::uint8_t>(c));
      leave();
      return 1;
    });
    ::close(sv[0]);
    EXPECT_EQ(readAvailable(sv[1]), "* Last words\r\n") << name;
    ::close(sv[1]);
    ASSERT_TRUE(WIFEXITED(status)) << name;
    EXPECT_EQ(WEXITSTATUS(status), 255) << name;
  }
}

class PtyLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    termios cooked{};
    ASSERT_EQ(::tcgetattr(slave_, &cooked), 0);
    cooked.c_lflag |= ICANON | ECHO | ISIG;  // the line mode a BBS hands a door
    ASSERT_EQ(::tcsetattr(slave_, TCSANOW, &cooked), 0);
    ASSERT_EQ(::tcgetattr(slave_, &cooked_), 0);
  }
  void TearDown() override {
    if (master_ >= 0) ::close(master_);
    ::close(slave_);
  }
  void expectCooked(const char* when) {
    termios now{};
    ASSERT_EQ(::tcgetattr(slave_, &now), 0);
    EXPECT_EQ(now.c_lflag, cooked_.c_lflag) << when;
    EXPECT_EQ(now.c_iflag, cooked_.c_iflag) << when;
    EXPECT_EQ(now.c_oflag, cooked_.c_oflag) << when;
    EXPECT_EQ(now.c_cflag, cooked_.c_cflag) << when;
  }

  int master_ = -1;
  int slave_ = -1;
  termios cooked_{};
};

bool isRaw(int fd) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return false;
  return (t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0 && (t.c_iflag & (ICRNL | IXON)) == 0 &&
         (t.c_cflag & CSIZE) == CS8 && (t.c_cflag & PARENB) == 0;
}

TEST_F(PtyLineTest, RawWhileOpenAndRestoredAtDeinitialize) {
  const std::string setting = fdSetting(slave_);
  LineDriver line(setting.c_str());
  ASSERT_EQ(line.initialize(kPort), Fossil::kInitOk);
  EXPECT_TRUE(isRaw(slave_));

  // A key comes without Enter, is not echoed, and ^C is a byte, not a signal.
  writeAll(master_, "k\x03");
  EXPECT_EQ(::poll(std::array{pollfd{slave_, POLLIN, 0}}.data(), 1, 1000), 1);
  EXPECT_EQ(line.status(kPort), Fossil::kStatusCarrier | Fossil::kStatusReceiveReady);
  EXPECT_EQ(line.receive(kPort), 'k');
  EXPECT_EQ(line.receive(kPort), 0x03);
  line.transmit(kPort, '>');
  line.flushOutput(kPort);
  EXPECT_EQ(readAvailable(master_), ">");  // no echo of the keys

  line.deinitialize(kPort);
  expectCooked("after deinitialize");
}

// Held at start, before any session: typing neither echoes nor signals, and whatever
// comes after (a session, or none) the terminal's own settings come back.
TEST_F(PtyLineTest, HeldTerminalMutesSignalsAndEchoUntilTheSessionAndIsRestored) {
  for (const bool session : {false, true}) {
    const int status = inChild([this, session] {
      ::dup2(slave_, STDIN_FILENO);
      ::dup2(slave_, STDOUT_FILENO);
      static LineDriver line(nullptr);
      line.holdTerminal();
      termios held{};
      if (::tcgetattr(STDIN_FILENO, &held) != 0 || (held.c_lflag & (ISIG | ECHO)) != 0) return 3;
      if ((held.c_lflag & ICANON) == 0) return 4;  // nothing else is touched yet
      if (session) {
        if (line.initialize(kPort) != Fossil::kInitOk || !isRaw(STDIN_FILENO)) return 5;
        line.deinitialize(kPort);
        termios after{};
        if (::tcgetattr(STDIN_FILENO, &after) != 0 || (after.c_lflag & ISIG) == 0) return 6;
      }
      std::exit(0);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "session " << session << " status " << status;
    expectCooked(session ? "after a session" : "after no session");
  }
}

// Standard input as the line: raw while the door runs, put back however it ends.
TEST_F(PtyLineTest, StdioTerminalIsRestoredOnEveryWayOut) {
  const std::pair<const char*, int> waysOut[] = {
      {"deinitialize", 0}, {"exit", -1}, {"SIGINT", SIGINT}, {"SIGQUIT", SIGQUIT}, {"SIGABRT", SIGABRT},
  };
  for (const auto& [name, how] : waysOut) {
    const int status = inChild([this, how = how] {
      ::dup2(slave_, STDIN_FILENO);
      ::dup2(slave_, STDOUT_FILENO);
      static LineDriver line(nullptr);
      if (line.initialize(kPort) != Fossil::kInitOk) return 3;
      if (!isRaw(STDIN_FILENO)) return 4;
      if (how == 0) {
        line.deinitialize(kPort);
        return 0;
      }
      if (how > 0) ::raise(how);
      std::exit(0);
    });
    if (how > 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == how) << name << " status " << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << " status " << status;
    }
    expectCooked(name);
    ::tcsetattr(slave_, TCSANOW, &cooked_);  // keep one failure from hiding the next
  }
}

TEST_F(PtyLineTest, ClosedMasterIsLostCarrier) {
  const std::string setting = fdSetting(slave_);
  LineDriver line(setting.c_str());
  ASSERT_EQ(line.initialize(kPort), Fossil::kInitOk);
  ::close(master_);
  master_ = -1;
  EXPECT_EQ(line.status(kPort), 0);
  EXPECT_EQ(line.status(kPort), 0);
  EXPECT_EQ(line.inputDescriptor(), -1);
  line.deinitialize(kPort);
}

// A device path is opened by the driver itself; a pty has no modem lines, so its
// carrier stands until the line ends.
TEST_F(PtyLineTest, DevicePathIsOpenedAndClosedByTheDriver) {
  char name[256];
  ASSERT_EQ(::ptsname_r(master_, name, sizeof name), 0);
  LineDriver line(name);
  EXPECT_EQ(std::string(line.identification()), "Linux line driver on "s + name);
  ASSERT_EQ(line.initialize(kPort), Fossil::kInitOk);
  const int fd = line.inputDescriptor();
  ASSERT_GE(fd, 0);
  EXPECT_NE(fd, slave_);
  EXPECT_TRUE(isRaw(slave_));

  line.transmit(kPort, 'h');
  line.transmit(kPort, 'i');
  line.drain();
  EXPECT_EQ(readAvailable(master_), "hi");
  writeAll(master_, "z");
  ASSERT_EQ(::poll(std::array{pollfd{fd, POLLIN, 0}}.data(), 1, 1000), 1);
  EXPECT_EQ(line.status(kPort), Fossil::kStatusCarrier | Fossil::kStatusReceiveReady);
  EXPECT_EQ(line.receive(kPort), 'z');

  line.deinitialize(kPort);
  expectCooked("after deinitialize");
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);  // the driver's own descriptor is closed
}

TEST_F(PtyLineTest, LargeOutputOnADeviceArrivesWholeAndInOrder) {
  char name[256];
  ASSERT_EQ(::ptsname_r(master_, name, sizeof name), 0);
  expectLargeOutputWhole(name, master_);
}

TEST(LineDriverEnvironmentTest, FactoryReadsTheLineFromTheEnvironment) {
  // The factory builds its line once per process, so look at it in a child.
  const int status = inChild([] {
    ::setenv("DOORKIT_LINE", "fd:7", 1);
    LineDriver& line = lineDriverFromEnvironment();
    if (&line != &lineDriverFromEnvironment()) return 1;
    return std::string(line.identification()) == "Linux line driver on fd:7" ? 0 : 2;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace platform
