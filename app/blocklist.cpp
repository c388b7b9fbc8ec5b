/*
 * Turns the file of refused addresses into a list in memory and tests addresses against it. A line
 * that does not parse goes to badLines while the good lines around it still count, so one typing
 * error does not disable the rest.
 */
#include "app/blocklist.h"

#include <algorithm>

#include "app/message_stamp.h"
#include "bbsfile/config.h"
#include "doorfile/file_lookup.h"
#include "doorfile/text_file.h"

namespace walltag {

bool Blocklist::blocks(const ftn::Address& address) const {
  return std::find(addresses.begin(), addresses.end(), address) != addresses.end();
}

Blocklist readBlocklist(const std::string& programDirectory) {
  Blocklist list;
  const auto found = doorfile::findEntry(programDirectory, kBlocklistFile);
  if (!found) return list;
  doorfile::TextReader reader;
  if (reader.open(*found)) return list;
  // The count rises on every pass, skipped lines included, so a reported number is the line's
  // place in the file.
  for (int number = 1; !reader.atEnd(); ++number) {
    const platform::Str255 line = bbsfile::cleanLine(reader.readLine());
    std::string_view text = line.view();
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && text.back() == '\t') text.remove_suffix(1);
    if (text.empty()) continue;
    if (const auto address = ftn::parseAddress(text)) list.addresses.push_back(*address);
    else list.badLines.push_back("line " + std::to_string(number) + ": \"" + cleanControlBytes(text) + "\"");
  }
  (void)reader.close();
  return list;
}

}  // namespace walltag
