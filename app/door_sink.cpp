/*
 * Turns the sink calls made by the pipe-code interpreter into doorkit terminal calls on the kit it
 * holds.
 */
#include "app/door_sink.h"

#include "doorkit/terminal.h"

namespace walltag {

void DoorSink::writeText(std::string_view text) { doorkit::writeText(kit_, text); }

void DoorSink::setForeground(std::uint8_t colour) { doorkit::setForeground(kit_, colour); }

void DoorSink::setBackground(std::uint8_t colour) { doorkit::setBackground(kit_, colour); }

void DoorSink::endLine() { doorkit::writeLines(kit_, "", 1); }

}  // namespace walltag
