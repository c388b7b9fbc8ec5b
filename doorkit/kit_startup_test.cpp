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
  if (dot == std::string::npos || dot == prefix.size() || text.size() - dot - 1 < 2) return false;
  for (std::size_t i = prefix.size(); i < text.size(); ++i)
    if (i != dot && (text[i] < '0' || text[i] > '9')) return false;
  return true;
}

TEST_F(KitStartupTest, StartValues) {
  const Session& s = session;
  EXPECT_EQ(console.attribute(), 0x07);
  EXPECT_EQ(s.lastCallDate.str(), "01/01/80");
  EXPECT_EQ(s.homePhone.str(), "000-000-0000");
  EXPECT_EQ(s.dataPhone.str(), "000-000-0000");
  EXPECT_EQ(s.userName.str(), "");
  EXPECT_EQ(s.pageLength, 25);
  EXPECT_EQ(s.emulation, kPlain);
  EXPECT_EQ(s.plainColourLock, 1);
  EXPECT_EQ(s.localBell, 1);
  EXPECT_EQ(s.idleRelease, 1);
  EXPECT_EQ(s.showNode, 0);
  EXPECT_EQ(s.localInput, 1);
  EXPECT_EQ(s.remoteInput, 1);
  EXPECT_EQ(s.localEcho, 1);
  EXPECT_EQ(s.remoteOutput, 1);
  EXPECT_EQ(s.blink, 0);
  EXPECT_EQ(s.waitForKey, 1);
  EXPECT_EQ(s.timeAccounting, 1);
  EXPECT_EQ(s.inactivityLimit, 180);
  EXPECT_EQ(s.nodeNumber, 1);
  EXPECT_EQ(s.drawnStatusRow, 0);
  EXPECT_EQ(s.statusGap, 1);
  EXPECT_EQ(s.statusRow, 25);
  EXPECT_EQ(s.exitCode, 0);
  EXPECT_EQ(s.errorCode, kErrNone);
  EXPECT_EQ(s.sessionOpen, 0);
  EXPECT_EQ(s.online, 0);
  EXPECT_EQ(s.productName.str(), "bmFossil Driver Unit");
  EXPECT_EQ(s.productVersion.str(), "1.02");
  EXPECT_EQ(s.productAuthor.str(), "Quennell");
  std::string printable;
  for (char c = ' '; c <= '~'; ++c) printable.push_back(c);
  EXPECT_EQ(s.allowedCharacters.str(), printable);

  EXPECT_EQ(s.multitasker, kNoMultitasker);
  EXPECT_EQ(s.shareFlag, 0);
  EXPECT_TRUE(isOsDescription(s.osDescription.str())) << s.osDescription.str();
  if (platform::consoleHasColours()) {
    EXPECT_EQ(s.statusColours, kColourStatusColours);
    EXPECT_EQ(s.monochrome, 0);
  } else {
    for (const std::uint8_t c : s.statusColours) EXPECT_EQ(c, kMonochromeStatusColour);
    EXPECT_EQ(s.monochrome, 1);
  }

  EXPECT_EQ(s.hooks.localKeyFilter, &defaultKeyFilter);
  EXPECT_EQ(s.hooks.remoteKeyFilter, &defaultKeyFilter);
  EXPECT_EQ(s.hooks.lowTimeWarning, &defaultLowTimeWarning);
  EXPECT_EQ(s.hooks.carrierLost, &defaultCarrierLost);
  EXPECT_EQ(s.hooks.inactivityTimeout, &defaultInactivityTimeout);
  EXPECT_EQ(s.hooks.timeLimitExceeded, &defaultTimeLimitExceeded);
  ASSERT_NE(s.hooks.exitHook, nullptr);
  ASSERT_NE(s.hooks.openHook, nullptr);
  EXPECT_EQ(defaultKeyFilter(kit, 'x'), 'x');
  EXPECT_EQ(defaultKeyFilter(kit, 0), 0);
}

}  // namespace
}  // namespace doorkit
