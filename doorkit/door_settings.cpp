/*
 * Writes a door's choices straight into the kit's session record; the hook table goes out as a
 * copy, so changes to it count only once setHooks() stores it.
 */
#include "doorkit/door_settings.h"

namespace doorkit {

HookTable hooks(const Kit& kit) { return kit.session.hooks; }

void setHooks(Kit& kit, const HookTable& table) { kit.session.hooks = table; }

void setInactivityLimit(Kit& kit, std::uint16_t seconds) { kit.session.options.inactivityLimit = seconds; }

void setExitCode(Kit& kit, std::uint8_t code) { kit.session.options.exitCode = code; }

// A member left unset in `texts` is an empty view and still overwrites the earlier text.
void setStatusTexts(Kit& kit, const StatusTexts& texts) {
  StatusLineState& line = kit.session.statusLine;
  line.productName = texts.productName;
  line.productVersion = texts.productVersion;
  line.productAuthor = texts.productAuthor;
  line.note = texts.note;
}

void showProductLine(Kit& kit, bool shown) { kit.session.statusLine.secondLine = shown; }

void showNodeNumber(Kit& kit, bool shown) { kit.session.statusLine.showNode = shown; }

}  // namespace doorkit
