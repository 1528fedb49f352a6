#pragma once
// Ending a run on SIGTERM, SIGINT and SIGHUP, for the backends with a display: the
// signal requests a close of every window (which wakes a blocked wait), and a run
// that has not ended soon after is ended by a watchdog timer.

namespace platform {

// Installs the handlers once; later calls do nothing.
void installCloseSignalHandlers();
// Whether a terminating signal arrived; it stays set for the rest of the run.
bool closeSignalReceived();

} // namespace platform
