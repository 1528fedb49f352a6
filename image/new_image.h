#pragma once
// The NewImage executor, with which the host makes the one document the saver paints.

#include <cstdint>

#include "image/command_args.h"

namespace image {

struct Document;

struct NewImageArgs : CommandArgs {
    int pixelType = 3;             // 0..4
    double widthInches = 0.0;
    double heightInches = 0.0;
    int resolution = 75;           // pixels per inch
    // The background in the pixel type's form: a gray or index byte, R G B, or C M Y K.
    std::uint8_t color[4] = {};
};

// Makes the document round(resolution x inches) pixels wide and high, with the
// background laid lazily when it is all 0 or all 255, makes it the current document
// and sets update flag 4. The document argument is not used. 1, or 0 on failure.
[[nodiscard]] int executeNewImage(Document* document, CommandArgs* args);

} // namespace image
