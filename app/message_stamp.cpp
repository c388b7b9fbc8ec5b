/*
 * Builds the stamp of a message and joins it with the typed lines into a record. Names pass
 * through cleanControlBytes() before they are cut or padded to their width, while the three lines
 * are taken over as typed. Date and time come from the caller's LocalTime; no clock is read here.
 */
#include "app/message_stamp.h"

namespace walltag {
namespace {

// Two decimal digits with a leading zero; the value is taken modulo 100.
void appendTwoDigits(std::string& text, int value) {
  // The second modulo keeps a negative value in range: -5 gives 95, where a plain remainder would
  // yield characters that are no digits. 1996 gives 96.
  const int v = ((value % 100) + 100) % 100;
  text += static_cast<char>('0' + v / 10);
  text += static_cast<char>('0' + v % 10);
}

constexpr char kBlank = ' ';
constexpr unsigned char kLastControl = 0x1F;
constexpr unsigned char kDelete = 0x7F;

}  // namespace

std::string cleanControlBytes(std::string_view text) {
  std::string clean(text);
  for (char& c : clean) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= kLastControl || byte == kDelete) c = kBlank;
  }
  return clean;
}

platform::ShortString<35> cleanName(std::string_view name) {
  // Cutting first loses nothing, since cleaning replaces byte for byte and keeps the length.
  return platform::ShortString<35>(cleanControlBytes(name.substr(0, 35)));
}

platform::ShortString<35> stampedName(NameChoice choice, const doorkit::Session& session) {
  const bool handle = choice == NameChoice::kAlias && !session.dropFile.handle.empty();
  return cleanName(handle ? session.dropFile.handle.view() : session.caller.userName.view());
}

platform::ShortString<kNameWidth> stampName(std::string_view userName) {
  std::string name(cleanName(userName.substr(0, kNameWidth)).view());
  // Only pads: the name was already cut to 25 above.
  name.resize(kNameWidth, ' ');
  return platform::ShortString<kNameWidth>(name);
}

platform::ShortString<8> stampDate(const platform::LocalTime& when) {
  std::string text;
  appendTwoDigits(text, when.month);
  text += '/';
  appendTwoDigits(text, when.day);
  text += '/';
  appendTwoDigits(text, when.year);
  return platform::ShortString<8>(text);
}

platform::ShortString<6> stampTime(const platform::LocalTime& when) {
  // A 12-hour clock that reduces only 13..23: the midnight hour stays 00, noon is 12.
  const int hour = when.hour > 12 ? when.hour - 12 : when.hour;
  std::string text;
  appendTwoDigits(text, hour);
  text += ':';
  appendTwoDigits(text, when.minute);
  // Decided by the unreduced hour; 13 has become 1 by now and would read as morning.
  text += when.hour < 12 ? 'a' : 'p';
  return platform::ShortString<6>(text);
}

MessageRecord makeRecord(std::string_view lineA, std::string_view lineB, std::string_view lineC,
                         std::string_view userName, const platform::LocalTime& when) {
  MessageRecord record;
  record.lineA = lineA;
  record.lineB = lineB;
  record.lineC = lineC;
  record.name = stampName(userName).view();
  record.date = stampDate(when).view();
  record.time = stampTime(when).view();
  return record;
}

}  // namespace walltag
