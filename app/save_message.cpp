/*
 * Builds the record, takes the node lock, then stores the record and rebuilds the display file.
 * After the lock is held, outcome.error steers the rest: a later step runs only while it is empty,
 * and the result is derived from it at the end.
 */
#include "app/save_message.h"

#include <cstdint>
#include <vector>

#include "app/display_file.h"
#include "app/message_stamp.h"
#include "app/message_store.h"
#include "app/network_save.h"
#include "app/wall_files.h"
#include "doorfile/path_split.h"  // findCaseless

namespace walltag {

SaveOutcome saveMessage(const SaveRequest& request) {
  SaveOutcome outcome;
  const MessageRecord record =
      makeRecord(request.lineA, request.lineB, request.lineC, request.userName, request.stamp);
  // Set before the attempt, so that a timeout can report which lock was busy.
  outcome.lockPath = lockPathFor(request.dataPath);
  doorfile::NodeLock lock;
  switch (lock.acquire(outcome.lockPath, request.clock, request.lockWaitMs, request.abort)) {
    case doorfile::NodeLock::Result::kHeld:
      break;
    case doorfile::NodeLock::Result::kTimedOut:
      outcome.result = SaveResult::kLockTimedOut;
      return outcome;
    case doorfile::NodeLock::Result::kGaveUp:
      outcome.result = SaveResult::kGaveUp;
      return outcome;
    case doorfile::NodeLock::Result::kFailed:
      outcome.result = SaveResult::kFileError;
      outcome.error = lock.error();
      return outcome;
  }
  std::vector<platform::Str255> templateLines;
  std::vector<std::uint8_t> bytes;
  // Looked up under the lock: another node may just have renamed the file.
  outcome.error = readTemplate(doorfile::findCaseless(request.templatePath), templateLines);
  // A networked wall leaves reading and writing the store to saveAndSend(); bytes stays empty on
  // this path.
  if (!outcome.error && request.network != nullptr) {
    const NetworkSave saved = saveAndSend(request, record, templateLines);
    outcome.error = saved.error;
    outcome.networkNote = saved.note;
  } else {
    // With messages 1 to 4 stored, saving 5 leaves 2, 3, 4 and 5.
    if (!outcome.error) outcome.error = readStoreBytes(doorfile::findCaseless(request.dataPath), bytes, kKeptRecords);
    if (!outcome.error)
      outcome.error = replaceRecordsAndDisplay(request.config, request.dataPath, request.tempPath, templateLines,
                                               keptWithNew(bytes, record));
  }
  // A network note alone leaves the result at kSaved.
  if (outcome.error) outcome.result = SaveResult::kFileError;
  return outcome;
}

}  // namespace walltag
