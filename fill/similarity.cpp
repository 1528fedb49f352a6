/*
 * Decides whether a pixel is close enough to a reference colour and how strongly it counts near
 * the edge of the tolerance. buildSimilarity must run first: it picks a pair of functions from a
 * table by pixel type and colour model, turns the reference into the pixel's channels and fills
 * the fade table if softness is set. expandSpan and searchSpan then use the yes-or-no test to find
 * spans for the seed fill, and softenCoverage uses the distance function to look up the fade. The
 * state sits in the Similarity passed in.
 */
#include "fill/similarity.h"

#include <algorithm>
#include <cmath>

namespace fill {

namespace {

using image::PixelType;

// trunc(sqrt(v)) of a non-negative integer.
int truncSqrt(std::int64_t v) { return static_cast<int>(std::sqrt(static_cast<double>(v))); }

// Hue is a circle, so the shorter way round counts: hues 2 and kHueSteps - 3 are 5 apart, not
// kHueSteps - 5.
int hueDistance(int a, int b)
{
    int d = a > b ? a - b : b - a;
    return std::min(d, image::kHueSteps - d);
}

std::int64_t sumOfSquares(const Similarity& t, const std::uint8_t* p, int channels)
{
    std::int64_t sum = 0;
    for (int c = 0; c < channels; ++c) {
        std::int64_t d = p[c] - t.reference[c];
        sum += d * d;
    }
    return sum;
}

// The result is read as three bytes by the RGB tests, so r, g and b must lie next to each other in
// a PaletteEntry, and *p must be an index within entries.
const std::uint8_t* paletteRgb(const Similarity& t, const std::uint8_t* p)
{
    return &t.palette->entries[*p].r;
}

// Palette pixels must already be resolved through paletteRgb, since whatever is not CMYK is read
// as three RGB bytes.
image::Hsl hslOf(PixelType type, const std::uint8_t* p)
{
    if (type == PixelType::Cmyk) {
        image::Rgb rgb = image::cmykToRgb(p[0], p[1], p[2], p[3]);
        return image::rgbToHsl(rgb.r, rgb.g, rgb.b);
    }
    return image::rgbToHsl(p[0], p[1], p[2]);
}

std::int64_t hueLightnessSquare(const Similarity& t, const std::uint8_t* rgbOrInk, PixelType type)
{
    image::Hsl hsl = hslOf(type, rgbOrInk);
    std::int64_t dh = hueDistance(hsl.h, t.referenceHue);
    std::int64_t dl = hsl.l - t.referenceLightness;
    return dh * dh + dl * dl;
}

// Gray: the value lies within n levels of the reference (the upper bound held to 256).
bool grayIn(const Similarity& t, const std::uint8_t* p)
{
    std::int64_t g = t.reference[0];
    return std::max<std::int64_t>(g - t.n, 0) <= *p && *p <= std::min<std::int64_t>(g + t.n, 256);
}
// Returns the value itself, not a difference, because buildGrayFade lays its table out by gray
// value.
int grayDistance(const Similarity&, const std::uint8_t* p) { return *p; }

// Compares the mean square with n squared, without a root. With n = 51 the limit is 7803: a pixel
// 88 off in one channel alone (7744) is in, one 89 off (7921) is out.
bool rgbIn(const Similarity& t, const std::uint8_t* p) { return sumOfSquares(t, p, 3) <= 3 * t.n * t.n; }
// The same mean as a root, on the scale of n: a sum of 7744 gives 7744 / 3 = 2581 and a distance
// of 50.
int rgbDistance(const Similarity& t, const std::uint8_t* p) { return truncSqrt(sumOfSquares(t, p, 3) / 3); }

bool paletteIn(const Similarity& t, const std::uint8_t* p) { return rgbIn(t, paletteRgb(t, p)); }
int paletteDistance(const Similarity& t, const std::uint8_t* p) { return rgbDistance(t, paletteRgb(t, p)); }

bool cmykIn(const Similarity& t, const std::uint8_t* p) { return sumOfSquares(t, p, 4) <= 4 * t.n * t.n; }
int cmykDistance(const Similarity& t, const std::uint8_t* p) { return truncSqrt(sumOfSquares(t, p, 4) / 4); }

bool rgbHueIn(const Similarity& t, const std::uint8_t* p)
{
    return hueLightnessSquare(t, p, PixelType::Rgb) <= t.n * t.n;
}
int rgbHueDistance(const Similarity& t, const std::uint8_t* p)
{
    return truncSqrt(hueLightnessSquare(t, p, PixelType::Rgb) / 2);
}
bool paletteHueIn(const Similarity& t, const std::uint8_t* p) { return rgbHueIn(t, paletteRgb(t, p)); }
int paletteHueDistance(const Similarity& t, const std::uint8_t* p) { return rgbHueDistance(t, paletteRgb(t, p)); }
bool cmykHueIn(const Similarity& t, const std::uint8_t* p)
{
    return hueLightnessSquare(t, p, PixelType::Cmyk) <= t.n * t.n;
}
int cmykHueDistance(const Similarity& t, const std::uint8_t* p)
{
    return truncSqrt(hueLightnessSquare(t, p, PixelType::Cmyk) / 2);
}

// Everything that differs between pixel types, one row per type: the channel test
// and the hue-and-lightness test (gray pixels use the gray test for both).
struct SimilarityRow {
    PixelType type;
    int bytesPerPixel;
    SimilarityTest channels;
    SoftDistance channelsDistance;
    SimilarityTest hue;
    SoftDistance hueDistance;
};

// buildSimilarity indexes this table by pixel type, so the rows must follow the enum's order; the
// assertion below stops the build if they don't.
constexpr std::array<SimilarityRow, image::kPixelTypeCount> kSimilarityRows{{
    {PixelType::Bilevel, 1, grayIn, grayDistance, grayIn, grayDistance},
    {PixelType::Gray, 1, grayIn, grayDistance, grayIn, grayDistance},
    {PixelType::Palette, 1, paletteIn, paletteDistance, paletteHueIn, paletteHueDistance},
    {PixelType::Rgb, 3, rgbIn, rgbDistance, rgbHueIn, rgbHueDistance},
    {PixelType::Cmyk, 4, cmykIn, cmykDistance, cmykHueIn, cmykHueDistance},
}};
static_assert(image::keyedInOrder(kSimilarityRows, [](const SimilarityRow& r) { return image::index(r.type); }));

bool isGray(PixelType type) { return type == PixelType::Bilevel || type == PixelType::Gray; }

// Fills the half-open range from..to, cut to the table's 0..255. An empty range never calls value,
// which keeps the fade builders from dividing by a zero width.
void fillFade(std::array<int, 256>& fade, std::int64_t from, std::int64_t to, auto value)
{
    for (std::int64_t v = std::max<std::int64_t>(from, 0); v < std::min<std::int64_t>(to, 256); ++v)
        fade[v] = static_cast<int>(value(v));
}

// Colour pixels: full up to n - w, a straight fall to 0 at n.
void buildColorFade(Similarity& t)
{
    // With n = 51 and w = 25, distances up to 25 give 255, the fall starts at 26 with 25 * 255 /
    // 25 = 255, 50 gives 10 and 51 gives 0.
    const std::int64_t n = t.n;
    const std::int64_t w = t.w;
    t.fade.fill(0);
    fillFade(t.fade, 0, n - w, [](std::int64_t) { return 255; });
    fillFade(t.fade, std::max<std::int64_t>(n - w, 0), n, [&](std::int64_t k) { return (n - k) * 255 / w; });
}

// Gray pixels, by value: rising from lo to a, full from a to b, falling to hi.
void buildGrayFade(Similarity& t)
{
    const std::int64_t g = t.reference[0];
    auto clamp256 = [](std::int64_t v) { return std::clamp<std::int64_t>(v, 0, 256); };
    // With g = 100, n = 51 and w = 25 the corners are lo 49, a 74, b 126 and hi 151, so values 50
    // and 150 both get 10. A ramp cut by the end of the range is squeezed into what is left: g =
    // 30 gives lo 0 and a 4, and the rise takes four steps.
    const std::int64_t lo = clamp256(g - t.n);
    const std::int64_t hi = clamp256(g + t.n);
    const std::int64_t a = clamp256(g - t.n + t.w);
    const std::int64_t b = clamp256(g + t.n - t.w);
    t.fade.fill(0);
    fillFade(t.fade, lo, a, [&](std::int64_t v) { return (v - lo) * 255 / (a - lo); });
    fillFade(t.fade, a, b, [](std::int64_t) { return 255; });
    fillFade(t.fade, b, hi, [&](std::int64_t v) { return (hi - v) * 255 / (hi - b); });
}

} // namespace

bool buildSimilarity(Similarity& test, PixelType type, const image::Palette* palette,
                     const image::ColorSpec& reference, int tolerance, int softness, int colorModel)
{
    const SimilarityRow& row = kSimilarityRows[image::index(type)];
    // Starts from a clean state, so a reused object keeps no reference or fade from an earlier
    // call.
    test = Similarity{};
    test.type = type;
    test.bytesPerPixel = row.bytesPerPixel;
    // Only the pointer is kept, so the palette must outlive the test.
    test.palette = palette;
    // Percent becomes levels, rounded to nearest: 20 gives 5150 / 100 = 51. The fading share is
    // truncated instead: softness 50 of 51 gives 25.
    test.n = (static_cast<std::int64_t>(tolerance) * 255 + 50) / 100;
    test.w = static_cast<std::int64_t>(softness) * test.n / 100;
    const bool hue = colorModel == 1;
    test.inRegion = hue ? row.hue : row.channels;
    test.softDistance = hue ? row.hueDistance : row.channelsDistance;

    switch (type) {
    case PixelType::Bilevel:
    case PixelType::Gray:
        test.reference[0] = reference.gray;
        break;
    case PixelType::Palette: {
        if (palette == nullptr)
            return false;
        // The reference snaps to the nearest palette entry, so pixels are compared with a colour
        // that the palette holds. The search gets a copy, as the caller's palette is const.
        image::Palette copy = *palette;
        const image::PaletteEntry& e = palette->entries[image::nearestPaletteIndex(&copy, reference.r, reference.g,
                                                                                    reference.b)];
        test.reference = {e.r, e.g, e.b, 0};
        break;
    }
    case PixelType::Rgb:
        test.reference = {reference.r, reference.g, reference.b, 0};
        break;
    case PixelType::Cmyk:
        test.reference = {reference.c, reference.m, reference.y, reference.k};
        break;
    }
    if (!isGray(type)) {
        std::uint8_t bytes[4] = {static_cast<std::uint8_t>(test.reference[0]),
                                 static_cast<std::uint8_t>(test.reference[1]),
                                 static_cast<std::uint8_t>(test.reference[2]),
                                 static_cast<std::uint8_t>(test.reference[3])};
        // A palette reference is RGB by now, so CMYK alone needs its own conversion.
        image::Hsl hsl = hslOf(type == PixelType::Cmyk ? PixelType::Cmyk : PixelType::Rgb, bytes);
        test.referenceHue = hsl.h;
        test.referenceLightness = hsl.l;
    }

    // Comes last because the fades need n and w, and the gray one also needs the reference value.
    test.soft = softness != 0;
    if (test.soft) {
        if (isGray(type))
            buildGrayFade(test);
        else
            buildColorFade(test);
    }
    return true;
}

void expandSpan(const Similarity& test, const std::uint8_t* row, const std::uint8_t* visited, int x, int width,
                int* left, int* right)
{
    const int bpp = test.bytesPerPixel;
    // The visited check comes first and spares the colour test on pixels already taken.
    auto open = [&](int c) { return visited[c] == 0 && test.inRegion(test, row + c * bpp); };
    // Column x is not tested, so the caller must have found it open. Both results lie just outside
    // the span: if 3..6 are open around x = 4, left is 2 and right is 7; at the row's edges they
    // are -1 and width.
    int l = x - 1;
    while (l >= 0 && open(l))
        --l;
    int r = x + 1;
    while (r < width && open(r))
        ++r;
    *left = l;
    *right = r;
}

// xMax is inclusive and not checked against the row's width, so callers clip the range first; an
// empty range gives -1.
int searchSpan(const Similarity& test, const std::uint8_t* row, const std::uint8_t* visited, int x, int xMax)
{
    const int bpp = test.bytesPerPixel;
    for (int c = x; c <= xMax; ++c)
        if (visited[c] == 0 && test.inRegion(test, row + c * bpp))
            return c;
    return -1;
}

// Call this only when test.soft is set: otherwise the fade table is all zeros and would wipe the
// coverage.
void softenCoverage(const Similarity& test, const std::uint8_t* row, std::uint8_t* coverage, int n)
{
    const int bpp = test.bytesPerPixel;
    for (int i = 0; i < n; ++i) {
        // The clamp keeps the index inside the 256 entries whichever distance function is in use.
        int k = std::clamp(test.softDistance(test, row + i * bpp), 0, 255);
        coverage[i] = static_cast<std::uint8_t>(coverage[i] * test.fade[k] / 255);
    }
}

} // namespace fill
