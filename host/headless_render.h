#pragma once
// `daubery render`: plays one macro headless on the document the saver would make
// for a given screen and gives the finished picture, and, when asked, a time-lapse
// of the screen sampled on the clock of the macro's work.

#include "host/image_file.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace host {

enum class RenderView { Document, Screen };

// Frames of the screen while the macro plays: `seconds` of painting at `fps`, each
// command given its share of the time by the work it does, so strokes, fills and
// gradients all take time. The first frame is the black screen; a frame identical
// to the one before is dropped; the finished screen is held for kHoldSeconds.
struct TimeLapse {
    double seconds = 20.0;
    int fps = 30;
    // Every sample as the saver shows it: frame k is the screen at k / fps seconds,
    // also when it repeats the one before, and a fill shows whole from its start
    // (the saver waits out its share after drawing it). For measuring the pacing.
    bool everySample = false;
    // Takes one frame; returns an empty string, or the reason it could not be kept
    // (which ends the render).
    std::function<std::string(const image::RgbPicture& frame)> frame;
};
constexpr double kHoldSeconds = 2.0;

struct RenderOptions {
    std::span<const std::uint8_t> macro;  // the macro's bytes, held by the caller
    int screenWidth = 800;
    int screenHeight = 600;
    int percent = 100;                    // used clamped to 40..100, as the saver does
    RenderView view = RenderView::Document;
    int depth = 24;                       // screen view only: 24, 8 or 4
    ImageFileKind format = ImageFileKind::Png;  // how the picture is encoded; Unknown: not at all
    const TimeLapse* timeLapse = nullptr;
    // Called as the macro plays with the share of its work done so far, 0..1.
    std::function<void(double done)> progress;
};

enum class RenderResult {
    Played = 0,     // the picture was made (also when the macro ended early)
    NotPlayed = 1,  // the macro could not be played
};

struct RenderReport {
    RenderResult result = RenderResult::NotPlayed;
    std::string error;                 // one line, when not played
    std::vector<std::uint8_t> picture; // the picture in the asked format, when played
    int commandsPlayed = 0;
    // When the macro ended before its last byte at something unreadable: where and
    // why, in one line ("stopped at offset 12: byte 4 (OpenFile) has no reader ...").
    std::string stoppedEarly;
};

RenderReport renderMacro(const RenderOptions& options);

// Empty when a screen of width x height at that percentage holds a picture, else
// why not, in a few words.
std::string checkScreenSize(int width, int height, int percent);

// Empty when `bytes` can be a macro, else why not: empty, text, or no command of
// the binary form where the first one should be.
std::string checkMacroBytes(std::span<const std::uint8_t> bytes);

} // namespace host
