#pragma once
// A networked wall's records kept in the order they were written, in UTC, whichever
// board wrote them. Blocks are copied whole, never decoded and encoded again, so the
// bytes after each field's text (the tag) go with them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "app/message_record.h"

namespace walltag {

// The records a wall shows: the three kept and the newest.
inline constexpr std::size_t kWallRecords = 4;

// When the block was written: its tag's UTC, else its stamp read as local time, else
// the earliest moment (an unreadable stamp sorts first).
std::int64_t writtenAt(std::span<const std::uint8_t> block);

// Posts from other boards into `storeBytes`, each after every record written no later
// than it. A post older than the oldest of a full wall does not enter (false in
// `entered`); the wall then keeps its newest kWallRecords.
std::vector<std::uint8_t> mergePosts(const std::vector<std::uint8_t>& storeBytes,
                                     const std::vector<RecordBytes>& posts, std::vector<bool>& entered);

// This board's new post, placed by when it was written like any other, but always
// kept: the records dropped to make room are the oldest others.
std::vector<std::uint8_t> mergeOwnPost(const std::vector<std::uint8_t>& storeBytes, const RecordBytes& post);

}  // namespace walltag
