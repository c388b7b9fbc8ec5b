#pragma once
// This board's posts going out: the stored message for one, and the queue of those
// not yet in the echo area, sent oldest first and each only once.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/local_zone.h"
#include "app/message_record.h"
#include "app/network_config.h"
#include "app/network_state.h"
#include "platform/clock.h"
#include "doorfile/dos_error.h"

namespace walltag {

// The FTS-0001 message for `record`: from its stamped name (trailing blanks dropped),
// to "walltag", subject "walltag post", dated `local`, orig net and node from the
// address, attribute Local alone; the text as ftn::buildPostText gives it.
std::vector<std::uint8_t> outgoingMessage(const MessageRecord& record, const NetworkConfig& network,
                                          std::uint32_t serial, const platform::LocalTime& local, int minutesEast);

struct SendOutcome {
  std::size_t sent = 0;
  std::optional<doorfile::FileError> error;  // the first post that could not go out, and why
};

// Adds the pending posts to the area in order and drops each from `state` once it is
// there; stops at the first failure, so none overtakes an older one. The caller holds
// the node lock and writes `state` afterwards.
SendOutcome sendPending(const NetworkConfig& network, NetworkState& state);

}  // namespace walltag
