#pragma once
// The colour sink over the kit's terminal output: the caller and the local mirror.
// Before the session opens every call does nothing (error code kErrNoSession).
#include "doorkit/api.h"
#include "doorkit/colour_sink.h"
#include "doorkit/kit.h"

namespace doorkit {

class DOORKIT_API TerminalSink final : public ColourSink {
 public:
  explicit TerminalSink(Kit& kit) : kit_(kit) {}

  void writeText(std::string_view text) override;
  void setForeground(std::uint8_t colour) override;  // the caller's background kept
  void setBackground(std::uint8_t colour) override;  // the caller's foreground kept
  void endLine() override;                           // CR LF on both sides

 private:
  Kit& kit_;
};

}  // namespace doorkit
