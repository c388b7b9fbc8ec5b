#include "app/network_import.h"

#include <algorithm>

#include "app/blocklist.h"
#include "app/display_file.h"
#include "app/echo_area.h"
#include "app/message_store.h"
#include "app/network_state.h"
#include "app/record_tag.h"
#include "app/wall_merge.h"
#include "ftn/stored_message.h"
#include "ftn/wall_post.h"
#include "doorfile/path_split.h"

namespace walltag {
namespace {

struct Taken {
  RecordBytes bytes;
  Msgid msgid;
};

bool sameBoard(const std::optional<ftn::Address>& address, const ftn::Address& own) {
  return address && *address == own;
}

// Absent numbers in a row that end the search above the mark: more than two nodes'
// exports racing could ever leave.
constexpr int kProbeMisses = 16;

// A message that cannot be read whole, written this recently, may be one the tosser is
// still writing: it is neither refused nor passed, and the mark stays below it.
constexpr std::int64_t kSettleSeconds = 60;

bool stillBeingWritten(const std::string& path, std::int64_t utcNow) {
  const std::optional<std::int64_t> written = modifiedAt(path);
  return !written || utcNow - *written < kSettleSeconds;
}

// The message at the mark is still the one read last: the area was not renumbered.
bool markHolds(const ScanMark& mark, const std::string& area) {
  if (mark.highest == 0) return false;
  const std::optional<std::string> name = messageName(area, mark.highest);
  return name && headerFingerprint(area + *name) == mark.fingerprint;
}

std::vector<Msgid> msgidsOnWall(const std::vector<std::uint8_t>& storeBytes) {
  std::vector<Msgid> ids;
  for (std::size_t from = 0; from < storeBytes.size(); from += kRecordSize) {
    const std::size_t size = std::min(kRecordSize, storeBytes.size() - from);
    if (const auto tag = getTag(std::span<const std::uint8_t>(storeBytes.data() + from, size)))
      if (!tag->msgid.empty()) ids.push_back(tag->msgid);
  }
  return ids;
}

}  // namespace

std::size_t ImportOutcome::refusedTotal() const {
  std::size_t total = 0;
  for (const std::size_t count : refused) total += count;
  return total;
}

std::string importSummary(const ImportOutcome& outcome) {
  std::string text = "took " + std::to_string(outcome.taken) + ", refused " + std::to_string(outcome.refusedTotal());
  std::string why;
  for (std::size_t i = 0; i < kRefusalKinds; ++i) {
    if (outcome.refused[i] == 0) continue;
    why += (why.empty() ? "" : ", ") + std::to_string(outcome.refused[i]) + " " +
           std::string(refusalText(static_cast<Refusal>(i)));
  }
  return why.empty() ? text : text + " (" + why + ")";
}

ImportOutcome importPosts(const bbsfile::Config& config, const NetworkConfig& network, const DoorPaths& paths,
                          std::int64_t utcNow) {
  ImportOutcome outcome;
  NetworkState state;
  if ((outcome.error = readNetworkState(doorfile::findCaseless(paths.state), state))) return outcome;
  // Above a mark that holds, only the next numbers are looked at; else the whole area,
  // read again from the start.
  std::vector<AreaEntry> entries;
  std::uint32_t after = 0;
  if (markHolds(state.scan, network.areaDirectory)) {
    after = state.scan.highest;
    entries = messagesAbove(network.areaDirectory, after, kProbeMisses);
  } else if ((outcome.error = listMessages(network.areaDirectory, entries))) {
    return outcome;
  }
  std::vector<std::uint8_t> storeBytes;
  if ((outcome.error = readStoreBytes(doorfile::findCaseless(paths.data), storeBytes))) return outcome;

  const Blocklist blocklist = readBlocklist(paths.directory);
  std::vector<Msgid> known = msgidsOnWall(storeBytes);
  const IntakeRules rules{config.messageWidth, utcNow, kMaxAheadSeconds};
  std::vector<Taken> taken;
  std::vector<std::uint8_t> bytes;
  std::optional<std::uint32_t> unsettled;  // the first message to read again next time
  for (auto it = std::upper_bound(entries.begin(), entries.end(), AreaEntry{after, {}}); it != entries.end(); ++it) {
    if (it->number == kHighWaterNumber) continue;
    const std::string path = network.areaDirectory + it->name;
    // One that cannot be read at all (gone, a FIFO, no permission) is no post of ours.
    if (readAreaMessage(path, bytes)) {
      if (!unsettled && stillBeingWritten(path, utcNow)) unsettled = it->number;
      continue;
    }
    // A message too long to read is judged by its header alone: only a post is refused.
    const ftn::Decoded header = ftn::decodeHeaderStrings(bytes);
    if (header.problem == ftn::DecodeProblem::kNone && !ftn::addressedToWall(header.message.to, header.message.subject))
      continue;
    const ftn::Decoded decoded = ftn::decodeStoredMessage(bytes);
    const bool torn = decoded.problem == ftn::DecodeProblem::kNoTextEnd ||
                      decoded.problem == ftn::DecodeProblem::kBrokenHeader;
    if (torn && (unsettled || stillBeingWritten(path, utcNow))) {
      if (!unsettled) unsettled = it->number;
      continue;
    }
    const Intake intake = judgeMessage(decoded, rules);
    if (intake.verdict == Verdict::kIgnored) continue;
    if (intake.verdict == Verdict::kPost) {
      if (sameBoard(intake.sender, network.address) || sameBoard(intake.originAddress, network.address)) continue;
      const std::string_view id = intake.tag.msgid.view();
      if (isKnown(state, id) || std::find(known.begin(), known.end(), id) != known.end()) continue;
      if ((intake.sender && blocklist.blocks(*intake.sender)) ||
          (intake.originAddress && blocklist.blocks(*intake.originAddress))) {
        ++outcome.refused[static_cast<std::size_t>(Refusal::kBlocked)];
        continue;
      }
      RecordBytes record = encodeRecord(intake.record);
      putTag(record, intake.tag);
      taken.push_back({record, intake.tag.msgid});
      known.push_back(intake.tag.msgid);
      continue;
    }
    ++outcome.refused[static_cast<std::size_t>(intake.refusal)];
  }

  // Oldest first, so a newer post never pushes out one that came in the same run.
  std::stable_sort(taken.begin(), taken.end(),
                   [](const Taken& a, const Taken& b) { return writtenAt(a.bytes) < writtenAt(b.bytes); });
  std::vector<RecordBytes> posts;
  for (const Taken& t : taken) posts.push_back(t.bytes);
  std::vector<bool> entered;
  const std::vector<std::uint8_t> merged = mergePosts(storeBytes, posts, entered);
  for (std::size_t i = 0; i < taken.size(); ++i) {
    if (entered[i]) {
      ++outcome.taken;
      rememberSeen(state, taken[i].msgid.view());
    } else {
      ++outcome.refused[static_cast<std::size_t>(Refusal::kOlderThanWall)];
    }
  }

  if (outcome.taken > 0) {
    std::vector<platform::Str255> templateLines;
    if ((outcome.error = readTemplate(doorfile::findCaseless(paths.templ), templateLines))) return outcome;
    // The wall first: should the state then fail, the next import finds these on it.
    if ((outcome.error = replaceRecordsAndDisplay(config, paths.data, paths.temp, templateLines, merged,
                                                  network.boardName.view())))
      return outcome;
    outcome.changed = true;
  }
  // The mark goes to the highest message read for good: below one still being written.
  auto end = entries.end();
  if (unsettled) end = std::lower_bound(entries.begin(), entries.end(), AreaEntry{*unsettled, {}});
  while (end != entries.begin() && std::prev(end)->number > after && std::prev(end)->number == kHighWaterNumber) --end;
  const bool moved = end != entries.begin() && std::prev(end)->number > after;
  const ScanMark mark = moved ? ScanMark{std::prev(end)->number,
                                         headerFingerprint(network.areaDirectory + std::prev(end)->name)}
                              : (after > 0 ? state.scan : ScanMark{});
  if (mark != state.scan || outcome.taken > 0) {
    state.scan = mark;
    outcome.error = writeNetworkState(paths.state, paths.stateTemp, state);
  }
  return outcome;
}

}  // namespace walltag
