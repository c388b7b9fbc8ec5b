#pragma once
// The colour sink over the kit's terminal output: the caller and the local mirror.
// Before the session opens every call does nothing, since doorkit::requireOpenSession()
// stops it.
#include "app/colour_sink.h"

namespace doorkit {
struct Kit;
}

namespace walltag {

class DoorSink final : public ColourSink {
 public:
  explicit DoorSink(doorkit::Kit& kit) : kit_(kit) {}

  void writeText(std::string_view text) override;
  void setForeground(std::uint8_t colour) override;  // the caller's background kept
  void setBackground(std::uint8_t colour) override;  // the caller's foreground kept
  void endLine() override;                           // CR LF on both sides

 private:
  doorkit::Kit& kit_;
};

}  // namespace walltag
