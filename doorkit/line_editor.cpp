#include "doorkit/line_editor.h"

#include <algorithm>

#include "doorkit/key_input.h"
#include "doorkit/terminal.h"
#include "platform/ascii.h"

namespace doorkit {
namespace {

using Line = platform::ShortString<80>;

constexpr char kBackspace = 0x08;
constexpr char kTab = 0x09;
constexpr char kEnter = 0x0D;
constexpr char kEraseLine = 0x18;  // Ctrl-X
constexpr char kEraseWord = 0x19;  // Ctrl-Y
constexpr std::string_view kEditingKeys = "\x08\x09\x0D\x18\x19";
constexpr int kTabWidth = 5;  // blanks per TAB at most

void erase(Kit& kit, Line& line, std::size_t count) {
  if (count == 0) return;
  eraseCharacters(kit, static_cast<std::int16_t>(count));
  line.pop_back(count);
}

bool accepted(const Kit& kit, char key, bool full) {
  // Once full, only these four: no TAB and no text. Compared here rather than searched
  // for, since a flood at a full line asks this for every key.
  if (full) return key == kBackspace || key == kEnter || key == kEraseLine || key == kEraseWord;
  return charInSet(key, kEditingKeys) || charInSet(key, kit.session.options.allowedCharacters);
}

// Applies one accepted key; true when it ends the input.
bool apply(Kit& kit, Line& line, char key, int maxLength) {
  switch (key) {
    case kEraseWord:
      while (!line.empty() && line.back() != ' ') erase(kit, line, 1);
      if (!line.empty()) erase(kit, line, 1);
      return false;
    case kEraseLine:
      erase(kit, line, line.size());
      return false;
    case kTab: {
      const int count = std::min(maxLength - static_cast<int>(line.size()), kTabWidth);
      for (int i = 0; i < count; ++i) {
        writeText(kit, " ");
        line.push_back(' ');
      }
      return false;
    }
    case kBackspace:
      erase(kit, line, line.empty() ? 0 : 1);
      return false;
    case kEnter:
      return true;
    default: {
      const char mask = kit.session.options.maskCharacter;
      const char echo = mask != 0 ? mask : key;
      writeText(kit, std::string_view(&echo, 1));
      line.push_back(key);
      return false;
    }
  }
}

}  // namespace

bool charInSet(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

Line editLine(Kit& kit, std::int16_t maxLength, bool upperCase) {
  Session& s = kit.session;
  // The line holds 80 characters; a larger maximum would echo what it cannot keep.
  const int limit = std::min<int>(maxLength, static_cast<int>(Line::kCapacity));
  Line line = s.options.preTypedText;  // already on the screen: nothing is written for it
  s.options.preTypedText.clear();

  for (;;) {
    const bool full = static_cast<int>(line.size()) >= limit;
    char key = 0;
    bool taken = false;
    do {
      key = static_cast<char>(readKey(kit));
      if (upperCase) key = platform::asciiUpper(key);
      taken = accepted(kit, key, full);
    } while (!taken && s.driver.online);
    if (taken && apply(kit, line, key, limit)) break;
    if (!s.driver.online) break;
  }
  return line;
}

}  // namespace doorkit
