/*
 * Draws text into an RGB picture from a built-in bitmap font. drawLettering finds the glyph for
 * each character and paints its ink cells as square blocks, while letteringWidth computes the
 * width from the same advance, so that a caller can place a text before drawing it. Both work byte
 * by byte, so a multi-byte UTF-8 character takes one cell per byte. The font is a constant table
 * and nothing is kept between calls.
 */
#include "app/sheet_lettering.h"

#include <array>
#include <cctype>

namespace app {
namespace {

// The rows run from top to bottom. Each string needs kGlyphWidth characters, blanks included,
// because drawLettering reads all the columns without checking the length.
struct Glyph {
    char character;
    std::array<const char*, kGlyphHeight> rows;  // 'X' is ink
};

// clang-format off
constexpr Glyph kGlyphs[] = {
    {'A', {" XXX ", "X   X", "X   X", "XXXXX", "X   X", "X   X", "X   X"}},
    {'B', {"XXXX ", "X   X", "X   X", "XXXX ", "X   X", "X   X", "XXXX "}},
    {'C', {" XXX ", "X   X", "X    ", "X    ", "X    ", "X   X", " XXX "}},
    {'D', {"XXXX ", "X   X", "X   X", "X   X", "X   X", "X   X", "XXXX "}},
    {'E', {"XXXXX", "X    ", "X    ", "XXXX ", "X    ", "X    ", "XXXXX"}},
    {'F', {"XXXXX", "X    ", "X    ", "XXXX ", "X    ", "X    ", "X    "}},
    {'G', {" XXX ", "X   X", "X    ", "X XXX", "X   X", "X   X", " XXXX"}},
    {'H', {"X   X", "X   X", "X   X", "XXXXX", "X   X", "X   X", "X   X"}},
    {'I', {" XXX ", "  X  ", "  X  ", "  X  ", "  X  ", "  X  ", " XXX "}},
    {'J', {"  XXX", "   X ", "   X ", "   X ", "   X ", "X  X ", " XX  "}},
    {'K', {"X   X", "X  X ", "X X  ", "XX   ", "X X  ", "X  X ", "X   X"}},
    {'L', {"X    ", "X    ", "X    ", "X    ", "X    ", "X    ", "XXXXX"}},
    {'M', {"X   X", "XX XX", "X X X", "X X X", "X   X", "X   X", "X   X"}},
    {'N', {"X   X", "XX  X", "X X X", "X  XX", "X   X", "X   X", "X   X"}},
    {'O', {" XXX ", "X   X", "X   X", "X   X", "X   X", "X   X", " XXX "}},
    {'P', {"XXXX ", "X   X", "X   X", "XXXX ", "X    ", "X    ", "X    "}},
    {'Q', {" XXX ", "X   X", "X   X", "X   X", "X X X", "X  X ", " XX X"}},
    {'R', {"XXXX ", "X   X", "X   X", "XXXX ", "X X  ", "X  X ", "X   X"}},
    {'S', {" XXXX", "X    ", "X    ", " XXX ", "    X", "    X", "XXXX "}},
    {'T', {"XXXXX", "  X  ", "  X  ", "  X  ", "  X  ", "  X  ", "  X  "}},
    {'U', {"X   X", "X   X", "X   X", "X   X", "X   X", "X   X", " XXX "}},
    {'V', {"X   X", "X   X", "X   X", "X   X", "X   X", " X X ", "  X  "}},
    {'W', {"X   X", "X   X", "X   X", "X X X", "X X X", "X X X", " X X "}},
    {'X', {"X   X", "X   X", " X X ", "  X  ", " X X ", "X   X", "X   X"}},
    {'Y', {"X   X", "X   X", " X X ", "  X  ", "  X  ", "  X  ", "  X  "}},
    {'Z', {"XXXXX", "    X", "   X ", "  X  ", " X   ", "X    ", "XXXXX"}},
    {'0', {" XXX ", "X   X", "X  XX", "X X X", "XX  X", "X   X", " XXX "}},
    {'1', {"  X  ", " XX  ", "  X  ", "  X  ", "  X  ", "  X  ", " XXX "}},
    {'2', {" XXX ", "X   X", "    X", "   X ", "  X  ", " X   ", "XXXXX"}},
    {'3', {"XXXX ", "    X", "    X", " XXX ", "    X", "    X", "XXXX "}},
    {'4', {"   X ", "  XX ", " X X ", "X  X ", "XXXXX", "   X ", "   X "}},
    {'5', {"XXXXX", "X    ", "XXXX ", "    X", "    X", "X   X", " XXX "}},
    {'6', {" XXX ", "X    ", "X    ", "XXXX ", "X   X", "X   X", " XXX "}},
    {'7', {"XXXXX", "    X", "   X ", "  X  ", "  X  ", "  X  ", "  X  "}},
    {'8', {" XXX ", "X   X", "X   X", " XXX ", "X   X", "X   X", " XXX "}},
    {'9', {" XXX ", "X   X", "X   X", " XXXX", "    X", "    X", " XXX "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " XX  ", " XX  "}},
    {',', {"     ", "     ", "     ", "     ", " XX  ", "  X  ", " X   "}},
    {'-', {"     ", "     ", "     ", "XXXXX", "     ", "     ", "     "}},
    {'\'', {"  X  ", "  X  ", " X   ", "     ", "     ", "     ", "     "}},
    {'!', {"  X  ", "  X  ", "  X  ", "  X  ", "  X  ", "     ", "  X  "}},
    {'?', {" XXX ", "X   X", "    X", "   X ", "  X  ", "     ", "  X  "}},
    {'&', {" XX  ", "X  X ", "X X  ", " X   ", "X X X", "X  X ", " XX X"}},
    {'(', {"   X ", "  X  ", " X   ", " X   ", " X   ", "  X  ", "   X "}},
    {')', {" X   ", "  X  ", "   X ", "   X ", "   X ", "  X  ", " X   "}},
    {':', {"     ", " XX  ", " XX  ", "     ", " XX  ", " XX  ", "     "}},
};
// clang-format on

const Glyph* glyphFor(char c)
{
    // The cast matters because toupper is undefined for negative values other than EOF, and a
    // plain char above 127 may be negative.
    char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& g : kGlyphs)
        if (g.character == upper)
            return &g;
    // The space has no row either and ends up here; drawLettering leaves its cell blank.
    return nullptr;
}

} // namespace

