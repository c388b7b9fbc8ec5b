/*
 * Carries out the sysop's options and hands back text and an exit code instead of printing.
 * runMaintenance derives the door's paths and picks one function per command. The helpers answer
 * with an optional that is empty when work may go on and otherwise holds the finished refusal, so
 * callers return it unchanged. Options that change the wall, its display file or the network state
 * take the node lock before they read what they will rewrite, and keep the lock object until they
 * return. Listing and checking take no lock, so what they report is only a snapshot.
 */
#include "app/maintenance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "app/display_file.h"
#include "app/door_constants.h"
#include "app/blocklist.h"
#include "app/local_zone.h"
#include "app/message_store.h"
#include "app/network_config.h"
#include "app/network_export.h"
#include "app/network_import.h"
#include "app/network_state.h"
#include "app/record_tag.h"
#include "app/wall_files.h"
#include "bbsfile/config.h"
#include "doorfile/file_lookup.h"
#include "doorfile/node_lock.h"
#include "doorfile/path_split.h"
#include "doorfile/utf8.h"
#include "doorkit/cp437.h"

namespace walltag {

using bbsfile::ConfigProblem;
using bbsfile::ConfigResult;
using bbsfile::problemText;
using bbsfile::readConfig;

namespace {

// A stored field for the sysop's terminal: CP437 as UTF-8, control bytes as blanks,
// so a planted escape sequence cannot act on it.
std::string shown(std::string_view field) {
  // The result can be longer than the field: byte 0x80 is one character in CP437 but takes two
  // bytes in UTF-8. Stored text that goes into a result should pass through here first.
  std::string out;
  for (const char ch : field) {
    // Where char is signed, bytes from 0x80 up are negative; compared without this cast they would
    // fall below 0x20 and turn into blanks.
    const auto byte = static_cast<std::uint8_t>(ch);
    if (byte < 0x20 || byte == 0x7F) {
      out += ' ';
    } else if (byte < 0x80) {
      out += ch;
    } else {
      doorfile::appendUtf8(out, doorkit::cp437ToUnicode(byte));
    }
  }
  return out;
}

// A refusal text without its pipe colour codes.
std::string withoutPipeCodes(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A code is a pipe and exactly two digits, so "|12Error" becomes "Error", while "|x" or a "|1"
    // at the very end stays as text. The length test comes first and keeps both look-aheads inside
    // the view.
    if (text[i] == '|' && i + 2 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9' && text[i + 2] >= '0' && text[i + 2] <= '9') {
      // Skips the two digits; the loop's own increment steps over the pipe.
      i += 2;
      continue;
    }
    out += text[i];
  }
  return out;
}

// Adds the program's prefix and the line end, so callers pass a bare sentence. Standard output
// stays empty.
MaintenanceResult failure(std::string line, int code) {
  MaintenanceResult result;
  result.err = "walltag: " + line + "\n";
  result.exitCode = code;
  return result;
}

// The error's own DOS number becomes the exit code. An error that carries kDosOk exits with 255
// instead, so that a failed operation is not reported as a success.
MaintenanceResult fileFailure(const doorfile::FileError& error) {
  return failure(error.describe(), error.number != doorfile::kDosOk ? error.number : kExitBadUsage);
}

// The configuration, or the reason there is none: a file error or a refusal.
std::optional<MaintenanceResult> loadConfig(const DoorPaths& paths, Config& config) {
  // `config` is assigned only on success; after a refusal it still holds what the caller had put
  // there.
  const ConfigResult result = readConfig(paths.config);
  if (result.fileError) return fileFailure(*result.fileError);
  if (result.problem != ConfigProblem::kNone)
    return failure(paths.config + ": " + withoutPipeCodes(problemText(result.problem)), kExitBadUsage);
  config = result.config;
  return std::nullopt;
}

// The caller owns `lock`, because it has to outlive this call and cover the caller's whole read
// and write sequence. A file error keeps its own exit code; running out of time and giving up
// share the timeout text and code.
std::optional<MaintenanceResult> takeLock(doorfile::NodeLock& lock, const DoorPaths& paths, platform::Clock& clock) {
  switch (lock.acquire(paths.lock, clock, doorfile::NodeLock::kDefaultWaitMs, nullptr)) {
    case doorfile::NodeLock::Result::kHeld:
      return std::nullopt;
    case doorfile::NodeLock::Result::kFailed:
      return fileFailure(*lock.error());
    case doorfile::NodeLock::Result::kTimedOut:
    case doorfile::NodeLock::Result::kGaveUp:
      break;
  }
  return failure(lockTimeoutText(paths.lock, doorfile::NodeLock::kDefaultWaitMs), kExitLockTimeout);
}

// The networked wall to work on, or why there is none.
std::optional<MaintenanceResult> loadNetwork(const DoorPaths& paths, NetworkSetting& setting) {
  // Absence and a faulty file get different texts but the same exit code. When nothing is
  // returned, `setting.config` holds a value, which is why callers dereference it without a test.
  setting = readNetworkSetting(paths.directory);
  if (!setting.present)
    return failure("there is no WALLTAG.NET in " + paths.directory + ", so the wall belongs to no network",
                   kExitMaintenanceFault);
  if (!setting.config) return failure(setting.problem, kExitMaintenanceFault);
  return std::nullopt;
}

// Messages are numbered from 1 in stored order, the same count that remove() uses. Deleting
// message 2 turns the former 3 into 2, so a list made before a deletion no longer fits.
MaintenanceResult list(const DoorPaths& paths) {
  const NetworkSetting network = readNetworkSetting(paths.directory);
  std::vector<MessageRecord> records;
  // A missing data file is not an error here: it yields no records, and the list says so.
  if (auto error = readMessages(doorfile::findCaseless(paths.data), records, ownBoardName(network)))
    return fileFailure(*error);
  MaintenanceResult result;
  if (records.empty()) result.out = "no messages stored\n";
  for (std::size_t i = 0; i < records.size(); ++i) {
    const MessageRecord& r = records[i];
    // The origin is shown only with a usable network configuration. A faulty one does not stop the
    // list; the column is just left out.
    result.out += std::to_string(i + 1) + "  " + shown(r.name.view()) + "  " + shown(r.date.view()) + " " +
                  shown(r.time.view()) + (network.config ? "  from " + shown(r.from.view()) : "") + "\n";
    for (const auto* line : {&r.lineA, &r.lineB, &r.lineC})
      if (!line->empty()) result.out += "   " + shown(line->view()) + "\n";
  }
  return result;
}

// Everything that can refuse the deletion by reading comes before the first write: configuration,
// lock, template, store and number. The network state is then written first and the wall last.
MaintenanceResult remove(const DoorPaths& paths, std::size_t number, platform::Clock& clock) {
  Config config;
  if (auto refused = loadConfig(paths, config)) return *refused;
  doorfile::NodeLock lock;
  if (auto refused = takeLock(lock, paths, clock)) return *refused;
  std::vector<platform::Str255> templateLines;
  // The template is needed only for the display file, yet it is read now: found unreadable after
  // the record was gone, it would leave the display file showing a deleted message.
  if (auto error = readTemplate(doorfile::findCaseless(paths.templ), templateLines)) return fileFailure(*error);
  std::vector<std::uint8_t> bytes;
  if (auto error = readStoreBytes(doorfile::findCaseless(paths.data), bytes)) return fileFailure(*error);
  const std::size_t count = recordCount(bytes.size());
  // Judged under the lock, against the store as it is now and not as it was when the sysop listed
  // it. A torn last block counts as a message, so it can be deleted too.
  if (number > count)
    return failure("message " + std::to_string(number) + " is not stored; WALLTAG.DAT holds " +
                       std::to_string(count) + "; nothing was changed",
                   kExitMaintenanceFault);
  const NetworkSetting network = readNetworkSetting(paths.directory);
  // Message 3 starts at 2 * 1536 = 3072. The block may be shorter than a record when it is the
  // torn last one, hence the minimum in the next step.
  const std::size_t from = (number - 1) * kRecordSize;
  const auto tag = getTag(std::span<const std::uint8_t>(bytes.data() + from, std::min(kRecordSize, bytes.size() - from)));
  // Remembered before the wall changes, and also while WALLTAG.NET is away or at fault,
  // so the post can never come back from the area, nor go out if it had not yet.
  if (tag && !tag->msgid.empty()) {
    NetworkState state;
    if (auto error = readNetworkState(doorfile::findCaseless(paths.state), state)) return fileFailure(*error);
    rememberDeleted(state, tag->msgid.view());
    // A post still waiting under the same id is dropped from the queue, or a later export would
    // send a message that is no longer on the wall.
    std::erase_if(state.pending, [&](const PendingPost& post) { return post.msgid == tag->msgid; });
    // If this fails, the function returns with the wall untouched. In the other order, a failure
    // here would leave the message deleted but not remembered.
    if (auto error = writeNetworkState(paths.state, paths.stateTemp, state)) return fileFailure(*error);
  }
  // withoutRecord() counts from 0, the sysop from 1.
  if (auto error = replaceRecordsAndDisplay(config, paths.data, paths.temp, templateLines,
                                            withoutRecord(bytes, number - 1), ownBoardName(network)))
    return fileFailure(*error);
  MaintenanceResult result;
  result.out = "deleted message " + std::to_string(number) + "; " + std::to_string(count - 1) +
               " left; display file rebuilt\n";
  return result;
}

// The records stay as they are, but the lock is still needed: a node saving meanwhile could change
// the store between its reading and the writing of the display file.
MaintenanceResult rebuild(const DoorPaths& paths, platform::Clock& clock) {
  Config config;
  if (auto refused = loadConfig(paths, config)) return *refused;
  doorfile::NodeLock lock;
  if (auto refused = takeLock(lock, paths, clock)) return *refused;
  // No refusal follows from this: a wall without a network, or with a faulty WALLTAG.NET, is
  // rebuilt all the same.
  const NetworkSetting network = readNetworkSetting(paths.directory);
  if (auto error = regenerateDisplayFile(config, paths.data, paths.templ, ownBoardName(network)))
    return fileFailure(*error);
  MaintenanceResult result;
  result.out = "rebuilt " + doorfile::findCaseless(config.displayPath.str()) + "\n";
  return result;
}

// Where the display file goes: an existing directory the door's user may write into,
// and no directory in the file's own place.
std::optional<std::string> displayPlaceFault(const std::string& displayPath) {
  // The checks go from the outside in, and the first fault is the one returned. Nothing is created
  // or opened to find out.
  const std::string directory = doorfile::splitPath(displayPath).directory;
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return "the display file's directory " + directory + " does not exist";
  // Creating or replacing an entry in a directory takes both write and search permission, so write
  // permission alone is not enough.
  if (::access(directory.c_str(), W_OK | X_OK) != 0)
    return "the display file's directory " + directory + " is not writable: " + std::strerror(errno);
  // lstat() looks at the entry itself, so a symbolic link is seen as a link and accepted. A file
  // that does not exist yet makes the call fail, which is no fault.
  if (::lstat(displayPath.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
    return "the display file " + displayPath + " is not a regular file";
  return std::nullopt;
}

// Configuration and network are examined before the lock, so a faulty setup is answered at once
// and not after a wait for another node.
MaintenanceResult importOption(const DoorPaths& paths, platform::Clock& clock) {
  Config config;
  if (auto refused = loadConfig(paths, config)) return *refused;
  NetworkSetting network;
  if (auto refused = loadNetwork(paths, network)) return *refused;
  doorfile::NodeLock lock;
  if (auto refused = takeLock(lock, paths, clock)) return *refused;
  const ImportOutcome imported = importPosts(config, *network.config, paths, utcNow());
  if (imported.error) return fileFailure(*imported.error);
  MaintenanceResult result;
  // The rebuilt display file is mentioned only when the import changed something.
  result.out = importSummary(imported) + (imported.changed ? "; display file rebuilt" : "") + "\n";
  return result;
}

// Works without the door's configuration, as neither the wall nor the display file is written
// here. The state is read only after the lock is held, so that no other holder's changes are
// overwritten.
MaintenanceResult exportOption(const DoorPaths& paths, platform::Clock& clock) {
  NetworkSetting network;
  if (auto refused = loadNetwork(paths, network)) return *refused;
  doorfile::NodeLock lock;
  if (auto refused = takeLock(lock, paths, clock)) return *refused;
  NetworkState state;
  if (auto error = readNetworkState(doorfile::findCaseless(paths.state), state)) return fileFailure(*error);
  const SendOutcome sent = sendPending(*network.config, state);
  // Saved once at least one post has gone out, even if a later one failed; otherwise the next
  // export would start from the old queue and send the same posts again. With none sent there is
  // nothing to record.
  if (sent.sent > 0)
    if (auto error = writeNetworkState(paths.state, paths.stateTemp, state)) return fileFailure(*error);
  MaintenanceResult result;
  result.out = "sent " + std::to_string(sent.sent) + ", " + std::to_string(state.pending.size()) + " waiting\n";
  // Part of the queue may have gone out before the error, so the counts stay on standard output
  // beside the error text. The fallback exit code here is 1, not the 255 of fileFailure().
  if (sent.error) {
    result.err = "walltag: the posts did not go out to the network: " + sent.error->describe() + "\n";
    result.exitCode = sent.error->number != doorfile::kDosOk ? sent.error->number : kExitMaintenanceFault;
  }
  return result;
}

// WALLTAG.NET and WALLTAG.BLK, when there is a WALLTAG.NET at all.
void checkNetwork(const DoorPaths& paths, const std::function<void(const std::string&)>& fault,
                  const std::function<void(const std::string&)>& ok, std::string& out) {
  // Having no network is a valid setup and adds no line. A faulty WALLTAG.NET ends the check after
  // one fault, since the tests below need its settings.
  const NetworkSetting network = readNetworkSetting(paths.directory);
  if (!network.present) return;
  if (!network.config) {
    fault(network.problem);
    return;
  }
  const NetworkConfig& net = *network.config;
  ok(network.path + ": echo area " + net.areaDirectory + ", address " + ftn::formatAddress(net.address) +
     ", board \"" + shown(net.boardName.view()) + "\"");
  // Each unreadable entry counts as a fault of its own, so three bad lines add three to the total.
  for (const std::string& line : readBlocklist(paths.directory).badLines)
    fault(std::string(kBlocklistFile) + " " + shown(line) + " is no FTN address: write zone:net/node or zone:net/node.point");
  NetworkState state;
  // Waiting posts are a normal condition, so the line goes straight to `out` and leaves the fault
  // count and the exit code alone.
  if (auto error = readNetworkState(doorfile::findCaseless(paths.state), state)) fault(error->describe());
  else if (!state.pending.empty())
    out += "note:  " + std::to_string(state.pending.size()) + " posts have not gone out; walltag --export sends them\n";
}

// Unlike the other options it does not stop at the first failure: each part is examined and
// reported, so one run shows the sysop the faults together. It only reads.
MaintenanceResult check(const DoorPaths& paths) {
  MaintenanceResult result;
  int faults = 0;
  // Both lambdas append to result.out, the same string checkNetwork() receives for its note, so
  // the lines stand in the order of the checks.
  auto fault = [&](const std::string& line) {
    result.out += "fault: " + line + "\n";
    ++faults;
  };
  auto ok = [&](const std::string& line) { result.out += "ok:    " + line + "\n"; };

  const ConfigResult config = readConfig(paths.config);
  // Remembered for the end of the check: the display file's path comes from the configuration, so
  // it can be tested only if that was read without a problem.
  const bool configOk = !config.fileError && config.problem == ConfigProblem::kNone;
  if (config.fileError) fault(config.fileError->describe());
  else if (!configOk) fault(paths.config + ": " + withoutPipeCodes(problemText(config.problem)));
  else ok(paths.config);

  std::vector<platform::Str255> templateLines;
  if (auto error = readTemplate(doorfile::findCaseless(paths.templ), templateLines)) fault(error->describe());
  else ok(paths.templ + ", " + std::to_string(templateLines.size()) + " lines");

  std::vector<std::uint8_t> bytes;
  const std::string data = doorfile::findCaseless(paths.data);
  // The order of the branches matters. A missing file reads as zero bytes without an error and
  // passes the size test, so only the directory lookup tells it from an empty one. A file of 4000
  // bytes holds two whole records and 928 bytes more, which is reported as torn.
  if (auto error = readStoreBytes(data, bytes)) {
    fault(error->describe());
  } else if (bytes.size() % kRecordSize != 0) {
    fault(data + " is " + std::to_string(bytes.size()) + " bytes, not a whole number of " +
          std::to_string(kRecordSize) + "-byte records: its last record is torn");
  } else if (!doorfile::findEntry(doorfile::splitPath(paths.data).directory, kDataFile)) {
    ok(data + " is missing; the next run creates it empty");
  } else {
    ok(data + ", " + std::to_string(recordCount(bytes.size())) + " messages");
  }

  checkNetwork(paths, fault, ok, result.out);

  struct stat lockInfo {};
  // An absent lock file is fine. With lstat() a symbolic link in its place counts as a fault, even
  // if it points to a regular file.
  if (::lstat(paths.lock.c_str(), &lockInfo) == 0 && !S_ISREG(lockInfo.st_mode))
    fault(paths.lock + " is not a regular file: no node can save");

  if (configOk) {
    const std::string display = doorfile::findCaseless(config.config.displayPath.str());
    if (auto problem = displayPlaceFault(display)) fault(*problem);
    else ok("the display file's directory " + doorfile::splitPath(display).directory + " is writable");
    // A stale display file is a note and no fault, because --rebuild can write it anew from the
    // store and the template.
    if (!displayInStep(config.config, paths.data, paths.templ, ownBoardName(readNetworkSetting(paths.directory))))
      result.out += "note:  " + display + " differs from what WALLTAG.DAT gives; walltag --rebuild rewrites it\n";
  }

  // The exit code says only whether there were faults; their number is in the text.
  result.out += faults == 0 ? "no faults found\n" : std::to_string(faults) + (faults == 1 ? " fault" : " faults") + " found\n";
  result.exitCode = faults == 0 ? 0 : kExitMaintenanceFault;
  return result;
}

}  // namespace

// The paths are derived once here and handed to the chosen function, so the options work on the
// same set of files.
MaintenanceResult runMaintenance(const CommandLine& commandLine, const std::string& programDirectory,
                                 platform::Clock& clock) {
  const DoorPaths paths = doorPathsIn(programDirectory);
  switch (commandLine.command) {
    case Command::kList:
      return list(paths);
    case Command::kDelete:
      return remove(paths, commandLine.messageNumber, clock);
    case Command::kRebuild:
      return rebuild(paths, clock);
    case Command::kCheck:
      return check(paths);
    case Command::kImport:
      return importOption(paths, clock);
    case Command::kExport:
      return exportOption(paths, clock);
    case Command::kHelp: {
      MaintenanceResult result;
      result.out = std::string(usageText());
      return result;
    }
    case Command::kVersion: {
      MaintenanceResult result;
      result.out = std::string("walltag ") + version() + "\n";
      return result;
    }
    // Starting the door is no maintenance option, so that command ends in the same refusal as a
    // bad argument.
    case Command::kDoor:
    case Command::kBadUsage:
      break;
  }
  MaintenanceResult result = failure("unknown or incomplete option " + std::string(commandLine.badArgument), kExitBadUsage);
  // After a refusal the usage text goes to standard error with exit code 255; asked for by the
  // help command, it goes to standard output with 0.
  result.err += usageText();
  return result;
}

}  // namespace walltag
