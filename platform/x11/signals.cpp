// Ending the run on SIGTERM, SIGINT and SIGHUP: the screen saver daemon stops its
// hacks with SIGTERM and expects them gone at once.

#include "platform/x11/internal.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace platform::x11 {
namespace {

// The destroy path normally ends the process within a few milliseconds; one that
// is stuck in a long fill with no pump is ended this long after the signal.
constexpr long kWatchdogNs = 90L * 1000 * 1000;

volatile std::sig_atomic_t gSignal = 0;
timer_t gWatchdog{};
bool gWatchdogArmed = false;
bool gInstalled = false;

void onWatchdog(int) { _exit(128 + static_cast<int>(gSignal)); }

void onCloseSignal(int signo)
{
    int saved = errno;
    if (!gSignal) {
        gSignal = signo;
        if (gWatchdogArmed) {
            itimerspec when{};
            when.it_value.tv_nsec = kWatchdogNs;
            timer_settime(gWatchdog, 0, &when, nullptr);
        }
    }
    // The next pump posts Close to the window; a blocked wait wakes up.
    platform::requestClose();
    errno = saved;
}

} // namespace

bool closeSignalled() { return gSignal != 0; }

void installSignalHandlers()
{
    if (gInstalled)
        return;
    gInstalled = true;

    struct sigaction watchdog{};
    watchdog.sa_handler = onWatchdog;
    sigemptyset(&watchdog.sa_mask);
    sigaction(SIGALRM, &watchdog, nullptr);
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    gWatchdogArmed = timer_create(CLOCK_MONOTONIC, &event, &gWatchdog) == 0;

    struct sigaction close{};
    close.sa_handler = onCloseSignal;
    sigemptyset(&close.sa_mask);
    close.sa_flags = SA_RESTART;
    for (int signo : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signo, &close, nullptr);
}

void waitForSignal(int fd, std::uint32_t timeoutMs)
{
    if (platform::closeRequested())
        return;
    pollfd fds[2];
    int count = 0;
    if (platform::closeWakeFd() >= 0)
        fds[count++] = {platform::closeWakeFd(), POLLIN, 0};
    if (fd >= 0)
        fds[count++] = {fd, POLLIN, 0};
    int timeout = timeoutMs > 0x7fffffffu ? -1 : static_cast<int>(timeoutMs);
    // The wake pipe is emptied by the pump that turns the request into Close.
    poll(fds, static_cast<nfds_t>(count), timeout);
}

} // namespace platform::x11
