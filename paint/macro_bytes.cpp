/*
 * Serialises painter commands by appending bytes to the caller's vector, so successive calls build
 * up one stream. Each command starts with its command byte, followed by fields whose order and
 * width are fixed by the sequence of put calls. Numeric settings are mostly clamped to their
 * field's range rather than rejected, so an out-of-range setting changes the command without any
 * error being reported.
 */
#include "paint/macro_bytes.h"

#include <algorithm>

namespace paint {
namespace {

void putByte(std::vector<std::uint8_t>& out, int v) { out.push_back(static_cast<std::uint8_t>(v)); }

// Words are little-endian; values outside 0..65535 keep their low 16 bits, which is
// how signed point coordinates are stored.
void putWord(std::vector<std::uint8_t>& out, int v)
{
    // For example, -2 is written as FE FF.
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void putColor(std::vector<std::uint8_t>& out, Color8 c)
{
    putByte(out, 3); // RGB
    putByte(out, c.r);
    putByte(out, c.g);
    putByte(out, c.b);
}

int clampWord(int v) { return std::clamp(v, 0, 65535); }

} // namespace

void appendTitle(std::vector<std::uint8_t>& out, std::string_view title)
{
    // The length has to fit the single byte written before the text, so a longer title is cut at
    // 255 bytes.
    const std::size_t n = std::min<std::size_t>(title.size(), 255);
    putByte(out, 0xFF);
    putByte(out, 0xFF);
    putByte(out, static_cast<int>(n));
    out.insert(out.end(), title.begin(), title.begin() + static_cast<std::ptrdiff_t>(n));
}

void appendBrush(std::vector<std::uint8_t>& out, const BrushCommand& c)
{
    putByte(out, c.command);
    putByte(out, c.styleIndex);
    putByte(out, c.shape);
    putByte(out, 0); // no custom shape name
    putWord(out, static_cast<int>(std::min<std::size_t>(c.points.size(), 65535)));
    putByte(out, 0); // no pressure
    putWord(out, clampWord(c.size));
    putByte(out, std::clamp(c.feather, 0, 100));
    putWord(out, clampWord(c.resolution));
    putByte(out, std::clamp(c.transparency, 0, 100));
    putByte(out, std::clamp(c.mergeMode, 0, 19));
    // A smear record is four bytes shorter for lack of a colour: 14 bytes before its points
    // instead of 18.
    if (c.command != kSmearBrushByte)
        putColor(out, c.color);
    // This limit must match the count written above, or the bytes after the points would be read
    // out of step.
    const std::size_t n = std::min<std::size_t>(c.points.size(), 65535);
    for (std::size_t i = 0; i < n; ++i) {
        // Points skip clampWord so that strokes can begin or run outside the document at negative
        // coordinates.
        putWord(out, c.points[i].x);
        putWord(out, c.points[i].y);
    }
}

void appendGradient(std::vector<std::uint8_t>& out, const GradientCommand& c)
{
    putByte(out, kGradientByte);
    putByte(out, std::clamp(c.transparency, 0, 100));
    putByte(out, std::clamp(c.mergeMode, 0, 19));
    putWord(out, clampWord(c.resolution));
    // Unlike brush points, these are clamped, so a negative coordinate is written as 0.
    putWord(out, clampWord(c.startX));
    putWord(out, clampWord(c.startY));
    putWord(out, clampWord(c.endX));
    putWord(out, clampWord(c.endY));
    putColor(out, c.startColor);
    putColor(out, c.endColor);
    putByte(out, std::clamp(c.type, 0, 5));
    putWord(out, clampWord(c.repetitions));
    putByte(out, 0); // no mirror
    putWord(out, clampWord(c.midpoint));
    putWord(out, 0); // blend the channels
}

void appendTintFill(std::vector<std::uint8_t>& out, Color8 color, int transparency, int mergeMode)
{
    putByte(out, kTintFillByte);
    putByte(out, std::clamp(transparency, 0, 100));
    putByte(out, std::clamp(mergeMode, 0, 19));
    putColor(out, color);
}

void appendSmartMask(std::vector<std::uint8_t>& out, const SmartMaskCommand& c)
{
    putByte(out, kSmartMaskByte);
    putWord(out, clampWord(c.resolution));
    putWord(out, clampWord(c.seedX));
    putWord(out, clampWord(c.seedY));
    putColor(out, c.color);
    putWord(out, clampWord(c.mode));
    // These percentages take two bytes each, although brush and gradient percentages take one.
    putWord(out, std::clamp(c.tolerance, 0, 100));
    putWord(out, std::clamp(c.softness, 0, 100));
    putWord(out, clampWord(c.colorModel));
}

void appendRemoveMask(std::vector<std::uint8_t>& out) { putByte(out, kRemoveMaskByte); }

} // namespace paint
