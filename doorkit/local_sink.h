#pragma once
// The colour sink over the local console alone, for a door's local phase.
#include "doorkit/api.h"
#include "doorkit/colour_sink.h"

namespace platform {
class Console;
}

namespace doorkit {

class DOORKIT_API LocalSink final : public ColourSink {
 public:
  explicit LocalSink(platform::Console& console) : console_(console) {}  // the kit's, kit.console

  void writeText(std::string_view text) override;       // at the cursor, current attribute
  void setForeground(std::uint8_t colour) override;     // background kept, blinking off
  void setBackground(std::uint8_t colour) override;     // foreground and blinking kept
  void endLine() override;                              // CR LF

 private:
  platform::Console& console_;
};

}  // namespace doorkit
