/*
 * Carries out colour sink calls on the local console alone, so text written through it never
 * reaches the caller's line.
 */
#include "doorkit/local_sink.h"

#include "platform/console.h"

namespace doorkit {

void LocalSink::writeText(std::string_view text) { console_.write(text); }

void LocalSink::setForeground(std::uint8_t colour) { console_.textColor(colour); }

void LocalSink::setBackground(std::uint8_t colour) { console_.textBackground(colour); }

void LocalSink::endLine() { console_.write("\r\n"); }

}  // namespace doorkit
