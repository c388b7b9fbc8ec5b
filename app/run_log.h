#pragma once
// The sysop's log: one line per run in WALLTAG.LOG, saying when, which node, who
// (the name as stamped on a message), how the run ended and its exit code. The door
// notes the outcome as it becomes known; the line is written once, on the way out.
//
//   2026-12-22T14:05:09 node   3 Joe Caller                exit   0 saved
//
// The name is always 25 characters, so the columns line up; the ending comes last,
// since a refusal's reason or a file error's report has no fixed length.
#include <cstdint>
#include <string>
#include <string_view>

#include "bbsfile/config.h"
#include "app/door.h"
#include "doorkit/session.h"
#include "doorfile/append_log.h"
#include "platform/clock.h"

namespace walltag {

inline constexpr std::string_view kLogFile = "WALLTAG.LOG";
inline constexpr std::string_view kRotatedLogFile = "WALLTAG.LOG.1";

// What the caller chose, as far as they got.
enum class Decision : std::uint8_t { kNone, kDeclined, kAborted, kNotSaved, kSaved };
// An end that the kit's watchdog found.
enum class KitEnd : std::uint8_t { kNone, kLostCarrier, kInactivity, kTimeLimit };

class RunLog {
 public:
  RunLog(doorfile::LineLog& out, platform::Clock& clock) : out_(out), clock_(clock) {}

  // The drop file has been read: the node and the name come from the record from now on.
  void callerKnown(bbsfile::NameChoice choice) {
    callerKnown_ = true;
    nameChoice_ = choice;
  }
  void decided(Decision decision) { decision_ = decision; }
  void refused(std::string_view reason);
  void fileError(std::string_view report);
  void kitEnded(KitEnd end) { kitEnd_ = end; }
  // A setting that is wrong but lets the run go on; it joins the run's line.
  void warned(std::string_view text);

  // Appends the run's line the first time; later calls do nothing. A log that cannot
  // be written is skipped.
  void finish(const doorkit::Session& session, int exitCode);
  // The line as finish() writes it, without its line end.
  std::string line(const doorkit::Session& session, int exitCode);

 private:
  std::string ending() const;

  doorfile::LineLog& out_;
  platform::Clock& clock_;
  bool callerKnown_ = false;
  bbsfile::NameChoice nameChoice_ = bbsfile::NameChoice::kReal;
  bool finished_ = false;
  Decision decision_ = Decision::kNone;
  KitEnd kitEnd_ = KitEnd::kNone;
  std::string refusal_;    // the reason, when the run was refused
  std::string fileError_;  // the fatal report, when a file operation failed
  std::string warnings_;
};


// Wraps the kit's carrier-lost, inactivity and time-limit handlers so that the log
// learns why the session ended, and writes the line from the exit hook. The handlers
// themselves run unchanged. One log per program.
void installRunLogHooks(doorkit::Kit& kit, RunLog& log);

// The same notes through the door, for the steps that have only the door at hand.
// A door without a log notes nothing.
void noteCallerKnown(Door& door);
void noteDecision(Door& door, Decision decision);
// The reason as it stands: a path in it may hold "|" and digits of its own.
void noteRefusal(Door& door, std::string_view reason);
// The refusal as shown locally, with its pipe codes dropped.
void noteShownRefusal(Door& door, std::string_view pipeCodedText);

}  // namespace walltag
