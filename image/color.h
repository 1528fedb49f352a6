#pragma once
// Colour values given in one of four colour spaces and kept in all four forms, the
// 252-hue HSL model, and colours turned into pixels.

#include <cstdint>

#include "image/pixel_buffer.h"

namespace image {

enum ColorSpace : int { kSpaceGray = 1, kSpaceHsl = 2, kSpaceRgb = 3, kSpaceCmyk = 4 };

struct ColorSpec {
    int space = 0;          // the form the colour was given in: 1 gray, 2 HSL, 3 RGB, 4 CMYK
    std::uint8_t gray = 0;
    std::uint8_t r = 0, g = 0, b = 0;
    std::uint8_t h = 0, s = 0, l = 0;   // hue 0..251
    std::uint8_t c = 0, m = 0, y = 0, k = 0;
    std::uint8_t index = 0; // palette index, set by paletteIndexFor
    friend constexpr bool operator==(const ColorSpec&, const ColorSpec&) = default;
};

struct Rgb {
    int r, g, b;
    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};
struct Hsl {
    int h, s, l;
    friend constexpr bool operator==(const Hsl&, const Hsl&) = default;
};
struct Cmyk {
    int c, m, y, k;
    friend constexpr bool operator==(const Cmyk&, const Cmyk&) = default;
};

// Hue steps: six sectors of 42 (0 red, 42 yellow, 84 green, 126 cyan, 168 blue, 210 magenta).
constexpr int kHueSteps = 252;

// The weighted gray of row conversions, 0..255: (38 R + 76 G + 14 B) >> 7.
constexpr int grayValue(int r, int g, int b) { return (38 * r + 76 * g + 14 * b) >> 7; }

// (max + min) >> 1 of the channels.
int lightness(int r, int g, int b);
// C = 255 - R, M = 255 - G, Y = 255 - B, K = 0.
Cmyk rgbToCmyk(int r, int g, int b);
// v = 255 - C (M, Y), then v - v x K / 256 when K is not 0.
Rgb cmykToRgb(int c, int m, int y, int k);
int cmykLightness(int c, int m, int y, int k);

// Channels 0..255 to hue 0..251, saturation and lightness 0..255.
Hsl rgbToHsl(int r, int g, int b);
// Hue, saturation, lightness as bytes (0..255) back to channels.
Rgb hslToRgb(int h, int s, int l);

// Sets the space (outside 1..4 becomes gray) and fills every other form from it.
void completeColor(ColorSpec& color, int space);

// For PALETTE sets the index to the nearest entry of `palette`; other types: nothing.
void paletteIndexFor(PixelType type, Palette* palette, ColorSpec& color);
// The packed pixel that paints the colour in `format`: the gray byte for BILEVEL
// (painted in the byte-per-pixel view) and GRAY, the index for PALETTE, R | G << 8 |
// B << 16 for RGB, C | M << 8 | Y << 16 | K << 24 for CMYK.
std::uint32_t colorToPixel(const PixelFormat& format, ColorSpec& color);
// Stores n such pixels at row (one byte per BILEVEL pixel).
void fillRowWithColor(const PixelFormat& format, std::uint8_t* row, int n, ColorSpec& color);

// The engine's active and alternate colours; nothing in this system sets them, so
// both stay all zeros unless a test does.
struct ColorState {
    ColorSpec active{};
    ColorSpec alternate{};
};
ColorState& colorState();
void resetColorState();

// A copy of the active (alternate) colour when use is not 0, else completed black.
ColorSpec activeColor(int use);
ColorSpec alternateColor(int use);
// activeColor (alternateColor) with use = the format's type, so BILEVEL gets black,
// then its palette index for the format.
void activeColorFor(const PixelFormat& format, ColorSpec& out);
void alternateColorFor(const PixelFormat& format, ColorSpec& out);

} // namespace image
