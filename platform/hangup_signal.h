#pragma once
// SIGHUP and SIGTERM: the door must end. The handler sets a flag and writes a byte
// to a pipe that every wait watches, so a signal that lands just before a wait still
// wakes it at once instead of when the wait times out.
namespace platform {

// Installs the handler for both signals; calling it again does nothing more.
void installHangupSignals();
// True once either signal came. Stays true.
bool hangupSignalled();
// The pipe's read end, readable from the first signal on; -1 before installation.
int hangupDescriptor();

}  // namespace platform
