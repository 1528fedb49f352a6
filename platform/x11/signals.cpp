// Waiting for X events or a close request (the close signals, platform/close_signals.h,
// wake it through the core's wake pipe).

#include "platform/x11/internal.h"

#include <poll.h>

namespace platform::x11 {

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
