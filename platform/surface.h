#pragma once
// A drawing surface: what a window or a memory bitmap is drawn through. It keeps a
// 24-bit colour framebuffer, one 32-bit word per pixel, whatever the depth of the
// device it stands for; the depth only decides which colours a transfer can
// produce, so the pixels are those a device of that depth would show. A surface
// knows nothing of windows or of any display server: a backend learns what changed
// from the damaged rectangle or the damage callback and pushes that part of the
// framebuffer, and may give the surface memory of its own to keep the pixels in.

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/window.h"

namespace platform {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

// A stored pixel: 0x00RRGGBB in host byte order, the pixel word of the usual 24-bit
// true-colour framebuffers, so that a backend can often show the rows as they are.
using Pixel = std::uint32_t;

constexpr Pixel toPixel(Rgb c)
{
    return static_cast<Pixel>(c.r) << 16 | static_cast<Pixel>(c.g) << 8 | c.b;
}
constexpr Rgb toRgb(Pixel p)
{
    return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)};
}

// The memory a surface's pixels live in. It owns them: zeroed heap memory, or memory
// supplied with the function that gives it back, called once when the pixels are
// let go. It moves but never copies, so no two surfaces share pixels.
class PixelMemory {
public:
    using Release = void (*)(void* context);

    PixelMemory() = default;
    // count zeroed pixels from the heap; throws std::bad_alloc.
    explicit PixelMemory(std::size_t count);
    // count pixels at `pixels`, kept as they are; release(context) gives them back.
    PixelMemory(Pixel* pixels, std::size_t count, Release release, void* context);
    PixelMemory(PixelMemory&& other) noexcept;
    PixelMemory& operator=(PixelMemory&& other) noexcept;
    PixelMemory(const PixelMemory&) = delete;
    PixelMemory& operator=(const PixelMemory&) = delete;
    ~PixelMemory();

