#include "app/save_message.h"

#include "app/display_file.h"
#include "app/message_stamp.h"
#include "app/message_store.h"
#include "platform/directory_lock.h"
#include "platform/file_lookup.h"
#include "platform/path_split.h"

namespace walltag {
std::optional<platform::FileError> saveMessage(const SaveRequest& request) {
  const MessageRecord record =
      makeRecord(request.lineA, request.lineB, request.lineC, request.userName, request.stamp);
  platform::DirectoryLock lock;
  if (auto error = lock.acquire(platform::splitPath(request.dataPath).directory)) return error;
  // Looked up under the lock: another node may just have renamed the file.
  if (auto error = storeMessage(record, platform::findCaseless(request.dataPath), platform::findCaseless(request.tempPath)))
    return error;
  return regenerateDisplayFile(request.config, request.dataPath, request.templatePath);
}

}  // namespace walltag
