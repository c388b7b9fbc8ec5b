/*
 * Splits a wall's stored bytes into fixed-size blocks, gives each a UTC moment, slots new posts in
 * by that moment and trims from the front. mergePosts and mergeOwnPost share this path but differ
 * in what may be refused or dropped. Position stands for age throughout, so the stored blocks are
 * expected oldest first.
 */
#include "app/wall_merge.h"

#include <algorithm>
#include <limits>

#include "app/local_zone.h"
#include "app/message_store.h"
#include "app/record_tag.h"

namespace walltag {
namespace {

struct Entry {
  RecordBytes bytes;
  std::int64_t at;
  bool keep;  // never dropped to make room
};

std::vector<Entry> entriesOf(const std::vector<std::uint8_t>& storeBytes) {
  std::vector<Entry> entries;
  for (std::size_t from = 0; from < storeBytes.size(); from += kRecordSize) {
    Entry entry{{}, 0, false};
    // A short last block is copied as far as it goes; the rest of the entry keeps its initial
    // value.
    const std::size_t size = std::min(kRecordSize, storeBytes.size() - from);
    std::copy_n(storeBytes.begin() + static_cast<std::ptrdiff_t>(from), size, entry.bytes.begin());
    entry.at = writtenAt(entry.bytes);
    entries.push_back(entry);
  }
  return entries;
}

// After the last entry written no later than `at`, so the file's own order stands.
void insertByTime(std::vector<Entry>& entries, const Entry& entry) {
  std::size_t pos = entries.size();
  while (pos > 0 && entries[pos - 1].at > entry.at) --pos;
  entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(pos), entry);
}

// Needs an entry without `keep` whenever it is over the limit, or the erase would be given end().
// mergeOwnPost marks one entry and mergePosts none, so five entries hold a victim.
void dropOldest(std::vector<Entry>& entries) {
  while (entries.size() > kWallRecords) {
    const auto victim = std::find_if(entries.begin(), entries.end(), [](const Entry& e) { return !e.keep; });
    entries.erase(victim);
  }
}

std::vector<std::uint8_t> bytesOf(const std::vector<Entry>& entries) {
  std::vector<std::uint8_t> out;
  out.reserve(entries.size() * kRecordSize);
  for (const Entry& e : entries) out.insert(out.end(), e.bytes.begin(), e.bytes.end());
  return out;
}

}  // namespace

std::int64_t writtenAt(std::span<const std::uint8_t> block) {
  if (const auto tag = getTag(block)) return tag->utc;
  const MessageRecord record = decodeBlock(block);
  return utcOfStamp(record.date.view(), record.time.view()).value_or(std::numeric_limits<std::int64_t>::min());
}

std::vector<std::uint8_t> mergePosts(const std::vector<std::uint8_t>& storeBytes,
                                     const std::vector<RecordBytes>& posts, std::vector<bool>& entered) {
  std::vector<Entry> entries = entriesOf(storeBytes);
  entered.assign(posts.size(), false);
  bool changed = false;
  for (std::size_t i = 0; i < posts.size(); ++i) {
    const Entry post{posts[i], writtenAt(posts[i]), false};
    if (entries.size() >= kWallRecords) {
      // The oldest record that trimming would leave, since nothing is dropped inside the loop:
      // with 6 entries, index 2.
      const std::size_t oldest = entries.size() - kWallRecords;
      if (post.at < entries[oldest].at) continue;
    }
    insertByTime(entries, post);
    // True means placed, not still there at the end: on a wall of 100, 200, 300, 400, posts 150
    // and 500 both enter, then 100 and 150 are dropped.
    entered[i] = changed = true;
  }
  // Without a new post the bytes go back as they came, even if they hold more than kWallRecords.
  if (!changed) return storeBytes;
  dropOldest(entries);
  return bytesOf(entries);
}

std::vector<std::uint8_t> mergeOwnPost(const std::vector<std::uint8_t>& storeBytes, const RecordBytes& post) {
  std::vector<Entry> entries = entriesOf(storeBytes);
  insertByTime(entries, {post, writtenAt(post), true});
  dropOldest(entries);
  return bytesOf(entries);
}

}  // namespace walltag
