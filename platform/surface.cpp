/*
 * Draws into a 32-bit framebuffer while imitating 1-, 4-, 8- and 24-bit devices. Fills, block
 * transfers and bitmap drawing share one path: the target is cut to the surface, each colour is
 * turned into one the depth can show, hidden pixels are skipped, and the touched area goes to
 * addDamage. createSurface has to succeed first, since it sets the size, pixels and clip that the
 * rest index by. The clip rectangle, the exclusion list and the selected palette are state on the
 * surface, so they affect later drawing and leave stored pixels alone.
 */
#include "platform/surface.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace platform {

namespace {

// The position in this table is the 4-bit device index that combine does its arithmetic on, so
// reordering entries changes XOR and AND results as well as ties in deviceColour.
constexpr std::array<Rgb, 16> kSixteen{{
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
    {0, 128, 128},   {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
}};

// Inside out on purpose: taking min and max with a first real rectangle gives exactly that
// rectangle, so addDamage needs no special case for it.
constexpr Rect kNoDamage{INT_MAX, INT_MAX, INT_MIN, INT_MIN};

Rect wholeSurface(const Surface& s) { return {0, 0, s.width, s.height}; }

// Rectangles that do not meet give an inverted result: {0,0,10,10} and {20,0,30,10} give
// {20,0,10,10}. Callers either test isEmpty or run loops that then do nothing.
Rect intersectRects(const Rect& a, const Rect& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

void addDamage(Surface& s, const Rect& r)
{
    Rect d = intersectRects(r, wholeSurface(s));
    if (isEmpty(d))
        return;
    // The union is a bounding box: {0,0,2,2} followed by {8,8,10,10} becomes {0,0,10,10}. The
    // callback gets only the new piece, and it runs after the union is updated, so a takeDamage
    // made from inside it includes this piece.
    s.damaged = {std::min(s.damaged.left, d.left), std::min(s.damaged.top, d.top),
                 std::max(s.damaged.right, d.right), std::max(s.damaged.bottom, d.bottom)};
    if (s.onDamage)
        s.onDamage(d);
}

// No bounds check; the caller must have cut x and y to the surface. x may equal the width when the
// result is only an end pointer, as in fillRect.
Pixel* at(Surface& s, int x, int y) { return s.pixels.data() + static_cast<std::size_t>(y) * s.width + x; }

Rgb read(const Surface& s, int x, int y) { return toRgb(s.pixels[static_cast<std::size_t>(y) * s.width + x]); }

void write(Surface& s, int x, int y, Rgb c) { *at(s, x, y) = toPixel(c); }

// A selected palette without entries counts as none, which is why deviceColour can read its first
// choice unconditionally.
const Palette* shownPalette(const Surface& s) { return s.palette && !s.palette->entries.empty() ? s.palette : nullptr; }

// The colour a device of the surface's depth shows for an arbitrary colour: itself
// at 24 bits, the nearest colour it can show otherwise (lower index on ties).
Rgb deviceColour(const Surface& s, Rgb c)
{
    if (s.depth == 24)
        return c;
    // The weights add up to 128, so the shift by 7 divides by their sum and grey keeps its value.
    // Pure green gives 19380 >> 7 = 151 and turns white; pure red gives 75 and turns black.
    if (s.depth == 1)
        return (38 * c.r + 76 * c.g + 14 * c.b) >> 7 >= 128 ? kWhite : kBlack;
    // A selected palette matters only at depth 8; a 4-bit surface ignores it and matches against
    // the fixed sixteen.
    const Palette* pal = s.depth == 8 ? shownPalette(s) : nullptr;
    std::span<const Rgb> choices = pal ? std::span<const Rgb>(pal->entries) : std::span<const Rgb>(kSixteen);
    Rgb best = choices[0];
    long bestDistance = LONG_MAX;
    for (Rgb e : choices) {
        long dr = e.r - c.r, dg = e.g - c.g, db = e.b - c.b;
        long d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the earlier entry: on a 4-bit surface {64,0,0} is equally
        // far from black and from {128,0,0}, and becomes black.
        if (d < bestDistance) {
            bestDistance = d;
            best = e;
        }
    }
    return best;
}

// The colour of palette index i of the selected palette (the 16 colours when none).
Rgb paletteColour(const Surface& s, int i)
{
    if (const Palette* pal = shownPalette(s))
        return i < static_cast<int>(pal->entries.size()) ? pal->entries[i] : kBlack;
    return i < 16 ? kSixteen[i] : kBlack;
}

Rgb applyOp(RasterOp op, Rgb d, Rgb s)
{
    switch (op) {
    case RasterOp::Copy:
        return s;
    case RasterOp::Xor:
        return {static_cast<std::uint8_t>(d.r ^ s.r), static_cast<std::uint8_t>(d.g ^ s.g),
                static_cast<std::uint8_t>(d.b ^ s.b)};
    case RasterOp::And:
        return {static_cast<std::uint8_t>(d.r & s.r), static_cast<std::uint8_t>(d.g & s.g),
                static_cast<std::uint8_t>(d.b & s.b)};
    }
    return s;
}

// A source pixel as it arrives on the destination. Between surfaces of one depth the
// pixel is already a device pixel and arrives as it is; otherwise the monochrome
// rules apply, and a colour becomes one the destination can show.
Rgb arriving(const Surface& dst, const Surface& src, Rgb c)
{
    if (dst.depth == src.depth)
        return c;
    // An exact comparison with the background as set on the source, without mapping it to the
    // source's depth first.
    if (dst.depth == 1)
        return c == src.background ? kWhite : kBlack;
    if (src.depth == 1)
        return deviceColour(dst, c == kWhite ? dst.background : dst.text);
    return deviceColour(dst, c);
}

// Gives -1 for a colour outside the table. combine passes both colours through deviceColour first,
// because setPixel can store any colour in a 4-bit surface.
int sixteenIndex(Rgb c)
{
    for (int i = 0; i < 16; ++i)
        if (kSixteen[i] == c)
            return i;
    return -1;
}

// XOR and AND combine what the device stores. A 4-bit device stores indices of its
// sixteen colours (black 0, white 15), so a lone XOR still shows one of them. The
// index order of an 8-bit device is its own; there the colour bits are combined as
// stored, which, like index arithmetic with black 0 and white all ones, makes XOR,
// AND with a mask, XOR give back the destination pixel or the source pixel exactly.
// Mapping each step to the nearest shown colour would lose that.
Rgb combine(const Surface& dst, RasterOp op, Rgb d, Rgb s)
{
    if (op == RasterOp::Copy)
        return s;
    if (dst.depth == 4) {
        // Red is index 9 and white 15, so XOR gives 6, {0,128,128}; XOR with white again gives 9,
        // the red it started from.
        int a = sixteenIndex(deviceColour(dst, d));
        int b = sixteenIndex(deviceColour(dst, s));
        return kSixteen[op == RasterOp::Xor ? (a ^ b) : (a & b)];
    }
    return applyOp(op, d, s);
}

} // namespace

PixelMemory::PixelMemory(std::size_t count) : pixels_(count ? new Pixel[count]() : nullptr), count_(count) {}

// Takes ownership at once. A null release makes reset use delete[], so such pixels must come from
// new[].
PixelMemory::PixelMemory(Pixel* pixels, std::size_t count, Release release, void* context)
    : pixels_(pixels), count_(count), release_(release), context_(context)
{
}

// The source is left with no pixels and no release function, so its destructor does nothing and
// the memory is given back once.
PixelMemory::PixelMemory(PixelMemory&& other) noexcept
    : pixels_(std::exchange(other.pixels_, nullptr)), count_(std::exchange(other.count_, 0)),
      release_(std::exchange(other.release_, nullptr)), context_(std::exchange(other.context_, nullptr))
{
}

PixelMemory& PixelMemory::operator=(PixelMemory&& other) noexcept
{
    // Without this test a self-assignment would free the pixels and then keep nothing.
    if (this != &other) {
        reset();
        pixels_ = std::exchange(other.pixels_, nullptr);
        count_ = std::exchange(other.count_, 0);
        release_ = std::exchange(other.release_, nullptr);
        context_ = std::exchange(other.context_, nullptr);
    }
    return *this;
}

PixelMemory::~PixelMemory() { reset(); }

void PixelMemory::reset() noexcept
{
    if (release_)
        release_(context_);
    else
        delete[] pixels_;
    pixels_ = nullptr;
    count_ = 0;
    release_ = nullptr;
    context_ = nullptr;
}

int createSurface(Surface& surface, int width, int height, int depth)
{
    if (width < 1 || height < 1 || !isSupportedDepth(depth))
        return 0;
    // Keep the framebuffer within what an int can index per byte.
    if (static_cast<long long>(width) * height * 4 > INT_MAX)
        return 0;
    // Everything set earlier goes, including palette, colours, exclusions and onDamage, so callers
    // set those after this call. A refused size or depth returns before this point and leaves the
    // surface as it was.
    surface = Surface{};
    surface.width = width;
    surface.height = height;
    surface.depth = depth;
    surface.pixels = PixelMemory(static_cast<std::size_t>(width) * height);
    surface.clip = wholeSurface(surface);
    surface.damaged = kNoDamage;
    return 1;
}

bool replacePixelMemory(Surface& surface, PixelMemory memory)
{
    const std::size_t count = static_cast<std::size_t>(surface.width) * surface.height;
    // The block was passed by value, so a refused one is still released when the call ends.
    if (memory.size() < count || !memory.data())
        return false;
    if (count > 0)
        std::memcpy(memory.data(), surface.pixels.data(), count * sizeof(Pixel));
    // The old memory is released here, after the copy; row pointers taken before this call no
    // longer hold.
    surface.pixels = std::move(memory);
    return true;
}

void surfaceRgbRows(const Surface& surface, int top, int rows, std::uint8_t* out)
{
    // Neither the row range nor the size of out is checked: the rows must lie within the surface,
    // and out needs 3 * width * rows bytes.
    const std::size_t stride = static_cast<std::size_t>(surface.width) * 3;
    for (int y = top; y < top + rows; ++y, out += stride)
        pixelsToRgb(surfaceRow(surface, y), out, surface.width);
}

std::vector<std::uint8_t> surfaceRgb(const Surface& surface)
{
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(surface.width) * surface.height * 3);
    surfaceRgbRows(surface, 0, surface.height, rgb.data());
    return rgb;
}

Rgb pixelAt(const Surface& surface, int x, int y)
{
    if (x < 0 || y < 0 || x >= surface.width || y >= surface.height)
        return kBlack;
    return read(surface, x, y);
}

void setPixel(Surface& surface, int x, int y, Rgb c)
{
    if (x < 0 || y < 0 || x >= surface.width || y >= surface.height)
        return;
    // The colour is stored as given, without mapping it to the depth.
    write(surface, x, y, c);
}

bool isVisible(const Surface& surface, int x, int y)
{
    if (x < 0 || y < 0 || x >= surface.width || y >= surface.height)
        return false;
    if (x < surface.clip.left || x >= surface.clip.right || y < surface.clip.top || y >= surface.clip.bottom)
        return false;
    for (const Rect& e : surface.excluded)
        if (x >= e.left && x < e.right && y >= e.top && y < e.bottom)
            return false;
    return true;
}

void fillRect(Surface& surface, const Rect& r, Rgb c)
{
    Rect a = intersectRects(r, wholeSurface(surface));
    const Pixel shown = toPixel(deviceColour(surface, c));
    for (int y = a.top; y < a.bottom; ++y) {
        int left = 0, right = 0;
        // True means the span is the full answer for this row, even when it is empty; false means
        // exclusions exist and each pixel has to be asked about.
        if (visibleSpan(surface, y, a.left, a.right, &left, &right)) {
            if (left < right)
                std::fill(at(surface, left, y), at(surface, right, y), shown);
            continue;
        }
        for (int x = a.left; x < a.right; ++x)
            if (isVisible(surface, x, y))
                *at(surface, x, y) = shown;
    }
    // Reports the whole rectangle cut to the surface, including parts the clip kept from being
    // drawn.
    addDamage(surface, a);
}

void selectClipRect(Surface& surface, const Rect* r)
{
    // Clearing the exclusions means excludeClipRect must come after this call, not before. A
    // rectangle wholly off the surface leaves an empty clip, and clipped drawing then changes no
    // pixels.
    surface.clip = r ? intersectRects(*r, wholeSurface(surface)) : wholeSurface(surface);
    surface.excluded.clear();
}

void excludeClipRect(Surface& surface, const Rect& r)
{
    // An empty rectangle would hide nothing, yet its presence in the list would push drawing onto
    // the slower pixel-by-pixel path.
    if (!isEmpty(r))
        surface.excluded.push_back(r);
}

ClipRegion saveClipRegion(const Surface& surface) { return {surface.clip, surface.excluded}; }

void restoreClipRegion(Surface& surface, const ClipRegion& region)
{
    // Cut again because the region may have been saved from a larger surface.
    surface.clip = intersectRects(region.clip, wholeSurface(surface));
    surface.excluded = region.excluded;
}

const Palette* selectPalette(Surface& surface, const Palette* palette)
{
    const Palette* old = surface.palette;
    // Only the pointer is kept, so the palette must outlive its selection.
    surface.palette = palette;
    return old;
}

int realizePalette(Surface& surface)
{
    // Realising only counts and reports; no stored pixel changes.
    ++surface.realizeCount;
    const Palette* pal = shownPalette(surface);
    return pal ? static_cast<int>(pal->entries.size()) : 16;
}

const std::array<Rgb, 16>& sixteenColours() { return kSixteen; }

void bitBlt(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy, RasterOp op)
{
    stretchBlt(dst, dx, dy, w, h, src, sx, sy, w, h, op);
}

void stretchBlt(Surface& dst, int dx, int dy, int dw, int dh, const Surface& src, int sx, int sy, int sw, int sh,
                RasterOp op)
{
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    // The far edges are added in 64 bits and capped, so a large offset plus size cannot wrap
    // around.
    Rect area = intersectRects({dx, dy, static_cast<int>(std::min<long long>(INT_MAX, 1LL * dx + dw)),
                                static_cast<int>(std::min<long long>(INT_MAX, 1LL * dy + dh))},
                               wholeSurface(dst));
    if (isEmpty(area))
        return;
    // Reading the source first keeps a transfer onto an overlapping area of the same
    // surface correct.
    std::vector<Rgb> rows(static_cast<std::size_t>(area.right - area.left) * (area.bottom - area.top));
    std::size_t k = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        // x and y start no lower than dx and dy, so the division rounds down. Stretching 2 columns
        // onto 4 reads 0, 0, 1, 1; shrinking 4 onto 2 reads 0, 2.
        long long srcY = sy + ((static_cast<long long>(y) - dy) * sh) / dh;
        for (int x = area.left; x < area.right; ++x) {
            long long srcX = sx + ((static_cast<long long>(x) - dx) * sw) / dw;
            bool inside = srcX >= 0 && srcY >= 0 && srcX < src.width && srcY < src.height;
            // Places outside the source read as black and are then converted like any other pixel.
            rows[k++] = inside ? read(src, static_cast<int>(srcX), static_cast<int>(srcY)) : kBlack;
        }
    }
    k = 0;
    // k advances for hidden pixels too, keeping it in step with the order in which rows was
    // filled.
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x, ++k)
            if (isVisible(dst, x, y))
                write(dst, x, y, combine(dst, op, read(dst, x, y), arriving(dst, src, rows[k])));
    addDamage(dst, area);
}

