#pragma once
// The colour-similarity test of the smart mask: whether a pixel is close enough to a
// reference colour, measured in the pixel's own channels or by hue and lightness,
// and the fade table that gives the region a graded edge.

#include <array>
#include <cstdint>

#include "image/color.h"
#include "image/pixel_type.h"

namespace fill {

struct Similarity;

// Whether the pixel at `pixel` (the object's layout, one byte per BILEVEL pixel) is
// in the region; and its soft distance, the fade table's index.
using SimilarityTest = bool (*)(const Similarity& test, const std::uint8_t* pixel);
using SoftDistance = int (*)(const Similarity& test, const std::uint8_t* pixel);

struct Similarity {
    image::PixelType type = image::PixelType::Gray;
    int bytesPerPixel = 1;                // of the byte-per-pixel view
    std::int64_t n = 0;                   // tolerance in levels
    std::int64_t w = 0;                   // the fading share of it
    std::array<int, 4> reference{};       // the reference in the pixel's channels (RGB for palettes)
    int referenceHue = 0;                 // hue 0..251 and lightness of the reference
    int referenceLightness = 0;
    const image::Palette* palette = nullptr; // PALETTE objects
    SimilarityTest inRegion = nullptr;
    SoftDistance softDistance = nullptr;
    bool soft = false;                    // softness is not 0: the fade table applies
    std::array<int, 256> fade{};          // mask value multiplier 0..255 by soft distance
};

// The test for pixels of `type` (with `palette` for PALETTE) against `reference`,
// with tolerance and softness in percent and colour model 1 for hue and lightness.
// False for a pixel type the test does not know.
[[nodiscard]] bool buildSimilarity(Similarity& test, image::PixelType type, const image::Palette* palette,
                                   const image::ColorSpec& reference, int tolerance, int softness,
                                   int colorModel);

// Expands from column x of a row of `width` pixels: the first columns left and right
// of x that are visited or not in the region (x itself always belongs).
void expandSpan(const Similarity& test, const std::uint8_t* row, const std::uint8_t* visited, int x, int width,
                int* left, int* right);

// The first column in x..xMax that is unvisited and in the region, or -1.
int searchSpan(const Similarity& test, const std::uint8_t* row, const std::uint8_t* visited, int x, int xMax);

// Scales n coverage bytes by the fade of the matching pixels: c x fade / 255.
void softenCoverage(const Similarity& test, const std::uint8_t* row, std::uint8_t* coverage, int n);

} // namespace fill
