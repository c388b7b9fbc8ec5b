#pragma once

// The door's texts as the caller and the console see them, written once for every
// end-to-end test. They stay literal: they are what the tests check the door against.

#include <string>
#include <vector>

namespace e2e {

// The start-up, on the console.
inline const std::string kBanner = "WaLLTAG 1.01 - the ultimate auto message door";
inline const std::vector<std::string> kUsage = {
    kBanner,
    "",
    "You didn't enter the DOOR.SYS directory; run it like this:",
    "",
    "WALLTAG <path to DOOR.SYS>",
    "",
    "WALLTAG C:\\TELE\\TEMP3\\",
};
inline const std::string kNoDropFile = "Can't find the DOOR.SYS dropfile.  Make sure you entered the right path!";
inline const std::string kNotNumeric = "you did not enter a numeric auto-msg string length in the config file";
inline const std::string kOutOfRange = "the auto-msg string length has to be between 50 and 79";
inline const std::string kBadBbsType = "You didn't enter the corrent bbs type.  Choices are TG, RG, IQ, and AN.";
inline const std::string kBadNameChoice =
    "You didn't enter a correct name choice on line 6.  Choices are ALIAS and REAL.";

// The session's prompts; a question's answer follows it after a blank.
inline const std::string kQuestion = "enter an auto message? <no>:";
inline const std::string kInstruction = "enter your message; hit <enter> on a blank line to abort:";
inline const std::string kSaveQuestion = "save this message? <yes>:";
inline const std::string kExiting = "..exiting WaLLTAG..";
inline const std::string kAborted = "..message aborted..";
inline const std::string kPause = "...pause...";
inline const std::string kPauseRow = std::string(32, ' ') + kPause;  // indented by 32 columns

// A caller without ANSI or Avatar is refused with these four lines.
inline const std::vector<std::string> kPlainRefusal = {
    "sorry, but your bbs has indicated that you do not support ansi or avatar.  If",
    "you do, please set you bbs personal information to use ansi on the bbs.", "", "exiting.."};

// The kit's ends, on the console.
inline const std::string kLostCarrier = "* Lost Carrier!";
inline const std::string kTimeUp = "* Daily time limit has been exceeded!";

// The fatal report when another node held the lock too long.
inline const std::string kLockTimeout = "the node lock could not be had in time";

// The banner the display file carries after its header, in TG colour codes.
inline const std::string kDisplayBanner =
    "|08W|07a|15LLTAG 1.01 |11- |15the ultimate auto message|11; |15by the wayfar|07e|08r|07";

}  // namespace e2e
