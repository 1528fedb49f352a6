/*
 * Paints a colour gradient over the selection in two stages. The executor first turns the recorded
 * points into document pixels, sets up the shape and fills the lookup tables, all in one
 * GradientState. The region painter then calls back for each row: the shape's generator writes a
 * position per pixel as a numerator over a denominator, and the writer turns these into pixels.
 * The tables and row buffers are therefore complete before painting starts, and the callback
 * allocates nothing.
 */
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "brush/region_paint.h"
#include "fill/commands.h"
#include "fill/gradient_math.h"
#include "fill/gradient_state.h"
#include "fill/report.h"
#include "image/color.h"
#include "image/conversion.h"
#include "image/document.h"
#include "image/mask.h"

namespace fill {

namespace {

// trunc(v) held to the int range.
int truncToInt(double v)
{
    // Converting a double outside the int range is undefined, so the clamp has to come before the
    // cast.
    return static_cast<int>(std::clamp(v, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// Start points round to nearest, end points to the last pixel the recorded one covers.
int scaleStart(int v, int to, int from) { return truncToInt(static_cast<double>(to) * v / from + 0.4999999); }
int scaleEnd(int v, int to, int from)
{
    // The right edge of pixel v is scaled and the pixel just before it taken. From resolution 150
    // to 300, an end of 10 gives 300 * 11 / 150 - 0.5000001 = 21.49, so 21, while scaleStart gives
    // 20 for the same value.
    return truncToInt(static_cast<double>(to) * (static_cast<double>(v) + 1) / from - 0.5000001);
}

// Types 13001 and 13002 need the points more than 3 pixels apart on one axis, the
// others on both.
bool farEnough(int type, std::int64_t dx, std::int64_t dy)
{
    const bool wide = std::llabs(dx) > 3;
    const bool tall = std::llabs(dy) > 3;
    // A drag of (10, 0) is enough for the first two types but not for the others; a distance of
    // exactly 3 never counts.
    return type == kGradientLinear || type == kGradientRadial ? wide || tall : wide && tall;
}

// The blended components of a colour: gray; red, green, blue; or the four inks; with
// the HSL flag hue, saturation, lightness (and 0 for CMYK).
std::array<int, 4> components(const image::ColorSpec& c, image::PixelType type, bool hsl)
{
    if (type == image::PixelType::Gray)
        return {c.gray, 0, 0, 0};
    if (hsl)
        return {c.h, c.s, c.l, 0};
    if (type == image::PixelType::Cmyk)
        return {c.c, c.m, c.y, c.k};
    return {c.r, c.g, c.b, 0};
}

// Entries are interleaved, so channel c starts at byte c and advances by entryBytes. The caller
// must have set entryBytes, and hsl needs entries of at least three bytes.
bool buildBlend(GradientState& s, const image::GradientArgs& args, image::PixelType type, bool hsl)
{
    s.blend.reset(static_cast<std::uint8_t*>(image::allocateBlock(static_cast<std::uint64_t>(kBlendEntries) * s.entryBytes)));
    if (!s.blend)
        return false;
    std::uint8_t* t = s.blend.get();
    const int m = blendSplit(args.midpoint);
    const std::array<int, 4> from = components(args.startColor, type, hsl);
    const std::array<int, 4> to = components(args.endColor, type, hsl);
    for (int c = 0; c < s.entryBytes; ++c)
        blendChannel(from[c], to[c], m, t + c, s.entryBytes);
    if (!hsl)
        return true;
    // The hue was blended as a plain number; every entry becomes channels now.
    for (int i = 0; i < kBlendEntries; ++i) {
        std::uint8_t* e = t + static_cast<std::ptrdiff_t>(i) * s.entryBytes;
        // Hue takes the direct numeric way and does not wrap: from 250 to 10 it passes 130 at the
        // split point. For CMYK the fourth byte was blended from 0 to 0 and gets its real value
        // only here.
        const image::Rgb rgb = image::hslToRgb(e[0], e[1], e[2]);
        if (type == image::PixelType::Cmyk) {
            const image::Cmyk ink = image::rgbToCmyk(rgb.r, rgb.g, rgb.b);
            e[0] = static_cast<std::uint8_t>(ink.c);
            e[1] = static_cast<std::uint8_t>(ink.m);
            e[2] = static_cast<std::uint8_t>(ink.y);
            e[3] = static_cast<std::uint8_t>(ink.k);
        } else {
            e[0] = static_cast<std::uint8_t>(rgb.r);
            e[1] = static_cast<std::uint8_t>(rgb.g);
            e[2] = static_cast<std::uint8_t>(rgb.b);
        }
    }
    return true;
}

// The widest span the painting can visit: the document, and every object of the
// painting enumeration (a floating object may reach past the document).
int widestSpan(const image::Document* document)
{
    int widest = document->width;
    for (const image::ImageObject* o = image::nextSelected(document, nullptr, true); o != nullptr;
         o = image::nextSelected(document, o, true))
        widest = std::max<std::int64_t>(widest, image::rectWidth(o->rect));
    return std::max(widest, 1);
}

bool allocateRows(GradientState& s, int length)
{
    const std::uint64_t bytes = static_cast<std::uint64_t>(length) * sizeof(int);
    s.numerators.reset(static_cast<int*>(image::allocateBlock(bytes)));
    s.denominators.reset(static_cast<int*>(image::allocateBlock(bytes)));
    s.rowLength = length;
    if (!s.numerators || !s.denominators)
        return false;
    // A shared denominator is written once for all rows, so s.length must be final before this
    // call.
    if (s.oneDenominator)
        std::fill(s.denominators.get(), s.denominators.get() + length, static_cast<int>(s.length));
    return true;
}

// The colour callback: one row of the shape's positions, then the pixels.
void gradientRow(int y, int firstX, int lastX, const std::uint8_t*, std::uint8_t* paint, int, void* user)
{
    const GradientState& s = *static_cast<const GradientState*>(user);
    const int n = lastX - firstX + 1;
    // The row buffers hold rowLength values; a longer row is left unpainted rather than written
    // past their end.
    if (n > s.rowLength)
        return;
    // With a shared denominator the generator gets null, which keeps the prefilled row intact for
    // the writer.
    s.generator(s, y, firstX, n, s.numerators.get(), s.oneDenominator ? nullptr : s.denominators.get());
    s.writer(s, paint, n);
}

} // namespace

int executeGradient(image::Document* document, image::CommandArgs* args)
{
    if (args == nullptr)
        return 0;
    const auto& record = *static_cast<const image::GradientArgs*>(args);
    image::PixelBuffer* base = image::baseBuffer(document);
    if (base == nullptr || base->type == image::PixelType::Bilevel)
        return 0;
    const image::PixelType type = base->type;

    GradientState s;
    s.type = record.type;
    s.startX = record.startX;
    s.startY = record.startY;
    s.endX = record.endX;
    s.endY = record.endY;
    const int to = base->resolution;
    // A recorded resolution of 0 means the points are used as they stand.
    if (record.resolution != 0 && record.resolution != to) {
        s.startX = scaleStart(record.startX, to, record.resolution);
        s.startY = scaleStart(record.startY, to, record.resolution);
        s.endX = scaleEnd(record.endX, to, record.resolution);
        s.endY = scaleEnd(record.endY, to, record.resolution);
    }
    if (!farEnough(s.type, s.endX - s.startX, s.endY - s.startY))
        return 0;
    s.cx = (s.startX + s.endX) / 2;
    s.cy = (s.startY + s.endY) / 2;
    // The sorted bounds are the same whichever corner the drag began at; startX to endY keep its
    // direction.
    s.minX = std::min(s.startX, s.endX);
    s.maxX = std::max(s.startX, s.endX);
    s.minY = std::min(s.startY, s.endY);
    s.maxY = std::max(s.startY, s.endY);
    s.repetitions = std::max(record.repetitions, 1);
    s.mirror = record.mirror != 0;
    // Gray entries are one byte wide, so the HSL pass of buildBlend would run over its neighbours;
    // the flag is dropped for them.
    const bool hsl = record.hslFlag != 0 && type != image::PixelType::Gray;
    // Needs the points, centre, bounds and repetitions set above.
    if (!setupGradientShape(s))
        return 0;

    s.writer = gradientWriter(type);
    // Palette documents blend in three-byte RGB entries too; the inverse table is what leads back
    // to palette indices.
    s.entryBytes = type == image::PixelType::Gray ? 1 : (type == image::PixelType::Cmyk ? 4 : 3);
    if (type == image::PixelType::Palette) {
        const image::Palette* palette = base->palette;
        if (palette != nullptr)
            s.inverseTable.reset(image::buildInverseTable(palette->entries.data(), palette->count, nullptr, nullptr));
        if (!s.inverseTable)
            return 0;
    }
    // Up to here every failure returns with the record untouched and no pixel painted.
    if (!buildBlend(s, record, type, hsl) || !allocateRows(s, widestSpan(document)))
        return 0;
    buildIndexTable(s);
    if (type == image::PixelType::Rgb)
        buildColourTable(s);

    // Only the low byte of the opacity counts, so 256 acts as 0.
    brush::RegionPaint paint =
        brush::regionPaintWithCallback(gradientRow, record.opacity & 0xFF, mergeModeOf(record.mergeMode));
    // The callback reads the state through this pointer, so s has to outlive paintRegion.
    paint.user = &s;
    paint.callbackFillsRow = true;
    const int status = brush::paintRegion(document, paint, record.id);
    // Status and rectangle are stored before the result is decided, so a run that ends early still
    // reports them.
    args->work2 = status;
    reportPainted(args, paint.changedRect, 1);
    return status == brush::kPaintOk ? 1 : 0;
}

} // namespace fill
