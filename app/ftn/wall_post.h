#pragma once
// A wall post's text inside a stored message: kludges, the WALLTAG 1 block, tear line
// and Origin. Lines end in CR.
//
//   ^AMSGID: 2:250/1 6a3f0c21
//   ^ATZUTC: 0100
//   ^ACHRS: CP437 2
//   ^APID: walltag 1.01
//   WALLTAG 1
//   A: first line
//   B: second line
//   C: third line
//   --- walltag 1.01
//    * Origin: The Board (2:250/1)
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ftn/address.h"

namespace ftn {

inline constexpr std::string_view kPostTo = "walltag";
inline constexpr std::string_view kPostSubject = "walltag post";

struct PostText {
  Address address;
  std::uint32_t serial = 0;  // the MSGID's eight hex digits
  int minutesEast = 0;       // TZUTC
  std::string_view version;
  std::string_view lineA, lineB, lineC;
  std::string_view boardName;
};

// "2:250/1 6a3f0c21"
std::string formatMsgid(const Address& address, std::uint32_t serial);
// The text, every line ending in CR; no NUL (the stored message adds it).
std::string buildPostText(const PostText& post);

struct ParsedPost {
  std::string msgid;                 // empty when the text has none
  std::optional<int> minutesEast;    // TZUTC, when present and well formed
  std::string lineA, lineB, lineC;   // as sent: the reader cleans them
  std::string originName;            // empty when there is no Origin line
  std::optional<Address> originAddress;
};

// True for the header of a post: to "walltag", subject "walltag post" (ASCII case ignored).
bool addressedToWall(std::string_view to, std::string_view subject);
// A post's parts, or nothing when the text has no "WALLTAG 1" line followed by its
// A:, B: and C: lines (the first of each before the tear line). Lines end at CR, LF or
// CR LF; kludges (^A lines) and lines the block does not know are skipped.
std::optional<ParsedPost> parsePostText(std::string_view text);
// The address at the start of a MSGID ("2:250/1 6a3f0c21"), when it is one.
std::optional<Address> msgidAddress(std::string_view msgid);

}  // namespace ftn
