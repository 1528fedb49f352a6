#pragma once
// A private X server with real RandR monitors for one test suite: Xorg with the
// dummy video driver, which offers the outputs DUMMY0 to DUMMY15 that xrandr
// switches on, sizes, places and switches off. The server picks a free display
// number itself (-displayfd), so test runs side by side do not collide. Xorg runs
// the dummy driver as root only; elsewhere, or without the packages, tests skip.

#include "tests/x11/xvfb.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace testing_x11 {

inline constexpr const char* kDummyDriver = "/usr/lib/xorg/modules/drivers/dummy_drv.so";

class XorgDummy {
public:
    // A screen that can grow to virtualWidth x virtualHeight; config and log go to folder.
    bool start(int virtualWidth, int virtualHeight, const std::string& folder, std::string* why)
    {
        std::string program = findProgram("Xorg");
        if (program.empty() || access(kDummyDriver, R_OK) != 0) {
            *why = "the Xorg dummy driver is not installed (xserver-xorg-core, xserver-xorg-video-dummy)";
            return false;
        }
        if (geteuid() != 0) {
            *why = "Xorg runs the dummy driver for root only";
            return false;
        }
        const std::string config = folder + "/dummy.conf";
        std::ofstream(config) << "Section \"Device\"\n  Identifier \"d0\"\n  Driver \"dummy\"\n  VideoRam 256000\n"
                                 "EndSection\nSection \"Monitor\"\n  Identifier \"m0\"\n  HorizSync 5.0-1000.0\n"
                                 "  VertRefresh 5.0-200.0\nEndSection\nSection \"Screen\"\n  Identifier \"s0\"\n"
                                 "  Device \"d0\"\n  Monitor \"m0\"\n  DefaultDepth 24\n  SubSection \"Display\"\n"
                                 "    Depth 24\n    Virtual "
                              << virtualWidth << " " << virtualHeight << "\n  EndSubSection\nEndSection\n";
        const std::string log = folder + "/xorg.log";
        // On a machine with consoles it shares the current one and never switches.
        const std::string number =
            startXServer(program, "Xorg",
                         {"-config", config, "-logfile", log, "-noreset", "-nolisten", "tcp", "-sharevts", "-novtswitch"},
                         true, &pid_);
        if (number.empty()) {
            *why = "Xorg with the dummy driver did not start; see " + log;
            return false;
        }
        display_ = ":" + number;
        return true;
    }

    const std::string& display() const { return display_; }

    // Runs xrandr on this server; true when it succeeded.
    bool xrandr(const std::string& args) const
    {
        std::string command = "DISPLAY=" + display_ + " xrandr " + args + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    // Outputs DUMMY0.. as given ("800x600", ... ; empty: off), side by side from the left.
    bool layout(const std::vector<std::string>& modes) const
    {
        std::string args;
        std::string previous;
        for (std::size_t i = 0; i < 16; ++i) {
            const std::string output = "DUMMY" + std::to_string(i);
            if (i >= modes.size() || modes[i].empty()) {
                args += " --output " + output + " --off";
                continue;
            }
            (void)xrandr("--addmode " + output + " " + modes[i]);
            args += " --output " + output + " --mode " + modes[i] +
                    (previous.empty() ? " --pos 0x0 --primary" : " --right-of " + previous);
            previous = output;
        }
        return xrandr(args);
    }

    ~XorgDummy() { stopXServer(pid_); }

private:
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace testing_x11
