#include "app/run_log.h"

#include <cstdio>

#include "app/colour_sink.h"
#include "app/message_stamp.h"
#include "app/pipe_codes.h"
#include "doorkit/door_settings.h"
#include "doorkit/hook_call.h"

namespace walltag {

namespace {

constexpr char kBlank = ' ';

struct DecisionText {
  Decision decision;
  std::string_view text;
};
constexpr DecisionText kDecisionTexts[] = {
    {Decision::kNone, ""},          {Decision::kDeclined, "declined"}, {Decision::kAborted, "aborted"},
    {Decision::kNotSaved, "not saved"}, {Decision::kSaved, "saved"},
};

struct KitEndText {
  KitEnd end;
  std::string_view text;
};
constexpr KitEndText kKitEndTexts[] = {
    {KitEnd::kNone, ""},
    {KitEnd::kLostCarrier, "lost carrier"},
    {KitEnd::kInactivity, "inactivity"},
    {KitEnd::kTimeLimit, "time limit"},
};

std::string_view textOf(Decision decision) {
  for (const DecisionText& entry : kDecisionTexts)
    if (entry.decision == decision) return entry.text;
  return {};
}

std::string_view textOf(KitEnd end) {
  for (const KitEndText& entry : kKitEndTexts)
    if (entry.end == end) return entry.text;
  return {};
}

// Collects what a pipe-coded text shows, without its colours.
class PlainText final : public ColourSink {
 public:
  void writeText(std::string_view text) override { text_ += text; }
  void setForeground(std::uint8_t) override {}
  void setBackground(std::uint8_t) override {}
  void endLine() override { text_ += kBlank; }
  std::string text_;
};

std::string withoutPipeCodes(std::string_view text) {
  PlainText plain;
  interpret(text, plain);
  return plain.text_;
}

// The log and the kit's own handlers, for the hook wrappers.
RunLog* activeLog = nullptr;
doorkit::HookTable wrapped{};

void onCarrierLost(doorkit::Kit& kit) {
  activeLog->kitEnded(KitEnd::kLostCarrier);
  doorkit::callHook(kit, wrapped.carrierLost);
}
void onInactivity(doorkit::Kit& kit) {
  activeLog->kitEnded(KitEnd::kInactivity);
  doorkit::callHook(kit, wrapped.inactivityTimeout);
}
void onTimeLimit(doorkit::Kit& kit) {
  activeLog->kitEnded(KitEnd::kTimeLimit);
  doorkit::callHook(kit, wrapped.timeLimitExceeded);
}
// sessionClose()'s last step before the program ends.
void onExit(doorkit::Kit& kit) {
  activeLog->finish(kit.session, kit.session.options.exitCode);
  doorkit::callHook(kit, wrapped.exitHook);
}

}  // namespace

void RunLog::refused(std::string_view reason) { refusal_ = cleanControlBytes(reason); }

void RunLog::fileError(std::string_view report) { fileError_ = cleanControlBytes(report); }

void RunLog::warned(std::string_view text) {
  warnings_ += "; warning: ";
  warnings_ += cleanControlBytes(text);
}

// A refusal or a file error says it all; otherwise the caller's decision, and the
// watchdog's end after it ("saved, then lost carrier": the message was kept). After a
// decision the door waits only at the pause prompt, for the one key that hands the
// caller back: a caller idle there to the inactivity limit had already gone when it
// came up (the BBS never passed the hang-up on), so the run ended by inactivity alone.
// A message saved before stays saved.
std::string RunLog::ending() const {
  if (!fileError_.empty()) return "file error: " + fileError_;
  if (!refusal_.empty()) return "refused: " + refusal_;
  const std::string_view decision = textOf(decision_);
  const std::string_view kitEnd = textOf(kitEnd_);
  if (kitEnd.empty()) return decision.empty() ? std::string("ended") : std::string(decision);
  if (decision.empty() || kitEnd_ == KitEnd::kInactivity) return std::string(kitEnd);
  return std::string(decision) + ", then " + std::string(kitEnd);
}

std::string RunLog::line(const doorkit::Session& session, int exitCode) {
  const platform::LocalTime t = clock_.localTime();
  char head[64];
  std::snprintf(head, sizeof head, "%04d-%02d-%02dT%02d:%02d:%02d node ", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  std::string text(head);
  char number[8];
  if (callerKnown_) {
    std::snprintf(number, sizeof number, "%3d", session.caller.nodeNumber);
    text += number;
    text += kBlank;
    // Exactly as a saved message would carry it.
    text += stampName(stampedName(nameChoice_, session).view()).view();
  } else {
    text += "  -";  // no DOOR.SYS read yet: neither node nor caller is known
    text += kBlank;
    text += std::string(kNameWidth, kBlank);
  }
  std::snprintf(number, sizeof number, "%3d", exitCode);
  text += " exit ";
  text += number;
  text += kBlank;
  text += ending();
  text += warnings_;
  return text;
}

void RunLog::finish(const doorkit::Session& session, int exitCode) {
  if (finished_) return;
  finished_ = true;
  out_.append(line(session, exitCode));  // a log that cannot be written never stops the run
}

void installRunLogHooks(doorkit::Kit& kit, RunLog& log) {
  doorkit::HookTable hooks = doorkit::hooks(kit);
  activeLog = &log;
  wrapped = hooks;
  hooks.carrierLost = onCarrierLost;
  hooks.inactivityTimeout = onInactivity;
  hooks.timeLimitExceeded = onTimeLimit;
  hooks.exitHook = onExit;
  doorkit::setHooks(kit, hooks);
}

void noteCallerKnown(Door& door) {
  if (door.runLog != nullptr) door.runLog->callerKnown(door.config.nameChoice);
}

void noteDecision(Door& door, Decision decision) {
  if (door.runLog != nullptr) door.runLog->decided(decision);
}

void noteRefusal(Door& door, std::string_view reason) {
  if (door.runLog != nullptr) door.runLog->refused(reason);
}

void noteShownRefusal(Door& door, std::string_view pipeCodedText) {
  if (door.runLog != nullptr) door.runLog->refused(withoutPipeCodes(pipeCodedText));
}

}  // namespace walltag
