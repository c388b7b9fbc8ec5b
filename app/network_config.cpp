/*
 * Reads the three lines of WALLTAG.NET and checks them in order: echo area, address, board name.
 * The first fault ends the work with a problem text and no config. The config is stored only after
 * the last check, so its presence alone tells ownBoardName and other users that the network is
 * usable.
 */
#include "app/network_config.h"

#include <unistd.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "app/message_stamp.h"
#include "bbsfile/config.h"
#include "doorfile/file_lookup.h"
#include "doorfile/text_file.h"

namespace walltag {
namespace {

constexpr std::size_t kLines = 3;
constexpr std::string_view kStaysLocal = "; the wall stays this board's own until it is fixed";

std::string quoted(std::string_view text) { return "\"" + cleanControlBytes(text) + "\""; }

// The area's fault, or nothing when the door's user can list, read and write it.
std::optional<std::string> areaFault(const std::string& directory) {
  struct stat info {};
  // stat on a plain file's path with a trailing slash fails with ENOTDIR, which would be reported
  // as unreachable; without the slash the directory test below gives the right message. A lone "/"
  // is kept.
  const std::string bare = directory.size() > 1 ? directory.substr(0, directory.size() - 1) : directory;
  if (::stat(bare.c_str(), &info) != 0)
    return "the echo area " + directory + " cannot be reached (" + std::strerror(errno) +
           "): create the tosser's *.MSG directory for the wall or correct the path";
  if (!S_ISDIR(info.st_mode)) return "the echo area " + directory + " is not a directory: name the tosser's *.MSG directory";
  // Listing the area needs read permission, adding messages needs write, and reaching a file by
  // its name needs execute.
  if (::access(directory.c_str(), R_OK | W_OK | X_OK) != 0)
    return "the echo area " + directory + " cannot be read and written (" + std::strerror(errno) +
           "): give the door's user the area's group, and the directory mode 2770";
  return std::nullopt;
}

}  // namespace

NetworkSetting readNetworkSetting(const std::string& programDirectory) {
  NetworkSetting setting;
  const std::optional<std::string> found = doorfile::findEntry(programDirectory, kNetworkFile);
  if (!found) return setting;
  setting.present = true;
  setting.path = *found;
  // Works on the outer setting and returns a copy, so present and path are already filled in when
  // a fault is reported.
  auto fault = [&](std::string text) {
    setting.problem = setting.path + " " + text + std::string(kStaysLocal);
    return setting;
  };

  doorfile::TextReader reader;
  if (auto error = reader.open(*found)) return fault("cannot be read: " + error->describe());
  std::array<platform::Str255, kLines> lines;
  for (platform::Str255& line : lines) line = bbsfile::cleanLine(reader.readLine());
  // Tested before any line is judged, so a failed read is reported as that and not as a fault in a
  // line.
  if (reader.error()) return fault("cannot be read: " + reader.error()->describe());
  (void)reader.close();

  NetworkConfig config;
  const std::string area = lines[0].str();
  if (area.empty()) return fault("line 1 names no echo area: write the tosser's *.MSG directory for the wall");
  // The parts are simply joined, so programDirectory must end in "/": "/door/" and "area" give
  // "/door/area", and the next line makes it "/door/area/". front() needs the empty test above.
  config.areaDirectory = area.front() == '/' ? area : programDirectory + area;
  if (config.areaDirectory.back() != '/') config.areaDirectory += '/';
  if (auto problem = areaFault(config.areaDirectory)) return fault("line 1: " + *problem);

  const std::optional<ftn::Address> address = ftn::parseAddress(lines[1].view());
  if (!address)
    return fault("line 2: " + quoted(lines[1].view()) +
                 " is no FTN address: write this board's address as zone:net/node or zone:net/node.point");
  config.address = *address;

  const std::string name = cleanControlBytes(lines[2].view());
  // Control bytes are blanks by now, so a name made only of them is refused too.
  if (name.find_first_not_of(' ') == std::string::npos)
    return fault("line 3 gives no board name: write this board's name as its Origin line shows it");
  // Checked before the assignment to the 35-character field, so a longer name is reported and
  // never has to fit.
  if (name.size() > kBoardNameMax)
    return fault("line 3: the board name is " + std::to_string(name.size()) +
                 " characters long: shorten it to at most 35");
  config.boardName = name;
  setting.config = config;
  return setting;
}

// The view points into `setting`, which must outlive it; do not pass a temporary and keep the
// result.
std::string_view ownBoardName(const NetworkSetting& setting) {
  return setting.config ? setting.config->boardName.view() : std::string_view();
}

}  // namespace walltag