    Pixel* data() { return pixels_; }
    const Pixel* data() const { return pixels_; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    Pixel& operator[](std::size_t i) { return pixels_[i]; }
    const Pixel& operator[](std::size_t i) const { return pixels_[i]; }

private:
    void reset() noexcept;

    Pixel* pixels_ = nullptr;
    std::size_t count_ = 0;
    Release release_ = nullptr; // none: heap memory
    void* context_ = nullptr;
};

// Surface rectangles are window rectangles: right and bottom one past the last.
using Rect = WindowRect;

// A logical palette: up to 256 colours a surface shows palette-index pixels with.
struct Palette {
    std::vector<Rgb> entries;
    std::vector<std::uint8_t> flags; // one per entry; kept as given, no effect on colours
};

// Raster operations of the block transfers.
enum class RasterOp : int { Copy = 0, Xor = 1, And = 2 };

// Device depths a surface can stand for; 1 is a monochrome bitmap (black and white).
constexpr bool isSupportedDepth(int depth) { return depth == 1 || depth == 4 || depth == 8 || depth == 24; }

struct Surface {
    int width = 0;
    int height = 0;
    int depth = 24;
    PixelMemory pixels; // top row first, width pixels per row
    Rgb background = kWhite;
    Rgb text = kBlack;
    // Drawing lands inside the clip rectangle and outside every excluded rectangle.
    Rect clip;
    std::vector<Rect> excluded;
    const Palette* palette = nullptr; // selected palette, borrowed; none: the 16-colour one
    int realizeCount = 0;             // how often a palette was realised into this surface
    // Union of every area changed since the backend last took it (empty when none).
    Rect damaged{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    std::function<void(const Rect&)> onDamage; // called after each drawing operation
};

// A surface of width x height (both at least 1) filled with black, or false when
// the size or depth is not supported. The clip rectangle is the whole surface.
[[nodiscard]] int createSurface(Surface& surface, int width, int height, int depth);

// Moves the surface's pixels into `memory` (at least width x height pixels) and keeps
// them there; false, with the surface unchanged, when it is too small.
bool replacePixelMemory(Surface& surface, PixelMemory memory);

// Rows [top, top + rows) of the surface as R, G, B bytes, 3 * width per row, at out;
// surfaceRgb gives the whole picture so. This is how the pixels are read as colours.
void surfaceRgbRows(const Surface& surface, int top, int rows, std::uint8_t* out);
std::vector<std::uint8_t> surfaceRgb(const Surface& surface);

// Row conversions between R, G, B bytes (B, G, R for bgrToPixels) and pixels.
void rgbToPixels(const std::uint8_t* rgb, Pixel* out, int count);
void bgrToPixels(const std::uint8_t* bgr, Pixel* out, int count);
void pixelsToRgb(const Pixel* pixels, std::uint8_t* rgb, int count);
// They use the processor's byte shuffles at vector level avx2 (simd/level.h).

Rgb pixelAt(const Surface& surface, int x, int y);     // black outside the surface
void setPixel(Surface& surface, int x, int y, Rgb c); // ignores clipping; no damage
void fillRect(Surface& surface, const Rect& r, Rgb c); // clipped; damages

// Clipping. `selectClipRect` replaces the whole region (none: the whole surface);
// `excludeClipRect` takes a rectangle out of it.
void selectClipRect(Surface& surface, const Rect* r);
void excludeClipRect(Surface& surface, const Rect& r);
bool isVisible(const Surface& surface, int x, int y);

// The clipping region of a surface, kept across a drawing that sets its own and put
// back afterwards, as a saved device context is restored.
struct ClipRegion {
    Rect clip;
    std::vector<Rect> excluded;
};
ClipRegion saveClipRegion(const Surface& surface);
void restoreClipRegion(Surface& surface, const ClipRegion& region);

// Selects a palette (none: the 16-colour default) and returns the one selected before.
const Palette* selectPalette(Surface& surface, const Palette* palette);
// Realises the selected palette; returns the number of entries mapped.
int realizePalette(Surface& surface);

// The sixteen colours of a 4-bit device, in their fixed order.
const std::array<Rgb, 16>& sixteenColours();

// Block transfers: a w x h area of the source at (sx, sy) onto the destination at
// (dx, dy). Between surfaces of one depth pixels arrive unchanged. Colour to
// monochrome: pixels equal to the source's background colour become white, all
// others black. Monochrome to colour: white becomes the destination's background
// colour, black its text colour. Other depths: the nearest colour the destination
// shows. XOR and AND combine the stored pixels as the device would, so that XOR the
// source, AND a monochrome mask (background white, text black), XOR the source
// leaves the destination where the mask is white and the source pixel elsewhere,
// at every depth.
void bitBlt(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy, RasterOp op);
// The same from a sw x sh area stretched (or shrunk) onto a dw x dh one by taking
// for destination pixel (i, j) the source pixel (sx + i * sw / dw, sy + j * sh / dh).
void stretchBlt(Surface& dst, int dx, int dy, int dw, int dh, const Surface& src, int sx, int sy, int sw, int sh,
                RasterOp op);

// A device-independent bitmap: rows of 4, 8 or 24 bits per pixel, each padded to a
// multiple of 4 bytes, stored bottom row first. 24-bit pixels are blue, green, red.
// With palette indices the colour table holds indices into the selected palette,
// otherwise it holds colours.
struct DibHeader {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 24;
    bool paletteIndices = true;
    int colourCount = 0;
    std::array<std::uint16_t, 256> indices{};
    std::array<Rgb, 256> colours{};
};

// Bytes of one DIB row.
constexpr long long dibStride(int width, int bitsPerPixel)
{
    long long bytes = bitsPerPixel == 24 ? 3LL * width : bitsPerPixel == 8 ? width : (width + 1LL) / 2;
    return (bytes + 3) / 4 * 4;
}

// Draws the bitmap with its top-left pixel at (x, y); returns the rows drawn, 0 when
// the header is not supported or `bits` is too short for it.
int setDibitsToDevice(Surface& surface, int x, int y, const DibHeader& header, std::span<const std::uint8_t> bits);

// The colour setDibitsToDevice writes for each pixel value (0..255) of a 4- or 8-bit
// bitmap with this header on this surface, with its palette as now selected.
std::array<Rgb, 256> dibValueColours(const Surface& surface, const DibHeader& header);

// Row y's pixels, for drawing that writes whole rows of device pixels itself; it
// reports what it drew with markDamaged.
inline Pixel* surfaceRow(Surface& surface, int y)
{
    return surface.pixels.data() + static_cast<std::size_t>(y) * surface.width;
}
inline const Pixel* surfaceRow(const Surface& surface, int y)
{
    return surface.pixels.data() + static_cast<std::size_t>(y) * surface.width;
}
// Adds r (cut to the surface) to the damaged area and tells onDamage, as every drawing
// operation does.
void markDamaged(Surface& surface, const Rect& r);
// The columns [*left, *right) of row y that drawing reaches when no rectangle is
// excluded from the clip; false when there are exclusions (drawing then asks
// isVisible pixel by pixel). An empty span gives *left >= *right.
bool visibleSpan(const Surface& surface, int y, long long fromX, long long toX, int* left, int* right);

// The damaged rectangle since the last call, and starts a new one.
Rect takeDamage(Surface& surface);

} // namespace platform
