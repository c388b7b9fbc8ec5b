#pragma once
// Loads the caller's data from DOOR32.SYS into the session record.
//
// Its eleven lines: comm type (0 local, 1 serial, 2 telnet), comm or socket handle,
// baud rate, BBS name, user record number, real name, handle, security level, minutes
// left, emulation (0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 full ANSI), node number.
#include <cstdint>
#include <string>

#include "doorkit/session.h"

namespace doorkit {

inline constexpr std::int32_t kCommLocal = 0;
inline constexpr std::int32_t kCommSerial = 1;
inline constexpr std::int32_t kCommTelnet = 2;
// The rate a remote call gets when the drop file gives none: 0 would make it local.
inline constexpr std::int32_t kNominalRate = 38400;

// Sets error code 9 and changes no field when the file cannot be opened or read.
// Comm type 0 is a local call; any other is remote on port 1. Which descriptor carries
// it is chosen afterwards (caller_line.h).
void readDoor32Sys(Session& session, const std::string& path);

// The record as a remote call on port 1, at the drop file's rate or the nominal one.
void makeRemote(Session& session);

}  // namespace doorkit
