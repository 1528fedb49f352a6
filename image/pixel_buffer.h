#pragma once
// Pixel buffers: a rectangle of pixels of one type, kept whole in one block with
// packed rows, plus the row access every painter goes through.

#include <cstdint>
#include <memory>

#include "image/palette.h"
#include "image/pixel_type.h"

namespace image {

// A pixel type and, for PALETTE only, the palette it indexes (borrowed).
struct PixelFormat {
    PixelType type = PixelType::Gray;
    Palette* palette = nullptr;
};

// Equal types and equal palettes (`palettesEqual`).
bool formatsEqual(const PixelFormat& a, const PixelFormat& b);

// Bytes per pixel of a type: 0 for BILEVEL (eight pixels share a byte), 1, 1, 3, 4.
int bytesPerPixelOf(PixelType type);
// Packed row length in bytes: (w + 7) / 8, w, w, 3 w, 4 w; 64-bit so that a width
// from a file cannot overflow.
std::int64_t strideOf(PixelType type, std::int64_t width);

// Do not fill the rows; any other fill byte fills a row on its first access.
constexpr std::uint8_t kNoFill = 1;

struct PixelBuffer {
    PixelType type;
    int bytesPerPixel;          // 0, 1, 1, 3, 4 by type
    int width;                  // at least 1
    int height;                 // at least 1
    int stride;                 // bytes per row, no padding
    int resolution;             // pixels per inch
    std::uint8_t fillByte;      // kNoFill, or the byte a row is filled with on first access
    std::uint8_t* scratchRow;   // stride bytes, given for rows outside 0..height-1
    std::uint8_t* unpackArea;   // BILEVEL only: stride x 8 + 4 bytes, one per pixel
    std::uint8_t* rowFlags;     // height bytes, 1 once a row has been filled
    std::uint8_t* pixels;       // stride x height bytes
    Palette* palette;           // PALETTE only; owned
    // The run of a BILEVEL row that the unpack area holds for writing.
    int unpackedRow;            // -1 none
    int unpackedFirstByte;
    int unpackedCount;          // pixels (a multiple of 8)
};

// A new buffer, or nullptr for a width or height below 1, a type outside 0..4, or
// when it does not fit in memory with the reserve kept free. A resolution of 0 or
// less becomes 75. PALETTE buffers get a copy of `palette` (an empty palette when
// nullptr). The pixels are not initialised: fill every row or set a fill byte.
PixelBuffer* createPixelBuffer(PixelType type, const Palette* palette, int width, int height,
                               int resolution);
// Frees palette, pixels and header; nullptr is ignored.
void releasePixelBuffer(PixelBuffer* buffer);

struct PixelBufferDeleter {
    void operator()(PixelBuffer* buffer) const { releasePixelBuffer(buffer); }
};
using PixelBufferPtr = std::unique_ptr<PixelBuffer, PixelBufferDeleter>;

// Accessors; -1 (nullptr for the palette) when the buffer is nullptr.
int bufferType(const PixelBuffer* buffer);   // the PixelType as an int
int bufferBytesPerPixel(const PixelBuffer* buffer);
int bufferWidth(const PixelBuffer* buffer);
int bufferHeight(const PixelBuffer* buffer);
int bufferStride(const PixelBuffer* buffer);
int bufferResolution(const PixelBuffer* buffer);
Palette* bufferPalette(const PixelBuffer* buffer);
// The buffer's format; for nullptr type -1 (static_cast<PixelType>(-1)) without palette.
PixelFormat bufferFormat(const PixelBuffer* buffer);
// Returns the old resolution (-1 for nullptr).
int setResolution(PixelBuffer* buffer, int resolution);
void setFillByte(PixelBuffer* buffer, std::uint8_t value);

// Copies count and entries of `palette` into the buffer's palette, creating it when
// missing; 0 when it cannot be made.
[[nodiscard]] int setPalette(PixelBuffer* buffer, const Palette* palette);

// Address of pixel x of row y: row start + x x bytes per pixel (for BILEVEL x counts
// bytes). A row outside the buffer gives the scratch row, not offset. The row is
// filled with the fill byte first when it has not been yet.
std::uint8_t* pixelPointer(PixelBuffer* buffer, int x, int y);

// Address of pixel x of row y with one byte per channel. For every type but BILEVEL
// this is pixelPointer. For BILEVEL it is an unpacked copy (255 set, 0 clear) in the
// unpack area; *available gets the number of pixels usable from x (width - x, or at
// most count when count is not 0), and nullptr is returned when that is 0 or less.
// A run taken forWriting is packed back (128 or more gives a set bit) by the next
// rowPixels call on the buffer, or by flushUnpackedRow.
std::uint8_t* rowPixels(PixelBuffer* buffer, int x, int y, bool forWriting, int count = 0,
                        int* available = nullptr);
// Packs a pending BILEVEL run written through rowPixels back into its row.
void flushUnpackedRow(PixelBuffer* buffer);

// Reads sourceCount pixels from column x of row y, resampled to destinationCount
// pixels, into destination (the buffer's layout, one byte per BILEVEL pixel).
// Destination pixels that fall outside the buffer are left as they are.
[[nodiscard]] int readSpan(PixelBuffer* buffer, int x, int y, int sourceCount, std::uint8_t* destination,
                           int destinationCount);
// Writes destinationCount pixels from column x of row y, resampled from the
// sourceCount pixels of source; columns outside the buffer are skipped.
[[nodiscard]] int writeSpan(PixelBuffer* buffer, int x, int y, int destinationCount, const std::uint8_t* source,
                            int sourceCount);

// Stores n pixels of the buffer's type with the packed value (byte 0 is the first
// stored byte) at address; one byte per pixel for BILEVEL, GRAY and PALETTE.
void fillPixels(const PixelBuffer* buffer, std::uint32_t packedValue, std::uint8_t* address, int n);

// Copies row y of `from` into row y of `to`; swapRow exchanges row y of a and b
// (through b's scratch row). 0 when the strides or heights differ.
[[nodiscard]] int copyRow(PixelBuffer* from, PixelBuffer* to, int y);
[[nodiscard]] int swapRow(PixelBuffer* a, PixelBuffer* b, int y);

} // namespace image
