#pragma once
// The BBS's auto-message screen, rebuilt from the template for every stored message.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/message_record.h"
#include "bbsfile/config.h"
#include "bbsfile/version.h"
#include "doorfile/dos_error.h"
#include "platform/short_string.h"

namespace walltag {

using bbsfile::Config;

// Written raw after the display header, whatever the BBS type (in AN its codes become ANSI too).
inline constexpr std::string_view kDisplayBanner =
    "|08W|07a|15LLTAG " WALLTAG_VERSION " |11- |15the ultimate auto message|11; |15by the wayfar|07e|08r|07";

// Head, the template expanded for each record (oldest first, lines padded to the
// message width), then the foot: an empty line and the footer with three blanks,
// no line end after it. Lines end with CR LF. For AN the whole text is written in ANSI.
std::string buildDisplayText(const Config& config, const std::vector<MessageRecord>& records,
                             const std::vector<platform::Str255>& templateLines);

// The template's lines, for building the display text before anything is replaced.
std::optional<doorfile::FileError> readTemplate(const std::string& path, std::vector<platform::Str255>& lines);

// The display file's temporary: beside it, so the rename stays on one file system,
// and hidden from a BBS listing (".automsg.ans.tmp").
std::string displayTemporary(const std::string& displayPath);

// Reads the template first, so a missing one (DOS error 2) leaves the earlier
// display file in place; then replaces the display file through a temporary file
// beside it, so the BBS never shows a half-written one. Names are found without
// regard to case. The caller holds the NodeLock.
// `boardName` is this board's name on a networked wall, else empty (see decodeStore).
std::optional<doorfile::FileError> regenerateDisplayFile(const Config& config, const std::string& dataPath,
                                                         const std::string& templatePath,
                                                         std::string_view boardName = {});

// True when the display file holds exactly what the template and WALLTAG.DAT give
// now, and also when the template or WALLTAG.DAT cannot be read (a save reports
// that) and when neither records nor a display file exist. Needs no lock: each file is replaced whole by one rename.
bool displayInStep(const Config& config, const std::string& dataPath, const std::string& templatePath,
                   std::string_view boardName = {});

}  // namespace walltag
