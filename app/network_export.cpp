/*
 * Builds the stored message for a wall post and moves queued posts into the echo area.
 * outgoingMessage only computes bytes, while sendPending writes the messages already queued in the
 * caller's NetworkState and changes that state in memory only.
 */
#include "app/network_export.h"

#include "app/door_constants.h"
#include "app/echo_area.h"
#include "ftn/fts_date.h"
#include "ftn/stored_message.h"
#include "ftn/wall_post.h"

namespace walltag {

std::vector<std::uint8_t> outgoingMessage(const MessageRecord& record, const NetworkConfig& network,
                                          std::uint32_t serial, const platform::LocalTime& local, int minutesEast) {
  std::string_view from = record.name.view();
  while (!from.empty() && from.back() == ' ') from.remove_suffix(1);
  ftn::StoredMessage message;
  message.from = std::string(from);
  message.to = std::string(ftn::kPostTo);
  message.subject = std::string(ftn::kPostSubject);
  message.date = ftn::formatFtsDate({local.year, local.month, local.day, local.hour, local.minute, local.second});
  // The header fields take only net and node, for 2:250/1.7 that is 250 and 1; the whole address
  // goes to buildPostText through post.address.
  message.origNet = network.address.net;
  message.origNode = network.address.node;
  message.attribute = ftn::kAttributeLocal;
  ftn::PostText post;
  post.address = network.address;
  post.serial = serial;
  post.minutesEast = minutesEast;
  post.version = version();
  post.lineA = record.lineA.view();
  post.lineB = record.lineB.view();
  post.lineC = record.lineC.view();
  post.boardName = network.boardName.view();
  message.text = ftn::buildPostText(post);
  return ftn::encodeStoredMessage(message);
}

SendOutcome sendPending(const NetworkConfig& network, NetworkState& state) {
  SendOutcome outcome;
  while (!state.pending.empty()) {
    std::uint32_t number = 0;
    if (auto error = addAreaMessage(network.areaDirectory, state.pending.front().message, number)) {
      outcome.error = error;
      break;
    }
    // Dropped only after the area has the message, so a failed post stays in front for the next
    // call. With three pending and the second failing, sent is 1 and two remain.
    state.pending.erase(state.pending.begin());
    ++outcome.sent;
  }
  return outcome;
}

}  // namespace walltag
