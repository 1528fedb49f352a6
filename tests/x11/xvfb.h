#pragma once
// A private Xvfb server for one test: started on a display number the server picks
// itself, ended with the test (-noreset: a server that resets when its last client
// leaves refuses the next one for a moment). Tests skip when Xvfb is not installed.

#include "tests/support/find_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace testing_x11 {

using testing_support::findProgram;

// Starts an X server that picks a free display number itself and reports it on a
// pipe (-displayfd, given right after the name); its output goes to /dev/null.
// ownGroup: a process group of its own, so that the server is not sent the test's
// terminal signals, ended with the test also when the test dies. Returns the
// display number, empty when the server did not report one within 20 s.
inline std::string startXServer(const std::string& program, const std::string& name,
                                const std::vector<std::string>& args, bool ownGroup, pid_t* pid)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    *pid = fork();
    if (*pid == 0) {
        close(fds[0]);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        if (ownGroup) {
            setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGTERM);
        }
        std::vector<std::string> words{name, "-displayfd", std::to_string(fds[1])};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    return number;
}

// Ends a server that startXServer started (none when pid is not positive).
inline void stopXServer(pid_t pid)
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

class Xvfb {
public:
    // screen: WIDTHxHEIGHTxDEPTH, for example "800x600x24"; extra: more of Xvfb's
    // arguments (extensions, screens).
    bool start(const std::string& screen, std::string* why, const std::vector<std::string>& extra = {})
    {
        std::string program = findProgram("Xvfb");
        if (program.empty()) {
            *why = "Xvfb is not installed (Debian package xvfb)";
            return false;
        }
        std::vector<std::string> words{"-screen", "0", screen, "-nolisten", "tcp", "-nocursor", "-noreset"};
        words.insert(words.end(), extra.begin(), extra.end());
        const std::string number = startXServer(program, "Xvfb", words, false, &pid_);
        if (number.empty()) {
            *why = "Xvfb did not start";
            return false;
        }
        display_ = ":" + number;
        return true;
    }
    const std::string& display() const { return display_; }
    ~Xvfb() { stopXServer(pid_); }

private:
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace testing_x11

// Starts `server` with the screen or skips the test when Xvfb is missing.
#define START_XVFB_OR_SKIP(server, screen)                                                      \
    do {                                                                                        \
        std::string why_;                                                                       \
        if (!(server).start(screen, &why_)) {                                                   \
            if (testing_x11::findProgram("Xvfb").empty())                                       \
                GTEST_SKIP() << why_;                                                           \
            FAIL() << why_;                                                                     \
        }                                                                                       \
    } while (0)
