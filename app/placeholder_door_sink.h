#pragma once
// Stand-in for the door sink until the kit's terminal output is wired in; it
// drops everything, as the real one does before a session is open. Delete when
// app/door_sink.h exists.
#include "app/colour_sink.h"

namespace walltag {

class PlaceholderDoorSink final : public ColourSink {
 public:
  void writeText(std::string_view) override {}
  void setForeground(std::uint8_t) override {}
  void setBackground(std::uint8_t) override {}
  void endLine() override {}
};

}  // namespace walltag
