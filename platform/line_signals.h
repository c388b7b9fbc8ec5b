#pragma once
// The signals that concern the caller's line. SIGHUP and SIGTERM themselves are in
// hangup_signal.h; this adds SIGPIPE and the fatal signals.
namespace platform {

// Ignores SIGPIPE, so a write to a closed peer fails instead of ending the door; makes
// SIGHUP and SIGTERM mark every line's carrier as lost; and on SIGINT, SIGQUIT, SIGSEGV
// and SIGABRT restores every raw terminal before the signal ends the process. A fatal
// signal that whoever started us ignores stays ignored. Called early at program start,
// since a hang-up may come before the session opens; LineDriver::initialize calls it too.
void installLineSignals();

}  // namespace platform
