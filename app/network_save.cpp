/*
 * Saves a record onto a networked wall and sends its post to the echo area. The post is first
 * queued in the state file under a fresh serial, then the wall and display are replaced, and only
 * then is the queue sent. Trouble with the state file or the sending ends up in the note and
 * leaves the save standing, while a wall that cannot be read or written is the error and stops the
 * sending.
 */
#include "app/network_save.h"

#include "app/local_zone.h"
#include "app/message_store.h"
#include "app/network_export.h"
#include "app/network_state.h"
#include "app/record_tag.h"
#include "app/wall_files.h"
#include "app/wall_merge.h"
#include "ftn/wall_post.h"
#include "doorfile/path_split.h"

namespace walltag {
namespace {

constexpr std::string_view kNotSent = "the post did not go out to the network: ";
constexpr std::string_view kSentLater = "; the next save or walltag --export sends it";

}  // namespace

NetworkSave saveAndSend(const SaveRequest& request, const MessageRecord& record,
                        const std::vector<platform::Str255>& templateLines) {
  NetworkSave result;
  const NetworkConfig& network = *request.network;
  const DoorPaths paths = doorPathsIn(std::string(request.programDirectory));
  const ZonedMoment written = utcOfLocal(request.stamp);

  RecordTag tag;
  tag.utc = written.utc;
  NetworkState state;
  bool queued = false;
  // Without a readable state no serial can be given out, so the record is saved with its UTC time
  // but no MSGID is set in its tag.
  if (auto error = readNetworkState(doorfile::findCaseless(paths.state), state)) {
    result.note = std::string(kNotSent) + error->describe() + "; it stays on this wall only";
  } else {
    // The serial follows the current clock, not the stamp of the request, which only dates the
    // post.
    const std::uint32_t serial = takeSerial(state, utcNow());
    tag.msgid = ftn::formatMsgid(network.address, serial);
    state.pending.push_back({tag.msgid, outgoingMessage(record, network, serial, request.stamp, written.minutesEast)});
    if (auto stateError = writeNetworkState(paths.state, paths.stateTemp, state)) {
      result.note = std::string(kNotSent) + stateError->describe() + "; it stays on this wall only";
      state.pending.pop_back();
    } else {
      // Set only once the queued post is on disk; both the undo and the sending below depend on
      // it.
      queued = true;
    }
  }

  RecordBytes bytes = encodeRecord(record);
  putTag(bytes, tag);
  std::vector<std::uint8_t> store;
  result.error = readStoreBytes(doorfile::findCaseless(request.dataPath), store);
  if (!result.error)
    result.error = replaceRecordsAndDisplay(request.config, request.dataPath, request.tempPath, templateLines,
                                            mergeOwnPost(store, bytes), network.boardName.view());
  if (result.error) {
    // Not saved, so not sent: the serial stays taken.
    if (queued) {
      // Nothing was queued after this post, so the last entry is the one to take back; older posts
      // stay waiting.
      state.pending.pop_back();
      (void)writeNetworkState(paths.state, paths.stateTemp, state);
    }
    return result;
  }
  if (!queued) return result;

  // Sends the whole queue, so posts left by earlier failed saves go out along with this one.
  const SendOutcome sent = sendPending(network, state);
  if (sent.sent > 0) {
    // Until this write succeeds, the file on disk still lists the sent posts as pending.
    if (auto error = writeNetworkState(paths.state, paths.stateTemp, state))
      result.note = "posts went out but " + error->describe() + "; they may go out once more";
  }
  // A send error replaces any note set just above.
  if (sent.error) result.note = std::string(kNotSent) + sent.error->describe() + std::string(kSentLater);
  return result;
}

}  // namespace walltag
