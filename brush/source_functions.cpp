// The source functions: what paint a dab or a recomputed region lays down. Solid
// colour, a copy of the source, the sharpen and smooth kernels, lighten and darken,
// and the smear that carries the colours of one dab along to the next.

#include <algorithm>
#include <array>
#include <cstring>

#include "brush/stroke_engine.h"
#include "image/memory.h"
#include "simd/loops.h"

namespace brush {

namespace {

int noStart(StrokeEngine&) { return 1; }
void noEnd(StrokeEngine&) {}

const std::uint8_t* paintSolid(StrokeEngine& e, int, int, int, int, int, const std::uint8_t*)
{
    return e.paintBlock.get();
}

const std::uint8_t* paintCopy(StrokeEngine&, int, int, int, int, int, const std::uint8_t* source)
{
    return source;
}

// ---- Sharpen and smooth: 3 x 3 kernels on the pre-stroke pixels, (k c +- S + r) >> n
// with c the pixel and S the sum of its eight neighbours.

struct Kernel {
    int level;
    int centre;    // k
    int neighbour; // sign of S
    int round;
    int shift;
};

constexpr std::array<Kernel, 7> kSharpenKernels{{
    {0, 72, -1, 32, 6}, {1, 40, -1, 16, 5}, {2, 24, -1, 8, 4}, {3, 16, -1, 4, 3},
    {4, 12, -1, 2, 2},  {5, 10, -1, 1, 1},  {6, 9, -1, 0, 0},
}};
constexpr std::array<Kernel, 5> kSmoothKernels{{
    {0, 120, 1, 32, 7}, {1, 56, 1, 32, 6}, {2, 24, 1, 16, 5}, {3, 8, 1, 8, 4}, {4, 0, 1, 4, 3},
}};
static_assert(image::keyedInOrder(kSharpenKernels, [](const Kernel& k) { return k.level; }));
static_assert(image::keyedInOrder(kSmoothKernels, [](const Kernel& k) { return k.level; }));

bool allocateBorder(StrokeEngine& e)
{
    long long side = e.tileSize + 2;
    return e.borderBlock.ensure(side * side * e.bpp) != nullptr;
}

int startSharpen(StrokeEngine& e)
{
    int level = e.style->pressure * 7 / 256;
    e.filterLevel = level >= 1 && level <= 6 ? level : 0;
    (void)allocateBorder(e); // without it the paint step gives the pixels unchanged
    return 1;
}

int startSmooth(StrokeEngine& e)
{
    int level = e.style->pressure * 5 / 256;
    e.filterLevel = level >= 1 && level <= 4 ? level : 0;
    (void)allocateBorder(e);
    return 1;
}

void endFilter(StrokeEngine&) {}

const std::uint8_t* paintKernel(StrokeEngine& e, int x, int y, int w, int h, const Kernel& k)
{
    std::uint8_t* out = e.sourceBlock.get();
    if (!e.borderBlock.get()) {
        readPreStrokeBlock(e, x, y, w, h, 0, out);
        return out;
    }
    std::uint8_t* border = e.borderBlock.get();
    readPreStrokeBlock(e, x, y, w, h, 1, border);
    const int bpp = e.bpp;
    const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(w + 2) * bpp;
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* mid = border + (r + 1) * rowBytes + bpp;
        std::uint8_t* o = out + static_cast<std::ptrdiff_t>(r) * w * bpp;
        for (int i = 0; i < w * bpp; ++i) {
            const std::uint8_t* p = mid + i;
            int s = p[-rowBytes - bpp] + p[-rowBytes] + p[-rowBytes + bpp] + p[-bpp] + p[bpp] + p[rowBytes - bpp] +
                    p[rowBytes] + p[rowBytes + bpp];
            int v = (k.centre * p[0] + k.neighbour * s + k.round) >> k.shift;
            o[i] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
        }
    }
    return out;
}

const std::uint8_t* paintSharpen(StrokeEngine& e, int x, int y, int w, int h, int, const std::uint8_t*)
{
    return paintKernel(e, x, y, w, h, kSharpenKernels[static_cast<std::size_t>(e.filterLevel)]);
}

const std::uint8_t* paintSmooth(StrokeEngine& e, int x, int y, int w, int h, int, const std::uint8_t*)
{
    return paintKernel(e, x, y, w, h, kSmoothKernels[static_cast<std::size_t>(e.filterLevel)]);
}

// ---- Lighten and darken. No playable command paints with them; they move each
// channel toward white (lighten) or black (darken) by up to a quarter of the way,
// scaled by `pressure` and by how much the pixel's lightness lies in the tone band
// that `weight` names: 0 all tones, 1 highlights, 2 midtones, 3 shadows. CMYK works
// on the light its inks let through.

int toneBandWeight(int band, int lightness)
{
    switch (band) {
    case 1: return lightness;
    case 2: return 255 - std::abs(2 * lightness - 255);
    case 3: return 255 - lightness;
    default: return 255;
    }
}

const std::uint8_t* paintTone(StrokeEngine& e, int x, int y, int w, int h, bool lighten)
{
    std::uint8_t* out = e.sourceBlock.get();
    readPreStrokeBlock(e, x, y, w, h, 0, out);
    const int bpp = e.bpp;
    const bool ink = e.format.type == image::PixelType::Cmyk;
    const int strength = std::clamp(e.style->pressure, 0, 255);
    for (int i = 0; i < w * h; ++i) {
        std::uint8_t* p = out + static_cast<std::ptrdiff_t>(i) * bpp;
        int lo = 255, hi = 0;
        for (int c = 0; c < bpp; ++c) {
            int v = ink ? 255 - p[c] : p[c];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        int k = strength * toneBandWeight(e.style->weight, (lo + hi) >> 1) / 255;
        for (int c = 0; c < bpp; ++c) {
            int v = ink ? 255 - p[c] : p[c];
            v = lighten ? v + (255 - v) * k / 1024 : v - v * k / 1024;
            p[c] = static_cast<std::uint8_t>(ink ? 255 - v : v);
        }
    }
    return out;
}

const std::uint8_t* paintLighten(StrokeEngine& e, int x, int y, int w, int h, int, const std::uint8_t*)
{
    return paintTone(e, x, y, w, h, true);
}

const std::uint8_t* paintDarken(StrokeEngine& e, int x, int y, int w, int h, int, const std::uint8_t*)
{
    return paintTone(e, x, y, w, h, false);
}

// ---- Smear: the smear buffer is the paint. The first dab of a sub-stroke picks up
// the pre-stroke pixels under it; every dab pulls the buffer toward the paint colour
// by `weight`.

// The pull of the smear toward the paint colour, v = (w k + (256 - w) v + 128) >> 8,
// over whole rows of bytes: the colour's bytes repeat every 1, 3 or 4 bytes, so a
// pattern of 48 of them lines up with every pixel size, and the sum of the two
// weighted bytes never passes 256 x 255 + 128, so 16-bit lanes hold it.
struct SmearPull {
    static constexpr int kPattern = 48;
    std::array<std::uint16_t, kPattern> add{};
    std::uint16_t keep = 0;

    SmearPull(int weight, const std::uint8_t* color, int bpp) : keep(static_cast<std::uint16_t>(256 - weight))
    {
        for (int j = 0; j < kPattern; ++j)
            add[static_cast<std::size_t>(j)] = static_cast<std::uint16_t>(weight * color[j % bpp] + 128);
    }
    void row(std::uint8_t* p, std::size_t bytes) const { simd::vectorLoop<pullRow>(add.data(), keep, p, bytes); }

    // The loop the compiler widens (simd/loops.h).
    __attribute__((always_inline)) static inline void pullRow(const std::uint16_t* add, std::uint16_t keep,
                                                              std::uint8_t* p, std::size_t bytes)
    {
        std::size_t at = 0;
        for (; at + kPattern <= bytes; at += kPattern)
            for (int j = 0; j < kPattern; ++j)
                p[at + j] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(add[j] + keep * p[at + j]) >> 8);
        for (std::size_t j = 0; at + j < bytes; ++j)
            p[at + j] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(add[j] + keep * p[at + j]) >> 8);
    }
};

