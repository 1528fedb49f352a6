#pragma once
// Brush styles: the look of a brush, parsed from the style records that ship in the
// program, with the per-field locks that keep a record's values against a command's
// own arguments, and the per-document cache of the last style painted with.

#include <cstdint>
#include <memory>
#include <string_view>

#include "image/color.h"
#include "image/pixel_buffer.h"

namespace image {
struct Document;
}

namespace brush {

// Style list numbers, one per command kind.
constexpr int kPaintStyleList = 2020;
constexpr int kSprayStyleList = 2021;
constexpr int kCloneStyleList = 2022;
constexpr int kTextureStyleList = 2023;
constexpr int kSmearStyleList = 2024;
constexpr int kEraserStyleList = 2025;
constexpr int kSharpStyleList = 2030;
constexpr int kSmoothStyleList = 2031;
constexpr int kLightenStyleList = 2032;
constexpr int kDarkenStyleList = 2033;
constexpr int kPencilStyleList = 2050;
constexpr int kDrawShapeStyleList = 2051;
constexpr int kDrawFreeStyleList = 2052;
constexpr int kStrokeStyleList = 2055; // no list ships: every lookup fails

// Tip shape codes; a command's shape byte is added to kTipCircle.
constexpr int kTipCircle = 11506;
constexpr int kTipSquare = 11507;
constexpr int kTipHorizontal = 11508;
constexpr int kTipVertical = 11509;
constexpr int kTipSlash = 11510;
constexpr int kTipBackslash = 11511;
constexpr int kTipCustom = 11512; // never accepted

// Values of `scattered`.
constexpr int kStyleSolid = 11561;
constexpr int kStyleScattered = 11562;

// Values of `colorSource`.
constexpr int kColorActive = 0;
constexpr int kColorAlternate = 1;
constexpr int kColorExplicit = 2;

// Values of `sourceKind`.
constexpr int kSourceCurrentDest = 0; // the painted image (pre-stroke pixels)
constexpr int kSourceCurrentUndo = 1; // the image's undo plane
constexpr int kSourceNone = 3;        // solid colour
constexpr int kSourceSmear = 4;       // the smear buffer
constexpr int kSourceUnderDab = 5;    // the pixels under the dab (filters)

// Values of `sourceFunction`.
enum class SourceFunction : int {
    SolidColor = 0,
    CopyImage = 1,
    SharpenImage = 2,
    SmoothImage = 3,
    LightenImage = 4,
    DarkenImage = 5,
    SmearImage = 6,
};
constexpr int kSourceFunctionCount = 7;

// Values of `flipMode`.
constexpr int kFlipNone = 0;
constexpr int kFlipMirror = 1;
constexpr int kFlipTile = 2;

// Bits of `locks`: a locked field keeps the record's value against the setters.
constexpr int kLockShape = 0x01;
constexpr int kLockSize = 0x02;
constexpr int kLockOpacity = 0x04;
constexpr int kLockSourceImage = 0x08;
constexpr int kLockPressure = 0x20;
constexpr int kLockMergeMode = 0x40;
constexpr int kLockFeather = 0x80;

struct BlockDeleter {
    void operator()(std::uint8_t* block) const;
};
using BlockPtr = std::unique_ptr<std::uint8_t, BlockDeleter>;

struct BrushStyle {
    int colorSource = kColorExplicit;
    image::ColorSpec color{};
    int sourceKind = kSourceNone;
    image::PixelBuffer* sourceImage = nullptr; // borrowed, never owned
    int flipMode = kFlipNone;
    int flipHorizontal = 0;
    int flipVertical = 0;
    int sourceFunction = 0; // SourceFunction as an int, 0..6
    int unconnected = 0;
    int tipShape = kTipCircle;
    char customShapeName[32] = {};
    int scattered = kStyleSolid;
    int size = 50;
    BlockPtr tipMask;       // size x size coverage, built for tipBuiltSize
    int tipCapacity = 0;    // bytes the tip mask can hold
    int tipBuiltSize = 0;   // size the tip was last built for; 0: not built
    int pressure = 50;      // 0..255
    int feather = 100;      // percent of the radius
    int fade = 0;           // -99..99
    int opacity = 255;
    int opacityScale = 100; // percent applied to opacity
    int mergeMode = 0;      // 0..19
    std::int16_t timer = 0;
    int scatterDensity = 50; // 0..255
    int locks = 0;
    int weight = 0;         // 0..255
    int sourceOffsetX = 0;
    int sourceOffsetY = 0;
    int spacing = 15;       // percent of size
    int smoothness = 0;
    int overlap = 1;
    // Read from the record for completeness; nothing paints with them, except that a
    // non-zero reserved8 makes the stroke put the starting size back at its end.
    int airbrushEdge = 0;
    int maxFlowRate = 0;
    int reserved8 = 0;
    int sensitivity = 1;
    int tilt = 0;
    int surfaceFlipHorizontal = 0;
    int surfaceFlipVertical = 0;
    int protection = 0;
};

// A numeric token of a record: bytes 1 to 31 are skipped, a '-' anywhere makes it
// negative, digits accumulate, any other byte ends it; magnitude at most 32767.
int readStyleNumber(std::string_view token);
// A percent as a byte: clamp((p x 255 + 50) / 100, 0, 255).
int percentToScaled(int percent);
// A transparency percent as an opacity: clamp(255 + (-255 t - 50) / 100, 0, 255).
int transparencyToOpacity(int percent);

void releaseBrushStyle(BrushStyle* style);
struct BrushStyleDeleter {
    void operator()(BrushStyle* style) const { releaseBrushStyle(style); }
};
using BrushStylePtr = std::unique_ptr<BrushStyle, BrushStyleDeleter>;

// The record name that list `listId` gives for a display name (case ignored), or an
// empty view when there is none. The view points into the program's resources.
std::string_view findStyleRecord(std::string_view displayName, int listId);

// A style parsed from the record that the list names, or nullptr when the name, the
// list or the record is missing or the record's source data is not one of ours.
BrushStylePtr loadBrushStyle(std::string_view displayName, int listId);

// A style with the blank defaults, read from no record; nullptr when out of memory.
BrushStylePtr newBrushStyle();
// A blank style painting `color` (completed in its own space) with `feather`.
BrushStylePtr newColorBrushStyle(const image::ColorSpec& color, int feather);
// A hard round unconnected style of one gray level (0..255) and `size`.
BrushStylePtr newGrayBrushStyle(int size, int grayLevel);

// Setters; each is a no-op on nullptr and honours its lock.
void setSize(BrushStyle* style, int size);
void setFeather(BrushStyle* style, int feather);
// 0 when locked or for the custom code, whose tip can never be loaded: the previous
// shape then stays in force.
[[nodiscard]] int setShape(BrushStyle* style, int code, std::string_view customName);
int setOpacity(BrushStyle* style, int opacity);       // gives the previous opacity (255 for nullptr)
void setPressure(BrushStyle* style, int pressure);
int setMergeMode(BrushStyle* style, int mergeMode);   // gives the previous merge mode (0 for nullptr)
void setColor(BrushStyle* style, const image::ColorSpec& color);
void setSourceImage(BrushStyle* style, image::PixelBuffer* image, int x, int y);
int setUnconnected(BrushStyle* style, int unconnected); // gives the previous value (0 for nullptr)

// Getters with their values for nullptr.
int styleSourceKind(const BrushStyle* style);          // 0
image::PixelBuffer* styleSourceImage(const BrushStyle* style); // nullptr
int styleSize(const BrushStyle* style);                // 0
int styleScatterDensity(const BrushStyle* style);      // 255
int styleScattered(const BrushStyle* style);           // kStyleSolid
int styleOpacity(const BrushStyle* style);             // 255
int styleOpacityScale(const BrushStyle* style);        // 0
int styleMergeMode(const BrushStyle* style, bool* locked = nullptr); // 0, unlocked

// The document's cache: the style of its last successful brush stroke with its
// display name and list.
struct StyleCache {
    BrushStylePtr style;
    char displayName[32] = {};
    int listId = 0;
};

// The document's cache, made on first use; nullptr for nullptr or out of memory.
// The document releases it through releaseStyleCache.
StyleCache* documentStyleCache(image::Document* document);
void releaseStyleCache(void* cache);

// The cached style when it matches the name (case ignored) and the list, else
// nullptr. A cached style that does not match is released first.
BrushStyle* takeCachedStyle(image::Document* document, std::string_view displayName, int listId);
// The cached style when it matches, leaving the cache as it is (for the figure and
// pencil commands, which read the cache but never store into it).
BrushStyle* peekCachedStyle(image::Document* document, std::string_view displayName, int listId);
// Makes `style` the cached one (the cache takes ownership; a different cached style
// is released).
void storeCachedStyle(image::Document* document, BrushStylePtr style, std::string_view displayName, int listId);

} // namespace brush
