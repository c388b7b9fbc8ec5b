/*
 * Carries one caller from the drop file to the close of the session. Whatever ends the run early
 * is noted in the run log before the exit call, because the line is written on the way out. A
 * refusal before the session opens is shown locally; a later one goes to the caller.
 */
#include "app/run_session.h"

#include "app/caller_gone.h"
#include "app/dialogue.h"
#include "app/door_constants.h"
#include "app/message_stamp.h"
#include "app/misconfiguration.h"
#include "app/pause_prompt.h"
#include "app/run_log.h"
#include "app/save_message.h"
#include "app/wall_files.h"
#include "doorkit/door.h"
#include "doorkit/door_settings.h"
#include "doorkit/hook_call.h"
#include "doorkit/session_open_close.h"
#include "doorkit/terminal.h"

namespace walltag {

namespace {
constexpr std::uint8_t kStatusRow = 25;

void refusePlainCaller(Door& door) {
  pipeWriteLine(door, "sorry, but your bbs has indicated that you do not support ansi or avatar.  If");
  pipeWriteLine(door, "you do, please set you bbs personal information to use ansi on the bbs.");
  pipeWriteLine(door, "");
  pipeWriteLine(door, "exiting..");
  noteRefusal(door, "the caller's terminal has no ANSI or Avatar (DOOR.SYS line 20)");
  exitNow(door, kExitPlanned);
}

// The caller left while the door waited for the lock: the kit's lost-carrier handler,
// as readKey() would call it, ends through sessionClose(). Not a watchdog pass: its
// key step would wait up to a second for input that will never come.
[[noreturn]] void endAfterHangUp(Door& door) {
  doorkit::Kit& kit = door.kit;
  doorkit::callHook(kit, doorkit::hooks(kit).carrierLost);
  // Reached when the handler returns; it also keeps the [[noreturn]] promise.
  doorkit::sessionClose(kit);
}
}  // namespace

void runSession(Door& door) {
  doorkit::Kit& kit = door.kit;
  if (!doorkit::readCallersDropFile(kit, door.dropFile)) {
    localPipeWriteLine(door, "");
    localPipeWriteLine(door, "|12This is _not_ good; the fossil driver crashed.  Contact the author!");
    noteRefusal(door, "the drop file " + door.dropFile.path + " could not be read");
    exitNow(door, kExitDropFile);
  }
  // Must follow the successful read: from here on the log takes node and name from the record,
  // which until then holds no caller.
  noteCallerKnown(door);
  checkSessionSetup(door);

  doorkit::sessionOpenFromRecord(kit, kStatusRow);
  doorkit::clearScreen(kit);
  if (kit.session.caller.emulation == doorkit::kPlain) refusePlainCaller(door);

  const Message message = runDialogue(door);
  // The request below keeps only views and references, so the message and this name must stay
  // alive until saveMessage() returns.
  const auto name = stampedName(door.config.nameChoice, kit.session);
  CallerGone callerGone(kit);
  const SaveRequest request{door.config,   message.lineA.view(), message.lineB.view(),
                            message.lineC.view(), name.view(),    message.stamp,
                            door.dataPath, door.tempPath,        door.templatePath,
                            kit.clock,     &callerGone,
                            doorfile::NodeLock::kDefaultWaitMs,
                            door.network.config ? &*door.network.config : nullptr,
                            door.programDirectory};
  const SaveOutcome outcome = saveMessage(request);
  // The failing cases have no break because their calls end the run; only a saved message gets as
  // far as the pause.
  switch (outcome.result) {
    case SaveResult::kSaved:
      // Noted before the pause, so a carrier lost there is logged as "saved, then lost carrier".
      noteDecision(door, Decision::kSaved);
      if (!outcome.networkNote.empty()) reportWarning(door, outcome.networkNote);
      break;
    case SaveResult::kFileError:
      // The error is set whenever the result is kFileError, so it can be dereferenced here.
      fatalFileError(door, *outcome.error);
    case SaveResult::kLockTimedOut:
      fatalReport(door, lockTimeoutText(outcome.lockPath, request.lockWaitMs), kExitLockTimeout);
    case SaveResult::kGaveUp:
      endAfterHangUp(door);
  }

  pipeWriteLine(door, "");
  pausePrompt(door);
  doorkit::sessionClose(kit);
}

}  // namespace walltag