const std::uint8_t* paintSmear(StrokeEngine& e, int x, int y, int w, int h, int flags, const std::uint8_t*)
{
    std::uint8_t* buffer = e.smearBuffer.get();
    const int bpp = e.bpp;
    if (flags & kDabFirst) {
        for (int r = 0; r < h; ++r) {
            int ty = y + r;
            if (ty < 0 || ty >= e.height)
                continue;
            const std::uint8_t* row = readRow(e.pre, ty);
            if (!row)
                continue;
            int c0 = std::max(0, -x);
            int c1 = std::min(w, e.width - x);
            if (c1 > c0)
                std::memcpy(buffer + (static_cast<std::size_t>(r) * w + c0) * bpp,
                            row + static_cast<std::size_t>(x + c0) * bpp, static_cast<std::size_t>(c1 - c0) * bpp);
        }
        image::PixelType t = e.format.type;
        int weight = t == image::PixelType::Bilevel || t == image::PixelType::Palette ? 0 : e.style->weight;
        e.smearWeight = weight >= 128 ? weight + 1 : weight;
    }
    const int wgt = e.smearWeight;
    if (wgt != 0) {
        image::Rect pull = image::rectOfSize(0, 0, w, h);
        (void)image::intersect(pull, e.paintPart, &pull);
        const SmearPull pulling(wgt, e.paintColor, bpp);
        // Only the tip's span of a row is merged, so only it is pulled.
        for (int r = pull.top; r <= pull.bottom; ++r) {
            int first = pull.left, last = pull.right;
            tipSpan(e, r, &first, &last);
            if (last >= first)
                pulling.row(buffer + (static_cast<std::ptrdiff_t>(r) * w + first) * bpp,
                            static_cast<std::size_t>(last - first + 1) * bpp);
        }
    }
    return buffer;
}

constexpr std::array<SourceFunctionRow, kSourceFunctionCount> kSourceFunctions{{
    {SourceFunction::SolidColor, noStart, paintSolid, noEnd},
    {SourceFunction::CopyImage, noStart, paintCopy, noEnd},
    {SourceFunction::SharpenImage, startSharpen, paintSharpen, endFilter},
    {SourceFunction::SmoothImage, startSmooth, paintSmooth, endFilter},
    {SourceFunction::LightenImage, noStart, paintLighten, noEnd},
    {SourceFunction::DarkenImage, noStart, paintDarken, noEnd},
    {SourceFunction::SmearImage, noStart, paintSmear, noEnd},
}};
static_assert(image::keyedInOrder(kSourceFunctions, [](const SourceFunctionRow& row) {
    return static_cast<int>(row.function);
}));

} // namespace

const SourceFunctionRow& sourceFunctionRow(int sourceFunction)
{
    if (sourceFunction < 0 || sourceFunction >= kSourceFunctionCount)
        return kSourceFunctions[0];
    return kSourceFunctions[static_cast<std::size_t>(sourceFunction)];
}

} // namespace brush
