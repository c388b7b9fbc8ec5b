#include "app/display_file.h"

#include <algorithm>
#include <cerrno>

#include "app/message_store.h"
#include "app/template_expansion.h"
#include "bbsfile/ansi_dialect.h"
#include "bbsfile/visible_text.h"
#include "doorfile/byte_reader.h"
#include "doorfile/file_lookup.h"
#include "doorfile/path_split.h"
#include "doorfile/replace_file.h"
#include "doorfile/text_file.h"

namespace walltag {

using bbsfile::kAnsiBbsType;
using bbsfile::padLine;
using bbsfile::pipeCodesToAnsi;

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBannerGap = "            ";  // twelve blanks
constexpr std::string_view kFooterTail = "   ";          // three blanks

}  // namespace

std::optional<doorfile::FileError> readTemplate(const std::string& path, std::vector<platform::Str255>& lines) {
  lines.clear();
  doorfile::TextReader reader;
  if (auto error = reader.open(path)) return error;
  while (!reader.atEnd()) lines.push_back(reader.readLine());
  if (reader.error()) return reader.error();
  return reader.close();
}

std::string displayTemporary(const std::string& displayPath) {
  const doorfile::PathParts parts = doorfile::splitPath(displayPath);
  return parts.directory + "." + parts.name + ".tmp";
}

std::string buildDisplayText(const Config& config, const std::vector<MessageRecord>& records,
                             const std::vector<platform::Str255>& templateLines) {
  std::string text;
  text += config.displayHeader.view();
  text += kBannerGap;
  text += kDisplayBanner;
  text += kLineEnd;
  text += kLineEnd;
  for (const MessageRecord& stored : records) {
    // Padding lives only in this working copy; the stored records stay as they are.
    MessageRecord record = stored;
    record.lineA = padLine(stored.lineA, config.messageWidth, config.bbsType.view());
    record.lineB = padLine(stored.lineB, config.messageWidth, config.bbsType.view());
    record.lineC = padLine(stored.lineC, config.messageWidth, config.bbsType.view());
    for (const platform::Str255& line : templateLines) {
      const auto output = expandLine(line.view(), record);
      if (!output) continue;
      text += output->view();
      text += kLineEnd;
    }
  }
  text += kLineEnd;
  text += config.displayFooter.view();
  text += kFooterTail;
  // AN is built as RG, cuts at 255 included, then its codes become ANSI as a whole, so
  // a code split over a token and its text still counts as the RG host would see it.
  if (config.bbsType.view() == kAnsiBbsType) return pipeCodesToAnsi(text);
  return text;
}

std::optional<doorfile::FileError> regenerateDisplayFile(const Config& config, const std::string& dataPath,
                                                         const std::string& templatePath, std::string_view boardName) {
  std::vector<platform::Str255> templateLines;
  if (auto error = readTemplate(doorfile::findCaseless(templatePath), templateLines)) return error;
  std::vector<MessageRecord> records;
  if (auto error = readMessages(doorfile::findCaseless(dataPath), records, boardName)) return error;
  const std::string displayPath = doorfile::findCaseless(config.displayPath.str());
  return doorfile::replaceFile(displayPath, displayTemporary(displayPath),
                               buildDisplayText(config, records, templateLines));
}

bool displayInStep(const Config& config, const std::string& dataPath, const std::string& templatePath,
                   std::string_view boardName) {
  std::vector<platform::Str255> templateLines;
  std::vector<MessageRecord> records;
  // Nothing to compare against: the save that needs them will report the error.
  if (readTemplate(doorfile::findCaseless(templatePath), templateLines)) return true;
  if (readMessages(doorfile::findCaseless(dataPath), records, boardName)) return true;
  const std::string expected = buildDisplayText(config, records, templateLines);
  // Compared byte for byte: a file-system clock too coarse to order two renames
  // cannot fool it. A missing display file is out of step only once there is something
  // to show (the first save makes it); an unreadable one always is.
  doorfile::ByteReader reader;
  if (auto error = reader.open(doorfile::findCaseless(config.displayPath.str())))
    return records.empty() && error->sysErrno == ENOENT;
  std::uint64_t length = 0;
  if (reader.size(length) || length != expected.size()) return false;
  std::vector<std::uint8_t> shown(expected.size());
  std::size_t got = 0;
  if (reader.readAt(0, shown, got) || got != shown.size()) return false;
  return std::equal(shown.begin(), shown.end(), expected.begin(),
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
}

}  // namespace walltag
