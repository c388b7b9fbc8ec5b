#include "app/echo_area.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <strings.h>  // strncasecmp
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

#include "ftn/stored_message.h"
#include "doorfile/byte_reader.h"

namespace walltag {
namespace {

constexpr std::string_view kSuffix = ".msg";
constexpr std::size_t kMaxDigits = 9;
constexpr std::size_t kHeaderStrings = 164;     // from, to, subject and date
constexpr std::size_t kTextStart = 190;
constexpr std::size_t kTextBytes = 64;          // the MSGID is usually the first line
constexpr int kMaxNumberTries = 1000;
constexpr mode_t kMessageMode = 0660;
constexpr std::size_t kReplyToOffset = 184;     // 1.msg keeps the high-water mark here

// "123.msg" in any case gives 123; anything else nothing.
std::optional<std::uint32_t> numberOf(std::string_view name) {
  if (name.size() <= kSuffix.size()) return std::nullopt;
  if (::strncasecmp(name.data() + name.size() - kSuffix.size(), kSuffix.data(), kSuffix.size()) != 0)
    return std::nullopt;
  name.remove_suffix(kSuffix.size());
  if (name.size() > kMaxDigits || name.front() == '0') return std::nullopt;
  std::uint32_t number = 0;
  for (const char c : name) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return number;
}

std::optional<doorfile::FileError> writeAll(int fd, const std::vector<std::uint8_t>& bytes, const std::string& path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return doorfile::FileError::fromErrno(errno, doorfile::FileOp::kWrite, path);
    if (put == 0) return doorfile::FileError::fromErrno(ENOSPC, doorfile::FileOp::kWrite, path);
    done += static_cast<std::size_t>(put);
  }
  return std::nullopt;
}

// The temporary, whole and synced, with the area's group and mode 0660.
std::optional<doorfile::FileError> writeTemporary(const std::string& area, const std::string& path,
                                                  const std::vector<std::uint8_t>& message) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kMessageMode);
  if (fd < 0) return doorfile::FileError::fromErrno(errno, doorfile::FileOp::kCreate, path);
  std::optional<doorfile::FileError> error = writeAll(fd, message, path);
  struct stat directory {};
  // A set-group-ID area gives its group by itself; otherwise the door's user must be in it.
  if (!error && ::stat(area.c_str(), &directory) == 0) (void)::fchown(fd, static_cast<uid_t>(-1), directory.st_gid);
  if (!error && ::fchmod(fd, kMessageMode) != 0)
    error = doorfile::FileError::fromErrno(errno, doorfile::FileOp::kCreate, path);
  if (!error && ::fsync(fd) != 0) error = doorfile::FileError::fromErrno(errno, doorfile::FileOp::kSync, path);
  if (::close(fd) != 0 && !error) error = doorfile::FileError::fromErrno(errno, doorfile::FileOp::kClose, path);
  return error;
}

// The number the tosser last scanned up to, from 1.msg's replyTo word (16 bits, little
// endian); 0 when there is no mark. The tosser never sends a message at or below it.
std::uint32_t highWaterMark(const std::string& area) {
  const std::optional<std::string> name = messageName(area, kHighWaterNumber);
  if (!name) return 0;
  doorfile::ByteReader reader;
  if (reader.open(area + *name)) return 0;
  std::array<std::uint8_t, 2> word{};
  std::size_t got = 0;
  if (reader.readAt(kReplyToOffset, word, got) || got != word.size()) return 0;
  return static_cast<std::uint32_t>(word[0] | word[1] << 8);
}

}  // namespace

std::optional<doorfile::FileError> listMessages(const std::string& area, std::vector<AreaEntry>& entries) {
  entries.clear();
  DIR* directory = ::opendir(area.c_str());
  if (directory == nullptr) return doorfile::FileError::fromErrno(errno, doorfile::FileOp::kOpen, area);
  while (const dirent* entry = ::readdir(directory))
    if (const auto number = numberOf(entry->d_name)) entries.push_back({*number, entry->d_name});
  ::closedir(directory);
  // "5.msg" and "5.MSG" side by side: the lower-case one, as the tosser writes it, counts.
  std::sort(entries.begin(), entries.end(), [](const AreaEntry& a, const AreaEntry& b) {
    return a.number != b.number ? a.number < b.number : a.name > b.name;
  });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const AreaEntry& a, const AreaEntry& b) { return a.number == b.number; }),
                entries.end());
  return std::nullopt;
}

