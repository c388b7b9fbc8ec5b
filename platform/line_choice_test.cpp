/*
 * Checks the descriptor tests and the switch of the line to another descriptor, using a real
 * socket pair, pseudo-terminal and pipe. The second test follows one driver from holding a
 * terminal, through the switch, to a session on the socket.
 */
#include "platform/line_choice.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <string>

#include "platform/line_driver.h"

namespace platform {
namespace {

constexpr int kPort = 0;

class LineChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, socket_.data()), 0);
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(::pipe(pipe_.data()), 0);
  }
  void TearDown() override {
    for (const int fd : {socket_[0], socket_[1], master_, slave_, pipe_[0], pipe_[1]}) ::close(fd);
  }

  // The -1 values matter if SetUp() stops half-way: TearDown() still runs, and close(-1) merely
  // fails.
  std::array<int, 2> socket_{-1, -1};
  int master_ = -1;
  int slave_ = -1;
  std::array<int, 2> pipe_{-1, -1};
};

TEST_F(LineChoiceTest, SocketsAndTerminalsAreToldApart) {
  // Only fills the constructor's reference; the descriptor tests never use the line.
  LineDriver line(nullptr);
  const SystemLineChoice choice(line);
  const int closed = 1000;  // far above anything this test opens
  struct Case {
    const char* name;
    int fd;
    bool socket, terminal;
  };
  for (const Case& c : {Case{"socket", socket_[0], true, false}, Case{"pty", slave_, false, true},
                        Case{"pipe", pipe_[0], false, false}, Case{"closed", closed, false, false},
                        Case{"negative", -1, false, false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(choice.isSocket(c.fd), c.socket);
    EXPECT_EQ(choice.isTerminal(c.fd), c.terminal);
  }
}

// A terminal held at start for the setting gets its settings back when the drop file
// points the line elsewhere; the line then talks on the new descriptor.
TEST_F(LineChoiceTest, PointingTheLineAtADescriptorReleasesTheHeldTerminal) {
  termios cooked{};
  ASSERT_EQ(::tcgetattr(slave_, &cooked), 0);
  // Switched on explicitly so that holding the terminal makes a visible change, whatever settings
  // the pty began with.
  cooked.c_lflag |= ICANON | ECHO | ISIG;
  ASSERT_EQ(::tcsetattr(slave_, TCSANOW, &cooked), 0);
  const std::string setting = "fd:" + std::to_string(slave_);
  LineDriver line(setting.c_str());
  line.holdTerminal();
  termios held{};
  ASSERT_EQ(::tcgetattr(slave_, &held), 0);
  // Holding clears just these two flags; full raw mode waits for initialize().
  ASSERT_EQ(held.c_lflag & (ECHO | ISIG), 0u);

  SystemLineChoice choice(line);
  // Restores the old terminal first, then tries to hold the new descriptor. A socket is no
  // terminal, so nothing is held afterwards.
  choice.useDescriptor(socket_[0]);
  termios after{};
  ASSERT_EQ(::tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, cooked.c_lflag) << "the terminal's own settings are back";
  EXPECT_EQ(std::string(line.identification()), "Linux line driver on fd:" + std::to_string(socket_[0]));

  ASSERT_EQ(line.initialize(kPort), Fossil::kInitOk);
  EXPECT_EQ(line.inputDescriptor(), socket_[0]);
  line.transmit(kPort, '>');
  line.flushOutput(kPort);
  char got = 0;
  // flushOutput() has sent the byte by now, so this blocking read finds it at the socket's other
  // end.
  EXPECT_EQ(::read(socket_[1], &got, 1), 1);
  EXPECT_EQ(got, '>');
  line.deinitialize(kPort);
  // Closing must not write the saved settings to the old terminal again, nor may opening have made
  // it raw.
  ASSERT_EQ(::tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, cooked.c_lflag) << "the session never touched the old terminal";
}

}  // namespace
}  // namespace platform
