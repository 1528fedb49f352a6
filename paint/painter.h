#pragma once
// Turns a picture into a painting macro: layers of curved strokes from large
// brushes to small, laid along the picture's structure, each played through the
// engine and kept only when it brings the painting closer to the picture.
// Candidate strokes are played on several threads at once; the painting is the
// same for a seed whatever the number of threads.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/rgb_picture.h"
#include "paint/styles.h"

namespace paint {

// 125 pixels per inch make the saver's 800 x 600 document.
constexpr int kDefaultResolution = 125;
constexpr int kDefaultStrokes = 3000;

struct PaintOptions {
    Style style = Style::Oil;
    int strokes = kDefaultStrokes;    // the most brush strokes the macro holds
    std::string title;
    std::uint64_t seed = 1;
    int resolution = kDefaultResolution; // of the document painted on
    int threads = 0;                  // 0: one for every core the process may use
    // Called now and then with the share of the work done, 0..1.
    std::function<void(double)> progress;
};

// The state of the painting after one step.
struct LayerReport {
    std::string name;
    int strokes = 0;     // brush strokes kept in this step
    int tried = 0;       // strokes played and measured
    int commands = 0;    // kept: strokes, the ground, the sky (its selection, fill and removal as one)
    double error[3] = {}; // mean absolute error per channel, 0..255, after the step
    double psnr = 0.0;    // dB, after the step
    double medianWidth = 0.0;  // of the kept strokes' tips, document pixels
    double medianLength = 0.0; // of the kept strokes' paths, document pixels
    double seconds = 0.0;
};

struct Painting {
    std::vector<std::uint8_t> macro; // the file's bytes
    std::vector<LayerReport> steps;
    int strokes = 0;                 // brush strokes in the macro
    image::RgbPicture picture;       // the painting as the engine played it
};

// The document size the painter works at for a resolution.
int paintWidth(int resolution);
int paintHeight(int resolution);

// Paints `target`, which must be paintWidth x paintHeight of the resolution.
// False with *error set when it cannot (out of memory, wrong size).
[[nodiscard]] bool paintPicture(const image::RgbPicture& target, const PaintOptions& options, Painting* out,
                                std::string* error);

} // namespace paint