std::optional<std::string> messageName(const std::string& area, std::uint32_t number) {
  const std::string stem = std::to_string(number);
  for (const std::string_view suffix : {std::string_view(".msg"), std::string_view(".MSG")}) {
    std::string name = stem + std::string(suffix);
    struct stat info {};
    if (::lstat((area + name).c_str(), &info) == 0) return name;
  }
  return std::nullopt;
}

std::vector<AreaEntry> messagesAbove(const std::string& area, std::uint32_t after, int misses) {
  std::vector<AreaEntry> entries;
  int missed = 0;
  for (std::uint32_t number = after + 1; missed < misses && number != 0; ++number) {
    if (auto name = messageName(area, number)) {
      entries.push_back({number, std::move(*name)});
      missed = 0;
    } else {
      ++missed;
    }
  }
  return entries;
}

std::optional<doorfile::FileError> listMessageNumbers(const std::string& area, std::vector<std::uint32_t>& numbers) {
  std::vector<AreaEntry> entries;
  numbers.clear();
  if (auto error = listMessages(area, entries)) return error;
  for (const AreaEntry& entry : entries) numbers.push_back(entry.number);
  return std::nullopt;
}

std::optional<doorfile::FileError> readAreaMessage(const std::string& path, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  doorfile::ByteReader reader;
  if (auto error = reader.open(path)) return error;
  std::uint64_t length = 0;
  if (auto error = reader.size(length)) return error;
  bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(length, ftn::kMaxMessageSize + 1)));
  std::size_t got = 0;
  if (auto error = reader.readAt(0, bytes, got)) return error;
  bytes.resize(got);
  return std::nullopt;
}

std::optional<std::int64_t> modifiedAt(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::int64_t>(info.st_mtim.tv_sec);
}

std::uint64_t headerFingerprint(const std::string& path) {
  doorfile::ByteReader reader;
  if (reader.open(path)) return 0;
  std::vector<std::uint8_t> bytes(kTextStart + kTextBytes);
  std::size_t got = 0;
  if (reader.readAt(0, bytes, got)) return 0;
  std::uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a, 64 bits
  for (std::size_t i = 0; i < got; ++i) {
    if (i >= kHeaderStrings && i < kTextStart) continue;  // the words a tosser rewrites
    hash = (hash ^ bytes[i]) * 0x100000001b3ULL;
  }
  return hash == 0 ? 1 : hash;
}

std::optional<doorfile::FileError> addAreaMessage(const std::string& area, const std::vector<std::uint8_t>& message,
                                                  std::uint32_t& number) {
  std::vector<std::uint32_t> numbers;
  if (auto error = listMessageNumbers(area, numbers)) return error;
  // Not *.msg, so the tosser never takes it for a message.
  const std::string temporary = area + ".walltag-" + std::to_string(::getpid()) + ".tmp";
  (void)::unlink(temporary.c_str());  // one a killed run of this process id left
  if (auto error = writeTemporary(area, temporary, message)) {
    (void)::unlink(temporary.c_str());
    return error;
  }
  // Above the mark too: after the newest messages were deleted by hand it is higher than
  // any number there, and a post at or below it would never be sent.
  number = std::max({numbers.empty() ? 0 : numbers.back(), highWaterMark(area), kHighWaterNumber}) + 1;
  std::optional<doorfile::FileError> error;
  bool useRename = false;  // a file system without hard links (vfat, some FUSE)
  for (int tries = 0;; ++tries, ++number) {
    const std::string target = area + std::to_string(number) + std::string(kSuffix);
    if (!useRename && ::link(temporary.c_str(), target.c_str()) == 0) break;
    if (!useRename && (errno == EPERM || errno == EOPNOTSUPP)) useRename = true;
    if (useRename && ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) break;
    if (errno != EEXIST || tries == kMaxNumberTries) {
      error = doorfile::FileError::fromErrno(errno, doorfile::FileOp::kRename, target);
      break;
    }
  }
  (void)::unlink(temporary.c_str());
  if (!error) {
    const int fd = ::open(area.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      (void)::fsync(fd);
      ::close(fd);
    }
  }
  return error;
}

}  // namespace walltag