std::array<Rgb, 256> dibValueColours(const Surface& surface, const DibHeader& header)
{
    std::array<Rgb, 256> colours{};
    // All 256 values get a colour, so a pixel beyond colourCount still has a defined result: table
    // entry 0 with palette indices, otherwise the device's colour for black.
    for (int v = 0; v < 256; ++v) {
        if (header.paletteIndices) {
            int entry = v < header.colourCount ? header.indices[v] : 0;
            Rgb c = paletteColour(surface, entry);
            // A 4-bit or monochrome device shows a realised entry as its nearest
            // fixed colour.
            colours[v] = surface.depth <= 4 ? deviceColour(surface, c) : c;
        } else {
            colours[v] = deviceColour(surface, v < header.colourCount ? header.colours[v] : kBlack);
        }
    }
    return colours;
}

void markDamaged(Surface& surface, const Rect& r) { addDamage(surface, r); }

bool visibleSpan(const Surface& surface, int y, long long fromX, long long toX, int* left, int* right)
{
    // On this return *left and *right are left untouched, so callers must not use them.
    if (!surface.excluded.empty())
        return false;
    *left = 0;
    *right = 0;
    if (y < 0 || y >= surface.height || y < surface.clip.top || y >= surface.clip.bottom)
        return true;
    long long l = std::max<long long>({fromX, 0, surface.clip.left});
    long long r = std::min<long long>({toX, surface.width, surface.clip.right});
    if (l < r) {
        *left = static_cast<int>(l);
        *right = static_cast<int>(r);
    }
    return true;
}

