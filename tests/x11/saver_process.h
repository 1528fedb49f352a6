#pragma once
// The real daubery program started in a saver mode from a test, with its own home,
// settings and display, and ended again.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testing_x11 {

class SaverProcess {
public:
    // Runs `program args...` with the environment given on top of ours; its output
    // goes to outputPath.
    bool start(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env, const std::string& outputPath)
    {
        std::map<std::string, std::string> all;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            auto eq = entry.find('=');
            if (eq != std::string::npos)
                all[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        for (const auto& [key, value] : env)
            all[key] = value;
        std::vector<std::string> envStrings;
        for (const auto& [key, value] : all)
            envStrings.push_back(key + "=" + value);
        std::vector<char*> envp, argv;
        for (auto& s : envStrings)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        std::vector<std::string> words{program};
        words.insert(words.end(), args.begin(), args.end());
        for (auto& s : words)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        status_.reset();
        pid_ = fork();
        if (pid_ == 0) {
            FILE* out = std::fopen(outputPath.c_str(), "w");
            if (out) {
                dup2(fileno(out), 1);
                dup2(fileno(out), 2);
            }
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        return pid_ > 0;
    }

    // The wait status once the program ended within timeoutMs, else none.
    std::optional<int> waitFor(int timeoutMs)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (running()) {
            if (std::chrono::steady_clock::now() >= end)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return status_;
    }

    // False once the program has ended (its status is kept for waitFor).
    bool running()
    {
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            status_ = status;
        }
        return pid_ > 0;
    }
    // The program's process id while it runs, else -1.
    pid_t pid() const { return pid_; }
    void signal(int signo) const
    {
        if (pid_ > 0)
            kill(pid_, signo);
    }

    ~SaverProcess()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

} // namespace testing_x11
