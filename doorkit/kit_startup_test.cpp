/*
 * Checks the record as start-up leaves it, before any session is opened. The fixture has already
 * run the start-up, so the test does nothing but compare fields. Values that depend on the
 * machine, the system version and the colours, are checked by their form or against what the
 * platform reports, so that the test passes on different hosts.
 */
#include "doorkit/kit_startup.h"

#include <gtest/gtest.h>

#include <string>

#include "doorkit/default_handlers.h"
#include "doorkit/testing/started_kit_rig.h"
#include "platform/local_screen.h"

namespace doorkit {
namespace {

using KitStartupTest = testing::StartedKit;

// "Linux v", the major version, ".", the minor version in at least two digits.
bool isOsDescription(const std::string& text) {
  const std::string prefix = "Linux v";
  if (text.rfind(prefix, 0) != 0) return false;
  const std::size_t dot = text.find('.', prefix.size());
  // Asks for a dot, at least one character before it and two after it. "Linux v6.01" has 11 - 8 -
  // 1 = 2 and passes, while "Linux v6.1" has 1 and fails.
  if (dot == std::string::npos || dot == prefix.size() || text.size() - dot - 1 < 2) return false;
  // Just the first dot is exempt, so a text with a second one, such as a patch level, is refused.
  for (std::size_t i = prefix.size(); i < text.size(); ++i)
    if (i != dot && (text[i] < '0' || text[i] > '9')) return false;
  return true;
}

TEST_F(KitStartupTest, StartValues) {
  const Session& s = session;
  EXPECT_EQ(console.attribute(), 0x07);
  EXPECT_EQ(s.caller.lastCallDate.str(), "01/01/80");
  EXPECT_EQ(s.caller.homePhone.str(), "000-000-0000");
  EXPECT_EQ(s.caller.dataPhone.str(), "000-000-0000");
  EXPECT_EQ(s.caller.userName.str(), "");
  EXPECT_EQ(s.caller.pageLength, 25);
  // Start-up does not assign this field itself; like the false flags and zero codes below, it
  // shows that the record was cleared first.
  EXPECT_EQ(s.caller.emulation, kPlain);
  EXPECT_TRUE(s.options.plainColourLock);
  EXPECT_TRUE(s.options.localBell);
  EXPECT_TRUE(s.options.idleRelease);
  EXPECT_FALSE(s.statusLine.showNode);
  EXPECT_TRUE(s.options.localInput);
  EXPECT_TRUE(s.options.remoteInput);
  EXPECT_TRUE(s.options.localEcho);
  EXPECT_TRUE(s.options.remoteOutput);
  EXPECT_FALSE(s.terminal.blink);
  EXPECT_TRUE(s.options.waitForKey);
  EXPECT_TRUE(s.options.timeAccounting);
  EXPECT_EQ(s.options.inactivityLimit, 180);
  EXPECT_EQ(s.caller.nodeNumber, 1);
  EXPECT_EQ(s.statusLine.drawnRow, 0);
  EXPECT_EQ(s.statusLine.gap, 1);
  EXPECT_EQ(s.statusLine.row, 25);
  EXPECT_EQ(s.options.exitCode, 0);
  EXPECT_EQ(s.errorCode, kErrNone);
  EXPECT_FALSE(s.open);
  EXPECT_FALSE(s.driver.online);
  EXPECT_EQ(s.statusLine.productName.str(), "bmFossil Driver Unit");
  EXPECT_EQ(s.statusLine.productVersion.str(), "1.02");
  EXPECT_EQ(s.statusLine.productAuthor.str(), "Quennell");
  // Built separately from the character literals, so a wrong bound in the start-up code would show
  // as a longer or shorter text.
  std::string printable;
  for (char c = ' '; c <= '~'; ++c) printable.push_back(c);
  EXPECT_EQ(s.options.allowedCharacters.str(), printable);

  EXPECT_EQ(s.environment.multitasker, kNoMultitasker);
  EXPECT_FALSE(s.environment.shareFlag);
  EXPECT_TRUE(isOsDescription(s.environment.osDescription.str())) << s.environment.osDescription.str();
  // Either branch may run, depending on the terminal the tests are started from.
  if (platform::consoleHasColours()) {
    EXPECT_EQ(s.statusLine.colours, kColourStatusColours);
    EXPECT_FALSE(s.statusLine.monochrome);
  } else {
    for (const std::uint8_t c : s.statusLine.colours) EXPECT_EQ(c, kMonochromeStatusColour);
    EXPECT_TRUE(s.statusLine.monochrome);
  }

  EXPECT_EQ(s.hooks.localKeyFilter, &defaultKeyFilter);
  EXPECT_EQ(s.hooks.remoteKeyFilter, &defaultKeyFilter);
  EXPECT_EQ(s.hooks.lowTimeWarning, &defaultLowTimeWarning);
  EXPECT_EQ(s.hooks.carrierLost, &defaultCarrierLost);
  EXPECT_EQ(s.hooks.inactivityTimeout, &defaultInactivityTimeout);
  EXPECT_EQ(s.hooks.timeLimitExceeded, &defaultTimeLimitExceeded);
  // Their default is local to the start-up source and cannot be named here, so it is enough that
  // both are set.
  ASSERT_NE(s.hooks.exitHook, nullptr);
  ASSERT_NE(s.hooks.openHook, nullptr);
  EXPECT_EQ(defaultKeyFilter(kit, 'x'), 'x');
  // Zero must come back as zero, since readKey() takes that for no key.
  EXPECT_EQ(defaultKeyFilter(kit, 0), 0);
}

}  // namespace
}  // namespace doorkit