int letteringWidth(std::string_view text, int scale)
{
    if (text.empty())
        return 0;
    // The blank column after the last glyph is not counted: "AB" at scale 2 is (2 * 6 - 1) * 2 =
    // 22 pixels wide. Without the early return an empty text would come out as -scale.
    return (static_cast<int>(text.size()) * kGlyphAdvance - 1) * scale;
}

void drawLettering(image::RgbPicture& picture, std::string_view text, int left, int top, int scale,
                   const std::uint8_t rgb[3])
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph* glyph = glyphFor(text[i]);
        if (!glyph)
            continue;
        // The position depends on the index, not on the glyphs drawn so far, so a skipped
        // character still takes up its room. With left 10 and scale 2 the third character starts
        // at 10 + 2 * 6 * 2 = 34.
        const int x0 = left + static_cast<int>(i) * kGlyphAdvance * scale;
        for (int row = 0; row < kGlyphHeight; ++row)
            for (int column = 0; column < kGlyphWidth; ++column) {
                if (glyph->rows[static_cast<std::size_t>(row)][column] != 'X')
                    continue;
                // One ink cell becomes scale x scale pixels: at scale 3, column 1 covers x0 + 3 to
                // x0 + 5. Blank cells are not painted, so the picture shows through.
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        int x = x0 + column * scale + dx;
                        int y = top + row * scale + dy;
                        // Clipping is done per pixel, so a glyph that crosses an edge is drawn in
                        // part. It has to come before the address below, which is valid only
                        // inside the picture.
                        if (x < 0 || y < 0 || x >= picture.width || y >= picture.height)
                            continue;
                        // Rows follow each other without padding, three bytes to a pixel: in a
                        // picture 100 wide, x = 2 and y = 1 lie at (100 + 2) * 3 = 306. The cast
                        // keeps the product from overflowing int in a large picture.
                        std::uint8_t* p = &picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 3];
                        p[0] = rgb[0], p[1] = rgb[1], p[2] = rgb[2];
                    }
            }
    }
}

} // namespace app
