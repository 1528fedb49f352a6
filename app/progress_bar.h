#pragma once
// A progress bar on standard error for work that takes more than a second. It is
// drawn only when standard error is a terminal, so logs and pipes stay clean.

#include <chrono>
#include <string>

namespace app {

class ProgressBar {
public:
    // `label` starts the line ("render"); `enabled` false draws nothing at all.
    ProgressBar(std::string label, bool enabled);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // `done` is the share of the work finished, 0..1.
    void update(double done);
    // Clears the bar's line, so the next message starts on a clean line.
    void finish();

private:
    std::string label_;
    bool enabled_;
    bool shown_ = false;
    int lastPercent_ = -1;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDrawn_;
};

} // namespace app
