// editLine() over the kit and fake devices, fed keys, clock steps and a
// carrier drop in any order: the line it returns stays within its bounds and
// what the caller was shown matches it.
//
// Input: four setting bytes, then steps of two bytes (what, value).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "doorkit/kit.h"
#include "doorkit/kit_startup.h"
#include "doorkit/line_editor.h"
#include "doorkit/session_open_close.h"
#include "doorkit/testing/kit_rig.h"
#include "fuzz/fuzz_check.h"
#include "platform/console.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/fake_process.h"
#include "platform/testing/recording_fossil.h"

namespace {

constexpr std::size_t kSettings = 4;
constexpr std::uint8_t kEnter = 0x0D;
constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kBell = 0x07;
constexpr char kMask = '*';
constexpr std::size_t kLineCapacity = 80;

// One step per poll of the local keyboard; once the steps are used up the
// sysop presses Enter, so every run ends.
class ScriptedKeys final : public platform::ConsoleHost {
 public:
  ScriptedKeys(const std::uint8_t* steps, std::size_t size, platform::testing::FakeClock& clock,
               platform::testing::RecordingFossil& fossil)
      : steps_(steps), size_(size), clock_(clock), fossil_(fossil) {}

  void present(const platform::Console&) override {}
  void beep() override {}
  int inputDescriptor() const override { return -1; }
  void pollKeys(platform::Console& console) override {
    if (next_ + 2 > size_) {
      console.pushKey(kEnter);
      return;
    }
    const std::uint8_t what = steps_[next_];
    const std::uint8_t value = steps_[next_ + 1];
    next_ += 2;
    switch (what % 8) {
      case 0: case 1: case 2: case 3: fossil_.incoming.push_back(value); break;  // the caller types
      case 4: console.pushKey(value); break;
      case 5: console.pushExtendedKey(value); break;
      case 6: clock_.advanceSeconds(value); break;
      default: fossil_.carrier = false; break;
    }
  }

 private:
  const std::uint8_t* steps_;
  std::size_t size_;
  std::size_t next_ = 0;
  platform::testing::FakeClock& clock_;
  platform::testing::RecordingFossil& fossil_;
};

// Handlers that return, as a door may install; losing the carrier still ends the input.
void quietWarning(doorkit::Kit& kit) { kit.session.watchdog.lowTimeWarned = true; }
void dropOnline(doorkit::Kit& kit) { kit.session.driver.online = false; }
void ignore(doorkit::Kit&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kSettings) return 0;
  const auto maxLength = static_cast<std::int16_t>(static_cast<std::int8_t>(data[0]));
  const bool upperCase = (data[1] & 1) != 0;
  const bool masked = (data[1] & 2) != 0;
  const bool returningHooks = (data[1] & 4) != 0;
  const bool ownSet = (data[1] & 8) != 0;
  const std::size_t preTypedLength = static_cast<std::size_t>(data[1] >> 4) * 6;  // 0..90
  const std::int32_t timeLeft = 10 + (data[3] >> 1) * 30;

  doorkit::testing::KitRig rig;
  auto& [clock, console, fossil, process, session, kit] = rig;
  ScriptedKeys keys(data + kSettings, size - kSettings, clock, fossil);
  console.setHost(&keys);
  doorkit::kitStartup(kit);
  session.options.idleRelease = false;  // a real wait would not move the fake clock

  if (ownSet) {
    // A chosen part of the printable characters, and the high half when asked.
    session.options.allowedCharacters.clear();
    for (int c = 0x20; c <= 0xFF; ++c) {
      const bool printable = c <= 0x7E && (data[2] >> (c & 7) & 1) != 0;
      const bool high = c >= 0x80 && (data[3] & 1) != 0;
      if (printable || high) session.options.allowedCharacters.push_back(static_cast<char>(c));
    }
  }
  const std::string allowed(session.options.allowedCharacters.view());
  std::string preTyped;
  for (std::size_t i = 0; i < preTypedLength && !allowed.empty(); ++i) preTyped += allowed[i * 13 % allowed.size()];
  session.options.preTypedText = preTyped;
  preTyped = session.options.preTypedText.str();  // as cut to the editor's 80
  if (masked) session.options.maskCharacter = kMask;

  doorkit::sessionOpen(kit, 1, 2400, 2400, "Fuzz Caller", "Fuzz Caller", timeLeft, doorkit::kAnsi, 25);
  if (returningHooks) {
    session.hooks.lowTimeWarning = quietWarning;
    session.hooks.carrierLost = dropOnline;
    session.hooks.inactivityTimeout = ignore;
    session.hooks.timeLimitExceeded = ignore;
  }
  fossil.sent.clear();

  platform::ShortString<80> line;
  try {
    line = doorkit::editLine(kit, maxLength, upperCase);
  } catch (const platform::testing::ExitCalled& exit) {
    // Only the kit's own handlers end the session from inside the editor.
    FUZZ_CHECK(!returningHooks);
    FUZZ_CHECK(exit.code == 0);
    return 0;
  }

  FUZZ_CHECK(session.options.preTypedText.empty());
  const std::size_t limit = static_cast<std::size_t>(std::clamp<int>(maxLength, 0, kLineCapacity));
  FUZZ_CHECK(line.size() <= std::max(limit, preTyped.size()));
  for (const char c : line.view()) FUZZ_CHECK(c == ' ' || allowed.find(c) != std::string::npos);

  if (!returningHooks) return 0;  // the default handlers write their own texts
  // Replay the echo on a model of the caller's line: BS moves back, bells do not print.
  std::string shown = preTyped;
  std::size_t cursor = shown.size();
  for (const char byte : fossil.sent) {
    const auto b = static_cast<std::uint8_t>(byte);
    if (b == kBell) continue;
    if (b == kBackspace) {
      if (cursor > 0) --cursor;
      continue;
    }
    if (cursor < shown.size())
      shown[cursor] = byte;
    else
      shown.push_back(byte);
    ++cursor;
  }
  FUZZ_CHECK(cursor == line.size());
  for (std::size_t i = cursor; i < shown.size(); ++i) FUZZ_CHECK(shown[i] == ' ');  // nothing stale
  if (!masked) FUZZ_CHECK(shown.substr(0, cursor) == line.view());
  return 0;
}
