#include "platform/close_signals.h"

#include "platform/window.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace platform {
namespace {

// The destroy path normally ends the process within a few milliseconds; one that
// is stuck in a long fill with no pump is ended this long after the signal.
constexpr long kWatchdogNs = 90L * 1000 * 1000;

volatile std::sig_atomic_t gReceived = 0;
timer_t gTimer{};
bool gTimerMade = false;
bool gHandlersInstalled = false;

void onTimer(int) { _exit(128 + static_cast<int>(gReceived)); }

void onSignal(int signo)
{
    int saved = errno;
    if (!gReceived) {
        gReceived = signo;
        if (gTimerMade) {
            itimerspec when{};
            when.it_value.tv_nsec = kWatchdogNs;
            timer_settime(gTimer, 0, &when, nullptr);
        }
    }
    requestClose();
    errno = saved;
}

} // namespace

bool closeSignalReceived() { return gReceived != 0; }

void installCloseSignalHandlers()
{
    if (gHandlersInstalled)
        return;
    gHandlersInstalled = true;
    struct sigaction timer{};
    timer.sa_handler = onTimer;
    sigemptyset(&timer.sa_mask);
    sigaction(SIGALRM, &timer, nullptr);
    sigevent expiry{};
    expiry.sigev_notify = SIGEV_SIGNAL;
    expiry.sigev_signo = SIGALRM;
    gTimerMade = timer_create(CLOCK_MONOTONIC, &expiry, &gTimer) == 0;

    struct sigaction request{};
    request.sa_handler = onSignal;
    sigemptyset(&request.sa_mask);
    request.sa_flags = SA_RESTART;
    for (int signo : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signo, &request, nullptr);
}

} // namespace platform
