/*
 * Runs chooseCallerLine() over a table of comm types, handles and open descriptors, and checks
 * both the descriptor it returns and what it does to the session's driver fields. A fake
 * LineChoice answers from plain sets, so no real socket or terminal is opened. Each row builds a
 * new Session in the state the drop file reader would leave, so rows cannot affect one another.
 */
#include "doorkit/caller_line.h"

#include <gtest/gtest.h>

#include <set>

#include "doorkit/door32_sys.h"

namespace doorkit {
namespace {

// Descriptors as the door would find them; records what the line was pointed at.
class FakeLineChoice final : public platform::LineChoice {
 public:
  bool settingGiven() const override { return setting; }
  bool isSocket(int fd) const override { return sockets.count(fd) != 0; }
  bool isTerminal(int fd) const override { return terminals.count(fd) != 0; }
  void useDescriptor(int fd) override { used = fd; }

  bool setting = false;
  std::set<int> sockets;
  std::set<int> terminals;
  // Starts at kKeepLine, so a descriptor passed to useDescriptor() would show up in the last check
  // of the loop.
  int used = kKeepLine;
};

TEST(CallerLineTest, CommTypeAndHandleChooseTheLine) {
  // The descriptor chooseCallerLine() tests as STDIN_FILENO to tell WWIV's STDIO mode.
  constexpr int kStdin = 0;
  struct Case {
    const char* label;
    DropFileKind kind;
    int commType, handle;
    bool setting;
    std::set<int> sockets, terminals;
    int expected;
    bool remote;  // the record afterwards
  };
  const Case cases[] = {
      {"telnet: the socket on line 2", DropFileKind::kDoor32Sys, 2, 10, false, {10}, {}, 10, true},
      {"telnet: a terminal on line 2", DropFileKind::kDoor32Sys, 2, 5, false, {}, {5}, 5, true},
      {"telnet: DOORKIT_LINE wins", DropFileKind::kDoor32Sys, 2, 10, true, {10}, {}, kKeepLine, true},
      {"telnet: handle -1 keeps stdio", DropFileKind::kDoor32Sys, 2, -1, false, {}, {}, kKeepLine, true},
      {"telnet: a handle that is not open", DropFileKind::kDoor32Sys, 2, 10, false, {}, {}, kKeepLine, true},
      {"serial: the line as set", DropFileKind::kDoor32Sys, 1, 10, false, {10}, {}, kKeepLine, true},
      {"local: no socket behind the handle", DropFileKind::kDoor32Sys, 0, 10, false, {}, {}, kKeepLine, false},
      {"local: a terminal is no socket", DropFileKind::kDoor32Sys, 0, 10, false, {}, {10}, kKeepLine, false},
      {"WWIV default mode: the socket", DropFileKind::kDoor32Sys, 0, 10, false, {10}, {}, 10, true},
      {"WWIV STDIO mode: the pty on stdin", DropFileKind::kDoor32Sys, 0, 10, false, {10}, {kStdin}, kKeepLine,
       true},
      {"WWIV with DOORKIT_LINE", DropFileKind::kDoor32Sys, 0, 10, true, {10}, {}, kKeepLine, true},
      {"DOOR.SYS names no descriptor", DropFileKind::kDoorSys, kNoCommValue, kNoCommValue, false, {0, 1}, {},
       kKeepLine, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Session session;
    session.dropFile.kind = c.kind;
    session.dropFile.commType = c.commType;
    session.dropFile.commHandle = c.handle;
    // Above 0, so makeRemote() copies it to baudRate instead of falling back to kNominalRate.
    session.driver.connectRate = 19200;
    // Comm type 0 starts as a local call with port and rate 0, as readDoor32Sys() leaves it; the
    // other rows start remote. A comm type 0 row that ends with port 1 and rate 19200 therefore
    // shows that chooseCallerLine() made the call remote itself.
    if (c.commType == kCommLocal) {
      session.driver.portNumber = session.driver.baudRate = 0;
    } else {
      makeRemote(session);
    }
    FakeLineChoice choice;
    choice.setting = c.setting;
    choice.sockets = c.sockets;
    choice.terminals = c.terminals;
    EXPECT_EQ(chooseCallerLine(session, choice), c.expected);
    EXPECT_EQ(session.driver.baudRate, c.remote ? 19200 : 0);
    EXPECT_EQ(session.driver.portNumber, c.remote ? 1 : 0);
    EXPECT_EQ(choice.used, kKeepLine);  // the caller applies the choice
  }
}

}  // namespace
}  // namespace doorkit