int setDibitsToDevice(Surface& surface, int x, int y, const DibHeader& header, std::span<const std::uint8_t> bits)
{
    int bpp = header.bitsPerPixel;
    if ((bpp != 4 && bpp != 8 && bpp != 24) || header.width < 1 || header.height < 1)
        return 0;
    long long stride = dibStride(header.width, bpp);
    // Counts the complete rows present, padding included: 3 pixels at 24 bits take 12 bytes, so 30
    // bytes hold only 2 rows.
    if (static_cast<long long>(bits.size()) / stride < header.height)
        return 0;
    std::array<Rgb, 256> values{};
    if (bpp != 24)
        values = dibValueColours(surface, header);
    auto colourOf = [&](const std::uint8_t* p, int i) -> Rgb {
        if (bpp == 24)
            return deviceColour(surface, {p[3 * i + 2], p[3 * i + 1], p[3 * i]});
        // In 4-bit rows the high half of a byte is the left pixel: 0x5A gives 5, then 10.
        return values[bpp == 8 ? p[i] : (i % 2 == 0 ? p[i / 2] >> 4 : p[i / 2] & 15)];
    };
    for (int row = 0; row < header.height; ++row) {
        // Rows are stored bottom first.
        long long deviceY = 1LL * y + header.height - 1 - row;
        if (deviceY < 0 || deviceY >= surface.height)
            continue;
        const std::uint8_t* p = bits.data() + stride * row;
        int dy = static_cast<int>(deviceY);
        int left = 0, right = 0;
        if (!visibleSpan(surface, dy, x, 1LL * x + header.width, &left, &right)) {
            for (int i = 0; i < header.width; ++i) {
                long long deviceX = 1LL * x + i;
                if (deviceX >= 0 && deviceX < surface.width && isVisible(surface, static_cast<int>(deviceX), dy))
                    write(surface, static_cast<int>(deviceX), dy, colourOf(p, i));
            }
            continue;
        }
        Pixel* out = at(surface, left, dy);
        // How many bitmap columns are cut off at the left: with x = -5 and left = 0, drawing
        // starts at bitmap column 5.
        int first = static_cast<int>(left - 1LL * x);
        int n = right - left;
        // At 24 bits on both sides colourOf would change nothing but the byte order, so the row is
        // converted in one go.
        if (bpp == 24 && surface.depth == 24) {
            bgrToPixels(p + 3LL * first, out, n);
            continue;
        }
        for (int i = first; i < first + n; ++i)
            *out++ = toPixel(colourOf(p, i));
    }
    long long right = std::min<long long>(INT_MAX, 1LL * x + header.width);
    long long bottom = std::min<long long>(INT_MAX, 1LL * y + header.height);
    addDamage(surface, {x, y, static_cast<int>(right), static_cast<int>(bottom)});
    // The full height is returned even when clipping hid some or all rows; 0 is kept for refused
    // input.
    return header.height;
}

Rect takeDamage(Surface& surface)
{
    Rect d = surface.damaged;
    // Reset to the inverted rectangle, not to zeros: a zero rectangle would pull the next union
    // out to the corner (0, 0).
    surface.damaged = kNoDamage;
    if (isEmpty(d))
        return {};
    return d;
}

} // namespace platform
