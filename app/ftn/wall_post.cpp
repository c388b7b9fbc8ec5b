/*
 * Writes a wall post's text and reads one back. Building emits the kludges, the marked block, the
 * tear line and the Origin in a fixed order, each ended by CR. Parsing is a single pass over the
 * lines: MSGID, TZUTC and Origin are picked up wherever they stand, while the A, B and C lines
 * count only between the marker and the tear line. Whether the text is a post depends on those
 * three lines alone.
 */
#include "ftn/wall_post.h"

#include <cstdio>

#include "ftn/fts_date.h"

namespace ftn {
namespace {

constexpr char kKludge = '\x01';
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr std::string_view kMarker = "WALLTAG 1";
constexpr std::string_view kMsgidKludge = "\x01MSGID: ";
constexpr std::string_view kTzutcKludge = "\x01TZUTC: ";
constexpr std::string_view kTear = "---";
constexpr std::string_view kOrigin = " * Origin: ";

// Folds only A to Z and ignores the locale; other bytes must match exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The next line of `text` from `pos`, which moves past its end (CR, LF or CR LF).
std::string_view nextLine(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  while (pos < text.size() && text[pos] != kCr && text[pos] != kLf) ++pos;
  const std::string_view line = text.substr(start, pos - start);
  // Testing CR and then LF takes CR LF as one ending. Two CRs in a row still give an empty line
  // between them.
  if (pos < text.size() && text[pos] == kCr) ++pos;
  if (pos < text.size() && text[pos] == kLf) ++pos;
  return line;
}

// "A: text" or "A:" alone gives the text; one blank after the colon belongs to the form.
std::optional<std::string_view> blockLine(std::string_view line, char letter) {
  if (line.size() < 2 || line[0] != letter || line[1] != ':') return std::nullopt;
  line.remove_prefix(2);
  // Only one blank goes, so further leading blanks stay part of the text. "B:" and "B: " both give
  // an empty but present line.
  if (!line.empty() && line[0] == ' ') line.remove_prefix(1);
  return line;
}

// " * Origin: name (address)"; a line without the address in brackets is all name.
void readOrigin(std::string_view rest, ParsedPost& post) {
  // The last " (" is used so that brackets in the name survive: "Mr (X) (3:4/5.6)" has it at 6,
  // which gives the name "Mr (X)" and the 16 - 6 - 3 = 7 characters "3:4/5.6".
  const std::size_t open = rest.rfind(" (");
  if (!rest.empty() && rest.back() == ')' && open != std::string_view::npos) {
    post.originAddress = parseAddress(rest.substr(open + 2, rest.size() - open - 3));
    post.originName = std::string(rest.substr(0, open));
  } else {
    // An earlier Origin line may have left an address, which must not be paired with this name.
    post.originAddress.reset();
    post.originName = std::string(rest);
  }
  while (!post.originName.empty() && post.originName.back() == ' ') post.originName.pop_back();
}

}  // namespace

std::string formatMsgid(const Address& address, std::uint32_t serial) {
  char hex[16];
  // Zero-padded to eight lower-case digits: serial 1 becomes "00000001".
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(serial));
  return formatAddress(address) + " " + hex;
}

std::string buildPostText(const PostText& post) {
  const std::string address = formatAddress(post.address);
  std::string text;
  auto line = [&text](std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    text += a;
    text += b;
    text += c;
    text += kCr;
  };
  line(kMsgidKludge, formatMsgid(post.address, post.serial));
  line(kTzutcKludge, formatTzutc(post.minutesEast));
  // The literal is split because C is a hex digit: in one piece, the \x escape would run on into
  // "CHRS".
  line("\x01" "CHRS: CP437 2");
  line("\x01" "PID: walltag ", post.version);
  line(kMarker);
  line("A: ", post.lineA);
  line("B: ", post.lineB);
  line("C: ", post.lineC);
  line("--- walltag ", post.version);
  line(kOrigin, std::string(post.boardName) + " (" + address + ")");
  return text;
}

bool addressedToWall(std::string_view to, std::string_view subject) {
  return equalsIgnoringCase(to, kPostTo) && equalsIgnoringCase(subject, kPostSubject);
}

std::optional<ParsedPost> parsePostText(std::string_view text) {
  ParsedPost post;
  bool marker = false, inBlock = false, msgid = false, tzutc = false;
  // Views into `text`, copied to the result only once all three are found. An empty line still
  // counts as found.
  std::optional<std::string_view> a, b, c;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::string_view line = nextLine(text, pos);
    if (!msgid && line.starts_with(kMsgidKludge)) {
      post.msgid = std::string(line.substr(kMsgidKludge.size()));
      msgid = true;
    } else if (!tzutc && line.starts_with(kTzutcKludge)) {
      post.minutesEast = parseTzutc(line.substr(kTzutcKludge.size()));
      // Set even when the offset is malformed, so a later TZUTC line does not replace the first.
      tzutc = true;
    } else if (line.starts_with(kOrigin)) {
      readOrigin(line.substr(kOrigin.size()), post);  // the last one counts
    }
    if (!line.empty() && line[0] == kKludge) continue;
    // `marker` stays set after the tear line, so a second marker cannot reopen the block.
    if (!marker && line == kMarker) {
      marker = inBlock = true;
      continue;
    }
    if (!inBlock) continue;
    if (line.starts_with(kTear)) {
      inBlock = false;
      continue;
    }
    // Each line is tried only as the next letter still wanted. After "A: one", a second "A: two"
    // is tried as B and dropped, and a B line before any A is lost.
    if (!a) a = blockLine(line, 'A');
    else if (!b) b = blockLine(line, 'B');
    else if (!c) c = blockLine(line, 'C');
  }
  if (!a || !b || !c) return std::nullopt;
  post.lineA = std::string(*a);
  post.lineB = std::string(*b);
  post.lineC = std::string(*c);
  return post;
}

std::optional<Address> msgidAddress(std::string_view msgid) {
  const std::size_t blank = msgid.find(' ');
  // Without a blank, find gives npos and substr takes the whole text.
  return parseAddress(msgid.substr(0, blank));
}

}  // namespace ftn
