#include "doorkit/caller_line.h"

#include <unistd.h>

#include "doorkit/door32_sys.h"

namespace doorkit {

int chooseCallerLine(Session& session, const platform::LineChoice& choice) {
  const DropFileFacts& facts = session.dropFile;
  if (facts.kind != DropFileKind::kDoor32Sys) return kKeepLine;
  const int handle = facts.commHandle;
  if (handle < 0) return kKeepLine;

  if (facts.commType == kCommLocal) {
    if (!choice.isSocket(handle)) return kKeepLine;  // a true local call
    makeRemote(session);
    // In WWIV's STDIO mode the caller is on a pty on standard input, and the socket
    // the door also inherits is WWIV's to read.
    if (choice.settingGiven() || choice.isTerminal(STDIN_FILENO)) return kKeepLine;
    return handle;
  }
  if (facts.commType == kCommTelnet && !choice.settingGiven() &&
      (choice.isSocket(handle) || choice.isTerminal(handle)))
    return handle;
  return kKeepLine;
}

}  // namespace doorkit
