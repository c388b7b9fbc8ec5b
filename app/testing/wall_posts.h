#pragma once
// Tests only: stored messages as another board's tosser would leave them in the area,
// built from their parts so that each case changes one of them; and a TZ for the run.
#include <stdlib.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "ftn/stored_message.h"

namespace walltag::testing {

struct ForeignPost {
  std::string from = "Ann Other";
  std::string to = "walltag";
  std::string subject = "walltag post";
  std::string date = "26 Dec 26  14:05:09";
  std::string msgid = "2:250/2 0000abcd";
  std::string tzutc = "0100";  // empty: no TZUTC line
  std::string lineA = "hello from two", lineB = "", lineC = "bye";
  std::string origin = " * Origin: Board Two (2:250/2)";

  std::string text() const {
    std::string t;
    if (!msgid.empty()) t += "\x01MSGID: " + msgid + "\r";
    if (!tzutc.empty()) t += "\x01TZUTC: " + tzutc + "\r";
    t += "\x01" "CHRS: CP437 2\rWALLTAG 1\rA: " + lineA + "\rB: " + lineB + "\rC: " + lineC + "\r--- x\r";
    if (!origin.empty()) t += origin + "\r";
    return t;
  }
  std::vector<std::uint8_t> bytes() const {
    ftn::StoredMessage m;
    m.from = from, m.to = to, m.subject = subject, m.date = date, m.text = text();
    m.origNet = 250, m.origNode = 2;
    return ftn::encodeStoredMessage(m);
  }
  std::string file() const {
    const auto b = bytes();
    return {b.begin(), b.end()};
  }
};

// Sets TZ for the test's life and puts the old one back.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    if (const char* old = ::getenv("TZ")) old_ = old, hadOld_ = true;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ZoneGuard() {
    if (hadOld_) ::setenv("TZ", old_.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }
  ZoneGuard(const ZoneGuard&) = delete;
  ZoneGuard& operator=(const ZoneGuard&) = delete;

 private:
  std::string old_;
  bool hadOld_ = false;
};

}  // namespace walltag::testing
