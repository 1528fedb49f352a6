/*
 * Turns a whole plane by copying each source pixel to its computed place in a freshly created
 * plane. An angle is first reduced to one of the right-angle turns; the plane's pixel type then
 * picks a routine from a table, either a byte copier sized for one pixel or a bit-by-bit one for
 * 1-bit planes. Both routines share the same position formulas and expect a destination already
 * created with width and height swapped for quarter turns.
 */
#include <array>
#include <cmath>
#include <cstring>

#include "image/pixel_buffer.h"
#include "transform/planes.h"

namespace transform {

namespace {

using image::PixelBuffer;
using image::PixelType;

std::uint8_t* rowOf(PixelBuffer* plane, int y) { return image::pixelPointer(plane, 0, y); }

// New pixel positions, w x h the source size:
//   quarter:        q(h - 1 - y, x)         = p(x, y)
//   half:           q(w - 1 - x, h - 1 - y) = p(x, y)
//   three quarters: q(y, w - 1 - x)         = p(x, y)
// Quarter turns read the source in strips of 8 columns and so write 8 destination
// rows at a time, which keeps both sides' rows in the cache.
template <int Bytes>
void rotateBytes(PixelBuffer* from, PixelBuffer* to, Turn turn)
{
    const int w = from->width;
    const int h = from->height;
    if (turn == Turn::Half) {
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* s = rowOf(from, y);
            std::uint8_t* d = rowOf(to, h - 1 - y);
            for (int x = 0; x < w; ++x)
                std::memcpy(d + static_cast<std::ptrdiff_t>(w - 1 - x) * Bytes,
                            s + static_cast<std::ptrdiff_t>(x) * Bytes, Bytes);
        }
        return;
    }
    for (int x0 = 0; x0 < w; x0 += 8) {
        const int count = std::min(8, w - x0);
        std::array<std::uint8_t*, 8> d{};
        // A source column becomes a destination row, so these pointers serve the whole strip and
        // must stay valid while source rows are fetched. With w = 10 the second strip has x0 = 8
        // and count = 2; a three-quarter turn sends its columns 8 and 9 to rows 1 and 0.
        for (int k = 0; k < count; ++k)
            d[k] = rowOf(to, turn == Turn::Quarter ? x0 + k : w - 1 - (x0 + k));
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* s = rowOf(from, y) + static_cast<std::ptrdiff_t>(x0) * Bytes;
            const std::ptrdiff_t column = turn == Turn::Quarter ? h - 1 - y : y;
            for (int k = 0; k < count; ++k)
                std::memcpy(d[k] + column * Bytes, s + static_cast<std::ptrdiff_t>(k) * Bytes, Bytes);
        }
    }
}

// Bit 7 of byte 0 is the leftmost pixel.
bool bitAt(const std::uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
void setBit(std::uint8_t* row, int x) { row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7)); }

// The same positions for 1-bit planes; a strip of 8 columns is one source byte.
void rotateBits(PixelBuffer* from, PixelBuffer* to, Turn turn)
{
    const int w = from->width;
    const int h = from->height;
    // setBit can only turn bits on, so every destination row, padding included, has to start at
    // zero.
    for (int y = 0; y < to->height; ++y)
        std::memset(rowOf(to, y), 0, static_cast<std::size_t>(to->stride));
    if (turn == Turn::Half) {
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* s = rowOf(from, y);
            std::uint8_t* d = rowOf(to, h - 1 - y);
            for (int x = 0; x < w; ++x)
                if (bitAt(s, x))
                    setBit(d, w - 1 - x);
        }
        return;
    }
    for (int x0 = 0; x0 < w; x0 += 8) {
        const int count = std::min(8, w - x0);
        std::array<std::uint8_t*, 8> d{};
        for (int k = 0; k < count; ++k)
            d[k] = rowOf(to, turn == Turn::Quarter ? x0 + k : w - 1 - (x0 + k));
        for (int y = 0; y < h; ++y) {
            // x0 is a multiple of 8, so the strip is exactly this byte. In a narrower last strip,
            // count keeps the padding bits from being copied.
            const std::uint8_t bits = rowOf(from, y)[x0 >> 3];
            const int column = turn == Turn::Quarter ? h - 1 - y : y;
            for (int k = 0; k < count; ++k)
                if ((bits >> (7 - k)) & 1)
                    setBit(d[k], column);
        }
    }
}

struct Rotator {
    PixelType type;
    void (*rotate)(PixelBuffer* from, PixelBuffer* to, Turn turn);
};

// rotatePlane indexes this table by pixel type, so the entries must follow the index order; the
// assertion below stops the build otherwise.
constexpr std::array<Rotator, image::kPixelTypeCount> kRotators{{
    {PixelType::Bilevel, rotateBits},
    {PixelType::Gray, rotateBytes<1>},
    {PixelType::Palette, rotateBytes<1>},
    {PixelType::Rgb, rotateBytes<3>},
    {PixelType::Cmyk, rotateBytes<4>},
}};
static_assert(image::keyedInOrder(kRotators, [](const Rotator& r) { return image::index(r.type); }));

} // namespace

int turnOfAngle(double angle)
{
    const double degrees = angle / 65536.0;
    if (!std::isfinite(degrees))
        return -1;
    // fmod keeps the sign of its input, so a negative turn is lifted into range: -5898240.0 gives
    // -90, then 270. The match below is exact, so 90.5 degrees yields -1.
    double r = std::fmod(degrees, 360.0);
    if (r < 0)
        r += 360.0;
    for (int turn : {0, 90, 180, 270})
        if (r == turn)
            return turn;
    return -1;
}

PixelBuffer* rotatePlane(PixelBuffer* plane, Turn turn)
{
    if (plane == nullptr)
        return nullptr;
    const bool swaps = turn != Turn::Half;
    // The caller owns the new plane.
    PixelBuffer* rotated = image::createPixelBuffer(plane->type, plane->palette, swaps ? plane->height : plane->width,
                                                    swaps ? plane->width : plane->height, plane->resolution);
    if (rotated == nullptr)
        return nullptr;
    image::flushUnpackedRow(plane);
    kRotators[image::index(plane->type)].rotate(plane, rotated, turn);
    return rotated;
}

} // namespace transform
