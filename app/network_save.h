#pragma once
// A save on a networked wall: the record carries its MSGID, UTC and origin in its tag,
// the post joins the queue before the wall is replaced, and the queue is sent after.
#include <optional>
#include <string>
#include <vector>

#include "app/message_record.h"
#include "app/save_message.h"
#include "doorfile/dos_error.h"
#include "platform/short_string.h"

namespace walltag {

struct NetworkSave {
  std::optional<doorfile::FileError> error;  // the save failed, as without a network
  std::string note;                          // saved, but not sent: why
};

// The caller holds the node lock and has read the template. The MSGID's serial is
// stored with the queued post before the wall changes, so a kill at any moment never
// gives one out twice; a wall that then cannot be written takes the post off the queue.
NetworkSave saveAndSend(const SaveRequest& request, const MessageRecord& record,
                        const std::vector<platform::Str255>& templateLines);

}  // namespace walltag
