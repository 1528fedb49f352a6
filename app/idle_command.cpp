// `daubery idle`: waits for the compositor to say that the user has been idle,
// starts `daubery /s --wayland` as a child, and ends it when the user is back.

#include "app/idle_command.h"

#include "host/settings.h"
#include "platform/close_signals.h"
#include "platform/window.h"

#if DAUBERY_HAVE_WAYLAND
#include "platform/wayland/idle.h"
#endif

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

namespace app {
namespace {

constexpr int kMaxSeconds = 86400;

std::optional<int> wholeNumber(std::string_view text, int low, int high)
{
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

#if DAUBERY_HAVE_WAYLAND

// The saver as a child of ours; a descriptor that becomes readable when it ends.
struct Saver {
    pid_t pid = -1;
    int endFd = -1;

    bool start()
    {
        pid = fork();
        if (pid == 0) {
            const char* argv[] = {"daubery", "/s", "--wayland", nullptr};
            execv("/proc/self/exe", const_cast<char* const*>(argv));
            _exit(127);
        }
        if (pid < 0)
            return false;
        endFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        return true;
    }

    // Reaps it when it has ended (stop: after asking it to).
    void reap(bool stop)
    {
        if (pid <= 0)
            return;
        if (stop)
            kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
        if (endFd >= 0)
            close(endFd);
        endFd = -1;
    }

    bool ended() const
    {
        siginfo_t info{};
        return pid > 0 && waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid;
    }
};

int watchIdle(std::uint32_t timeoutMs)
{
    namespace wl = platform::wayland;
    std::string error;
    wl::IdleProtocol protocol = wl::IdleProtocol::None;
    auto watch = wl::openIdleWatch(timeoutMs, &protocol, &error);
    if (!watch) {
        std::fprintf(stderr, "daubery idle: %s\n", error.c_str());
        return 1;
    }
    platform::installCloseSignalHandlers();
    Saver saver;
    int code = 0;
    for (;;) {
        const int wake[] = {platform::closeWakeFd(), saver.endFd};
        // Without a pidfd the saver's end is looked for twice a second.
        const int timeout = saver.pid > 0 && saver.endFd < 0 ? 500 : -1;
        wl::IdleEvent event = wl::waitIdleEvent(*watch, wake, timeout);
        if (platform::closeRequested())
            break;
        if (event == wl::IdleEvent::Lost) {
            std::fputs("daubery idle: the Wayland compositor went away\n", stderr);
            code = 1;
            break;
        }
        if (event == wl::IdleEvent::Idle && saver.pid <= 0 && !saver.start())
            std::perror("daubery idle: cannot start the saver");
        else if (event == wl::IdleEvent::Resumed)
            saver.reap(true);
        else if (saver.ended())
            saver.reap(false); // it ended itself, on input
    }
    // Stopped: the saver is asked to end, and waited for, so that its settings are
    // written before the daemon is gone (it ends within its 100 ms).
    saver.reap(true);
    return code;
}

#endif

} // namespace

int idleCommand(const std::vector<std::string_view>& args)
{
    std::optional<int> seconds;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool minutes = args[i] == "--minutes";
        if ((minutes || args[i] == "--seconds") && i + 1 < args.size()) {
            auto value = minutes ? wholeNumber(args[i + 1], host::kMinIdleMinutes, host::kMaxIdleMinutes)
                                 : wholeNumber(args[i + 1], 1, kMaxSeconds);
            if (!value) {
                std::fprintf(stderr, "daubery idle: %s takes %s\n", minutes ? "--minutes" : "--seconds",
                             minutes ? "1 to 1440 minutes" : "1 to 86400 seconds");
                return 2;
            }
            seconds = minutes ? *value * 60 : *value;
            ++i;
        } else {
            std::fprintf(stderr, "daubery idle: unexpected '%.*s' (see daubery idle --help)\n",
                         static_cast<int>(args[i].size()), args[i].data());
            return 2;
        }
    }
    if (!seconds)
        seconds = host::loadIdleMinutes() * 60;
#if DAUBERY_HAVE_WAYLAND
    return watchIdle(static_cast<std::uint32_t>(*seconds) * 1000u);
#else
    std::fputs("daubery idle: this daubery was built without its Wayland backend\n", stderr);
    return 1;
#endif
}

} // namespace app
