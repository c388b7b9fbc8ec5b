/*
 * Finds the caller's drop file from a path argument and passes it to the reader for its format.
 * findDropFile() accepts a file or a directory; in a directory it looks for both known names and
 * takes the newer file. The kind stored with the path decides which reader readDropFile() calls,
 * so the format follows from the name and not from the contents.
 */
#include "doorkit/drop_file.h"

#include <sys/stat.h>

#include <string_view>

#include "doorkit/door32_sys.h"
#include "doorkit/door_sys.h"
#include "platform/ascii.h"
#include "doorfile/file_lookup.h"
#include "doorfile/path_split.h"

namespace doorkit {

namespace {

constexpr char kSeparator = '/';
constexpr std::string_view kDoorSysName = "DOOR.SYS";
constexpr std::string_view kDoor32SysName = "DOOR32.SYS";

// Any name but DOOR32.SYS counts as the DOOR.SYS format, "caller.txt" included.
DropFileKind kindOfName(std::string_view name) {
  return platform::equalsIgnoringCase(name, kDoor32SysName) ? DropFileKind::kDoor32Sys : DropFileKind::kDoorSys;
}

// lstat() does not follow links, so a dangling link counts as existing.
bool entryExists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// An entry whose time cannot be had (a dangling link) counts as the oldest.
bool newer(const std::string& a, const std::string& b) {
  struct stat infoA {};
  struct stat infoB {};
  const bool haveA = ::stat(a.c_str(), &infoA) == 0;
  const bool haveB = ::stat(b.c_str(), &infoB) == 0;
  if (!haveA) return false;
  if (!haveB) return true;
  if (infoA.st_mtim.tv_sec != infoB.st_mtim.tv_sec) return infoA.st_mtim.tv_sec > infoB.st_mtim.tv_sec;
  return infoA.st_mtim.tv_nsec > infoB.st_mtim.tv_nsec;
}

std::optional<DropFile> inDirectory(std::string directory) {
  // back() needs a non-empty string; findDropFile() has already turned an empty one away.
  if (directory.back() != kSeparator) directory += kSeparator;
  const std::optional<std::string> doorSys = doorfile::findEntry(directory, kDoorSysName);
  const std::optional<std::string> door32Sys = doorfile::findEntry(directory, kDoor32SysName);
  // With equal times newer() is false, so DOOR.SYS wins a tie.
  if (door32Sys && (!doorSys || newer(*door32Sys, *doorSys)))
    return DropFile{*door32Sys, DropFileKind::kDoor32Sys};
  if (doorSys) return DropFile{*doorSys, DropFileKind::kDoorSys};
  return std::nullopt;
}

}  // namespace

std::optional<DropFile> findDropFile(const std::string& argument) {
  if (argument.empty()) return std::nullopt;
  if (argument.back() != kSeparator && !isDirectory(argument)) {
    // The file itself, its last name matched without regard to case.
    const std::string path = entryExists(argument) ? argument : doorfile::findCaseless(argument);
    // Tests the path that was found: it may be a directory although `argument` as spelled is not.
    if (entryExists(path) && !isDirectory(path))
      return DropFile{path, kindOfName(doorfile::splitPath(path).name)};
  }
  return inDirectory(argument);
}

void readDropFile(Session& session, const DropFile& file) {
  if (file.kind == DropFileKind::kDoor32Sys) {
    readDoor32Sys(session, file.path);
  } else {
    readDoorSysFile(session, file.path);
  }
}

}  // namespace doorkit
