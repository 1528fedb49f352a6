#pragma once
// Row conversion between pixel formats, with the dithers used when the target has
// fewer colours, and the palette tables they look colours up in.

#include <array>
#include <cstdint>

#include "image/pixel_buffer.h"
#include "image/shift_register.h"

namespace image {

// Progress of a long job: (done, total, 0).
using ProgressCallback = void (*)(int done, int total, int flags);

// 0 and 2: error diffusion; 1: nearest colour (threshold towards BILEVEL); 3: two
// tables on a checkerboard (towards PALETTE). Only 2 diffuses towards BILEVEL.
enum DitherMethod : int { kDitherDiffuse = 0, kDitherNone = 1, kDitherBilevelDiffuse = 2, kDitherTwoTables = 3 };

// Inverse and partner tables: 32 x 32 x 32 cells of 5-bit R, G, B.
constexpr int kInverseTableSize = 32 * 32 * 32;
constexpr int inverseCell(int r, int g, int b) { return (b >> 3) * 1024 + (g >> 3) * 32 + (r >> 3); }

struct ConversionContext;
using RowConverter = void (*)(ConversionContext& context, const std::uint8_t* source, std::uint8_t* target,
                              int row, int n);

// Owns its work blocks: set up, use and release one context in place; do not copy it.
struct ConversionContext {
    // The formats as converted: a PALETTE side without a palette reads and writes
    // gray levels, so it is held here as GRAY.
    PixelFormat source{};
    PixelFormat target{};
    int n = 0;                              // row length set up for
    int ditherMethod = kDitherNone;
    RowConverter converter = nullptr;
    std::uint8_t* inverseTable = nullptr;   // owned, kInverseTableSize bytes
    std::uint8_t* partnerTable = nullptr;   // owned, kInverseTableSize bytes
    std::int16_t* errorRow = nullptr;       // owned
    int registerKind = 0;                   // which bilevel shift register a diffusion uses
    std::uint8_t whiteIndex = 0;            // BILEVEL source to PALETTE: entries of white
    std::uint8_t blackIndex = 0;            // and black, looked up at setup
};

// Chooses the converter for source -> target over rows of n pixels and makes its
// work blocks (an earlier setup's blocks are released first). 0 for a type outside
// 0..4 or when a block cannot be had; nothing is then left allocated.
[[nodiscard]] int setupConversion(ConversionContext& context, const PixelFormat& source, const PixelFormat& target,
                                  int n, int ditherMethod);
// Converts n pixels (at most the n set up for) of one row; `row` is the row number,
// which only the two-table dither uses.
void convertRow(ConversionContext& context, const std::uint8_t* source, std::uint8_t* target, int row, int n);
// Frees the work blocks; the context may be set up again.
void releaseConversion(ConversionContext& context);

// A new buffer of the same size and resolution in `target` (nullptr: the buffer's
// own format), or nullptr when it cannot be made. A PALETTE target without palette
// gets the source's entries (PALETTE), the uniform palette (RGB, CMYK) or 256 grays.
PixelBuffer* convertBuffer(PixelBuffer* buffer, const PixelFormat* target, int ditherMethod,
                           ProgressCallback progress);

// One row of the buffer's format into RGB (three bytes per pixel), nearest colour.
[[nodiscard]] int convertRowToRgb(const PixelBuffer* buffer, const std::uint8_t* source, std::uint8_t* target, int n);

// The inverse table of a palette: every cell holds an entry near its centre colour
// (8r + 4, 8g + 4, 8b + 4). Fills `table` (or a new block when nullptr, freed with
// freeBlock); nullptr when out of memory.
std::uint8_t* buildInverseTable(const PaletteEntry* entries, int count, std::uint8_t* table,
                                ProgressCallback progress);
// For each cell, the inverse entry of its entry reflected through the cell's lower
// corner, so that alternating both tables mixes entries on either side of a colour.
void buildPartnerTable(const PaletteEntry* entries, const std::uint8_t* inverseTable, std::uint8_t* partnerTable);

// The bilevel diffusion's shift registers, one per source kind (GRAY, PALETTE,
// RGB, CMYK); they start at 0xDEADBABA and only a reset sets them back.
constexpr std::uint32_t kBilevelRegisterStart = kShiftRegisterStart;
struct ConversionState {
    std::array<std::uint32_t, 4> bilevelRegisters{kBilevelRegisterStart, kBilevelRegisterStart,
                                                  kBilevelRegisterStart, kBilevelRegisterStart};
};
ConversionState& conversionState();
void resetConversionState();

} // namespace image
