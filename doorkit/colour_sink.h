#pragma once
// Where the pipe-code interpreter sends what it finds: plain text and colour
// changes. The current colour lives in the sink, so it carries over between texts.
#include <cstdint>
#include <string_view>

#include "doorkit/api.h"

namespace doorkit {

class DOORKIT_API ColourSink {
 public:
  virtual ~ColourSink() = default;
  virtual void writeText(std::string_view text) = 0;
  virtual void setForeground(std::uint8_t colour) = 0;  // 0..15, blinking off
  virtual void setBackground(std::uint8_t colour) = 0;  // 0..7
  virtual void endLine() = 0;
};

}  // namespace doorkit
