/*
 * Redraws one line of standard error in place: update() writes over it after a carriage return,
 * finish() erases it, and shown_ tells both whether a bar is on the line.
 */
#include "app/progress_bar.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace app {
namespace {
constexpr auto kShowAfter = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr int kBarWidth = 40;
} // namespace

ProgressBar::ProgressBar(std::string label, bool enabled)
    : label_(std::move(label)), enabled_(enabled && ::isatty(2)), start_(std::chrono::steady_clock::now())
{
}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(double done)
{
    if (!enabled_)
        return;
    auto now = std::chrono::steady_clock::now();
    if (now - start_ < kShowAfter || (shown_ && now - lastDrawn_ < kRedrawEvery))
        return;
    int percent = static_cast<int>(std::clamp(done, 0.0, 1.0) * 100.0);
    if (shown_ && percent == lastPercent_)
        return;
    // Whole-number division rounds down: 37 % gives 37 * 40 / 100 = 14 marks and 26 dots.
    int filled = percent * kBarWidth / 100;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    std::fprintf(stderr, "\rdaubery %s [%s] %3d %%", label_.c_str(), bar.c_str(), percent);
    std::fflush(stderr);
    shown_ = true;
    lastPercent_ = percent;
    lastDrawn_ = now;
}

void ProgressBar::finish()
{
    // A second call, such as the destructor's after an explicit finish(), does nothing.
    if (!shown_)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
}

} // namespace app
