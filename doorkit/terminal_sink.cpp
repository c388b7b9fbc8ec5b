/*
 * Forwards each sink call to the free function for the same kit, so session checks, echo and
 * remembered colours are handled there.
 */
#include "doorkit/terminal_sink.h"

#include "doorkit/terminal.h"

namespace doorkit {

void TerminalSink::writeText(std::string_view text) { doorkit::writeText(kit_, text); }

void TerminalSink::setForeground(std::uint8_t colour) { doorkit::setForeground(kit_, colour); }

void TerminalSink::setBackground(std::uint8_t colour) { doorkit::setBackground(kit_, colour); }

void TerminalSink::endLine() { doorkit::writeLines(kit_, "", 1); }

}  // namespace doorkit
