#pragma once
// A private headless sway for one test: a compositor with outputs of the sizes the
// test asks for, no input devices and the pixman renderer. sway refuses to run as
// root, so under root it runs as a throw-away system user made here; the test's own
// clients (daubery, grim, wtype, swaymsg) run as they are and reach its socket.

#include <pwd.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/integration/program.h"
#include "tests/support/find_program.h"

namespace testing_wayland {

constexpr const char* kUser = "daubery-wltest";

using testing_support::findProgram;

// A shell word: the text in single quotes.
inline std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class Sway {
public:
    // Starts sway with one output per size ("1024x768"), HEADLESS-1 first, side by
    // side. The sizes of outputs that `swaymsg create_output` adds later can be
    // given too. False,
    // with the reason, when it cannot run.
    bool start(const std::vector<std::string>& outputs, std::string* why,
               const std::vector<std::string>& laterOutputs = {})
    {
        if (findProgram("sway").empty() || findProgram("grim").empty() || findProgram("wtype").empty()) {
            *why = "sway, grim or wtype is not installed (scripts/install-deps.sh installs them)";
            return false;
        }
        uid_t uid = getuid();
        gid_t gid = getgid();
        if (uid == 0) {
            // Tests running side by side may race to make it: the passwd file's lock
            // lets one win, and the others find the user on a later try.
            for (int i = 0; i < 50 && !getpwnam(kUser); ++i) {
                (void)testing_program::runCommand(std::string("useradd --system --no-create-home --home-dir "
                                                              "/nonexistent --shell /usr/sbin/nologin ") +
                                                  kUser + " 2>&1");
                if (!getpwnam(kUser))
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            const passwd* user = getpwnam(kUser);
            if (!user) {
                *why = std::string("cannot make the user ") + kUser + " that sway runs as";
                return false;
            }
            uid = user->pw_uid;
            gid = user->pw_gid;
        }
        runtime_ = std::filesystem::temp_directory_path() /
                   ("daubery-sway-" + std::to_string(getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::remove_all(runtime_);
        std::filesystem::create_directories(runtime_);
        chmod(runtime_.c_str(), 0700);
        if (chown(runtime_.c_str(), uid, gid) != 0) {
            *why = "cannot hand the runtime folder to sway's user";
            return false;
        }
        // Side by side, in the order given.
        std::string config;
        int n = 1, x = 0;
        std::vector<std::string> all = outputs;
        all.insert(all.end(), laterOutputs.begin(), laterOutputs.end());
        for (const auto& size : all) {
            config += "output HEADLESS-" + std::to_string(n++) + " resolution " + size + " position " +
                      std::to_string(x) + " 0\n";
            x += std::atoi(size.c_str());
        }
        config += "default_border none\ndefault_floating_border none\nfocus_follows_mouse no\n";
        configPath_ = (runtime_ / "sway.conf").string();
        testing_program::writeText(configPath_, config);
        chmod(configPath_.c_str(), 0644);

        std::string runtime = runtime_.string();
        pid_ = fork();
        if (pid_ == 0) {
            std::string log = runtime + "/sway.log";
            FILE* out = std::fopen(log.c_str(), "w");
            if (out) {
                dup2(fileno(out), 1);
                dup2(fileno(out), 2);
            }
            if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
                _exit(126);
            std::string env[] = {"XDG_RUNTIME_DIR=" + runtime, "HOME=" + runtime, "WLR_BACKENDS=headless",
                                 "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman", "PATH=/usr/bin:/bin"};
            std::vector<char*> envp;
            for (auto& e : env)
                envp.push_back(e.data());
            envp.push_back(nullptr);
            std::string program = findProgram("sway");
            std::string c = "-c";
            char* argv[] = {program.data(), c.data(), configPath_.data(), nullptr};
            execve(program.c_str(), argv, envp.data());
            _exit(127);
        }
        // Ready once both sockets are there.
        for (int i = 0; i < 1000; ++i) {
            findSockets();
            if (!socket_.empty() && !ipc_.empty())
                break;
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                *why = "sway ended at once: " + log();
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (socket_.empty() || ipc_.empty()) {
            *why = "sway made no socket within 10 s: " + log();
            return false;
        }
        // The headless backend starts with one output; the others are made here.
        for (std::size_t i = 1; i < outputs.size(); ++i)
            if (run("swaymsg create_output").exitCode != 0) {
                *why = "swaymsg create_output failed: " + log();
                return false;
            }
        return true;
    }

    // What a client needs to reach this compositor.
    std::map<std::string, std::string> clientEnv() const
    {
        return {{"XDG_RUNTIME_DIR", runtime_.string()}, {"WAYLAND_DISPLAY", socket_}, {"SWAYSOCK", ipc_}};
    }

    // Runs a shell command line as a client of this compositor.
    testing_program::RunResult run(const std::string& command) const
    {
        std::string line = "env -u DISPLAY";
        for (const auto& [key, value] : clientEnv())
            line += " " + key + "=" + quoted(value);
        return testing_program::runCommand(line + " " + command + " 2>&1");
    }

    // Reads one output back as P6 at path.
    bool grab(const std::string& output, const std::string& path) const
    {
        return run("grim -t ppm -o " + output + " " + quoted(path)).exitCode == 0;
    }

    pid_t pid() const { return pid_; }
    std::string log() const
    {
        std::ifstream in(runtime_ / "sway.log");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
    }

    // Ends the compositor at once, as a crash would.
    void kill()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    ~Sway()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            for (int i = 0; i < 200; ++i) {
                if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            kill();
        }
        if (!runtime_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(runtime_, ec);
        }
    }

private:
    void findSockets()
    {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(runtime_, ec)) {
            std::string name = entry.path().filename().string();
            if (entry.is_socket(ec)) {
                if (name.rfind("wayland-", 0) == 0)
                    socket_ = name;
                else if (name.rfind("sway-ipc.", 0) == 0)
                    ipc_ = entry.path().string();
            }
        }
    }
    static int& counter()
    {
        static int n = 0;
        return n;
    }

    std::filesystem::path runtime_;
    std::string configPath_;
    std::string socket_;
    std::string ipc_;
    pid_t pid_ = -1;
};

} // namespace testing_wayland
