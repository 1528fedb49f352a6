#pragma once
// What one Gradient command computes before painting and hands, row by row, to the
// shape's row generator and the pixel type's row writer.

#include <cstdint>
#include <vector>

#include "fill/block.h"
#include "image/pixel_type.h"

namespace fill {

constexpr int kGradientLinear = 13001;
constexpr int kGradientRadial = 13002;
constexpr int kGradientCircle = 13003;
constexpr int kGradientEllipse = 13004;
constexpr int kGradientRectangle = 13005;
constexpr int kGradientRectangleToo = 13006;
constexpr int kGradientTypeCount = 6;

struct GradientState;

constexpr int kColourTableSpare = 15;

// Fills the numerator and denominator of n pixels of document row y from column x.
// Shapes of one denominator leave the denominators alone when `den` is nullptr.
using GradientRowGenerator = void (*)(const GradientState& state, int y, int x, int n, int* num, int* den);
// Turns n numerator/denominator pairs into n pixels of the paint row.
using GradientRowWriter = void (*)(const GradientState& state, std::uint8_t* paint, int n);

struct GradientState {
    int type = kGradientLinear;
    // The points after scaling (the circle moves the first to the centre), the centre
    // and the bounds of the two points. 64 bits: coordinates come from the file.
    std::int64_t startX = 0, startY = 0, endX = 0, endY = 0;
    std::int64_t cx = 0, cy = 0;
    std::int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;

    // Geometry of the shape.
    std::int64_t length = 1;           // L, or G for the rectangle: the denominator
    bool oneDenominator = false;       // every pixel's denominator is `length`
    double a = 0.0, b = 0.0;           // linear: -dy / L and dx / L
    std::int64_t halfA = 0, halfB = 0; // ellipse half axes (signed)
    std::vector<int> ellipse;          // ellipse distance table, 1001 entries
    std::int64_t slope = 0;            // rectangle: the diagonal's slope in 256ths
    std::int64_t intercept = 0;        // and its intercept

    int repetitions = 1;
    bool mirror = false;

    int entryBytes = 1;                // 1 gray, 3 RGB (also palette), 4 CMYK
    Block<std::uint8_t> blend;         // kBlendEntries x entryBytes
    int blendTop = 4095;
    Block<std::uint8_t> inverseTable;  // palette documents

    // The blend index of every N over the shape's one denominator (all shapes but the
    // ellipse), looked up instead of divided; none when the length is too large.
    Block<std::uint16_t> indexTable;
    std::int64_t indexTableLength = -1;
    // RGB documents: the blend entry of every index table entry as a little-endian
    // word, one lookup a pixel, and kColourTableSpare words after them for loads of
    // 16 words from any entry; none without an index table.
    Block<std::uint32_t> colourTable;

    GradientRowGenerator generator = nullptr;
    GradientRowWriter writer = nullptr;
    Block<int> numerators;             // rowLength ints each
    Block<int> denominators;           // filled once when the shape has one denominator
    int rowLength = 0;
};

// Sets up the geometry and the row generator of state.type from the points, centre
// and bounds; false for a type outside 13001..13006 and for the shapes' own
// refusals (a circle of no width, an ellipse table that cannot be made).
[[nodiscard]] bool setupGradientShape(GradientState& state);
// The row writer of a pixel type; nullptr for BILEVEL.
GradientRowWriter gradientWriter(image::PixelType type);

// The blend position of one pixel as a table index 0..4095, with repetitions and the
// mirror flag; N is held to 0..D before.
int blendIndex(std::int64_t n, std::int64_t d, int repetitions, bool mirror);

// Builds state.indexTable for the shape's length when the shape has one denominator.
void buildIndexTable(GradientState& state);
// Builds state.colourTable from the index table on RGB documents.
void buildColourTable(GradientState& state);

} // namespace fill
