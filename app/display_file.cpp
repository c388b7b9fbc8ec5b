#include "app/display_file.h"

#include "app/message_store.h"
#include "app/template_expansion.h"
#include "bbsfile/ansi_dialect.h"
#include "bbsfile/visible_text.h"
#include "platform/file_lookup.h"
#include "platform/path_split.h"
#include "platform/replace_file.h"
#include "platform/text_file.h"

namespace walltag {

using bbsfile::kAnsiBbsType;
using bbsfile::padLine;
using bbsfile::pipeCodesToAnsi;

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBannerGap = "            ";  // twelve blanks
constexpr std::string_view kFooterTail = "   ";          // three blanks

std::optional<platform::FileError> readTemplate(const std::string& path, std::vector<platform::Str255>& lines) {
  platform::TextReader reader;
  if (auto error = reader.open(path)) return error;
  while (!reader.atEnd()) lines.push_back(reader.readLine());
  if (reader.error()) return reader.error();
  return reader.close();
}

// Beside the target, so the rename stays on one file system; hidden from a BBS listing.
std::string temporaryBeside(const std::string& path) {
  const platform::PathParts parts = platform::splitPath(path);
  return parts.directory + "." + parts.name + ".tmp";
}

}  // namespace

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

std::optional<platform::FileError> regenerateDisplayFile(const Config& config, const std::string& dataPath,
                                                         const std::string& templatePath) {
  std::vector<platform::Str255> templateLines;
  if (auto error = readTemplate(platform::findCaseless(templatePath), templateLines)) return error;
  std::vector<MessageRecord> records;
  if (auto error = readMessages(platform::findCaseless(dataPath), records)) return error;
  const std::string displayPath = platform::findCaseless(config.displayPath.str());
  return platform::replaceFile(displayPath, temporaryBeside(displayPath),
                               buildDisplayText(config, records, templateLines));
}

}  // namespace walltag
