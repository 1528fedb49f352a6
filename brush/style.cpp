/*
 * Builds brush styles and changes their fields. A load looks the display name up in a
 * zero-separated list of names and records, then reads the record by token position, turning words
 * and percents into the engine's codes and 0..255 values. Some fields the record spells out get a
 * lock bit, and the matching setters then leave those fields alone. Size, feather and shape
 * changes also throw away the built tip mask, because it depends on them. The constructors for
 * plain styles skip the record and set no locks, and the getters give fixed answers for a null
 * style.
 */
#include "brush/style.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "brush/style_record.h"
#include "image/memory.h"

namespace brush {

namespace {

// Keyword string numbers the parse compares tokens with.
constexpr int kKwDefault = 31401;
constexpr int kKwActiveColor = 31403;
constexpr int kKwAlternateColor = 31404;
constexpr int kKwCurrentUndo = 31407;
constexpr int kKwCurrentDest = 31409;
constexpr int kKwFlipNone = 31411;
// The parse adds a SourceFunction value to this number, so the keyword strings and the enum must
// stay in the same order.
constexpr int kKwSolidColor = 31420; // the seven source functions follow in order
constexpr int kKwUnconnected = 31428;
constexpr int kKwScattered = 31430;
constexpr int kKwAirbrush = 31442;
constexpr int kKwMergeBase = 31454; // 31455 ADDITIVE .. 31473 TEXTURIZE give modes 1..19
constexpr int kKwOn = 31482;
constexpr int kKwReadOnly = 31484;
constexpr int kKwNoDelete = 31485;
constexpr int kKwTileHorizontal = 31416;
constexpr int kKwTileVertical = 31417;
constexpr int kKwTileBoth = 31418;

// Longer tokens are cut to this many bytes before they are compared or read as numbers.
constexpr int kMaxToken = 79;

// Record positions.
enum Pos : int {
    kPosEdgeType = 2, kPosFade = 3, kPosFeather = 4, kPosFlipMode = 5, kPosMaxFlowRate = 7, kPosReserved8 = 8,
    kPosMergeMode = 9, kPosOpacityScale = 11, kPosOverlap = 12, kPosPressure = 13, kPosProtection = 14,
    kPosSensitivity = 15, kPosShape = 16, kPosSize = 17, kPosSmoothness = 18, kPosSourceColor = 19,
    kPosSourceData = 20, kPosSourceFunction = 21, kPosSpacing = 22, kPosStrokeMethod = 23, kPosStyle = 24,
    kPosStylePressure = 25, kPosSurfaceFlip = 27, kPosTilt = 28, kPosTimer = 29, kPosTransparency = 30,
    kPosWeight = 31,
};

// The keyword an empty token stands for.
int defaultKeywordOf(int pos)
{
    // An empty source data token stands for the current destination, not for DEFAULT. The choice
    // by source function in loadBrushStyle therefore needs the DEFAULT word itself in the record.
    switch (pos) {
    case kPosFlipMode:
    case kPosSurfaceFlip: return kKwFlipNone;
    case kPosSourceColor: return kKwActiveColor;
    case kPosSourceData: return kKwCurrentDest;
    case kPosSourceFunction: return kKwSolidColor;
    default: return kKwDefault;
    }
}

// One flip keyword per row: mode and the two flags.
struct FlipRow {
    int keyword;
    int mode;
    int horizontal;
    int vertical;
};
constexpr std::array<FlipRow, 8> kFlipRows{{
    {31411, kFlipNone, 0, 0},   {31412, kFlipMirror, 1, 0}, {31413, kFlipMirror, 0, 1},
    {31414, kFlipMirror, 1, 1}, {31415, kFlipTile, 0, 0},   {31416, kFlipTile, 1, 0},
    {31417, kFlipTile, 0, 1},   {31418, kFlipTile, 1, 1},
}};

// A view of the record's bytes that owns nothing, so the resource must stay in place while it is
// used.
struct Record {
    std::string_view bytes;

    // Never gives an empty view: an empty token becomes the keyword its position stands for, or
    // the literal DEFAULT when that keyword has no string. The parse tests isDefault before
    // reading a number because the word DEFAULT would read as 0, not as the field's own default.
    std::string_view token(int pos) const
    {
        std::string_view t = recordToken(bytes, pos);
        if (t.size() > kMaxToken)
            t = t.substr(0, kMaxToken);
        if (t.empty()) {
            std::string_view kw = keywordString(defaultKeywordOf(pos));
            return kw.empty() ? std::string_view{"DEFAULT"} : kw;
        }
        return t;
    }
    bool is(int pos, int keyword) const { return equalsIgnoringCase(token(pos), keywordString(keyword)); }
    bool isDefault(int pos) const { return is(pos, kKwDefault); }
};

// The non-throwing form lets callers report lack of memory as nullptr.
BrushStyle* allocateStyle() { return new (std::nothrow) BrushStyle{}; }

// The three fields change together: the capacity describes the block just freed, and a built size
// of 0 marks the tip as not built.
void dropTip(BrushStyle& style)
{
    style.tipMask.reset();
    style.tipCapacity = 0;
    style.tipBuiltSize = 0;
}

} // namespace

// Bytes 1 to 31 are skipped, a '-' anywhere makes the value negative, digits
// accumulate, any other byte ends the number; the magnitude is held to 32767.
int readStyleNumber(std::string_view token)
{
    // Holding the value after every digit keeps the sum small: it never passes 32767 x 10 + 9
    // before the next cut, whatever the token's length. "12,5" gives 12, "1-2" gives -12 and a
    // token without leading digits gives 0.
    long long value = 0;
    bool negative = false;
    for (char ch : token) {
        auto c = static_cast<unsigned char>(ch);
        // A zero byte is not skipped; it falls through to the digit test and ends the number.
        if (c >= 1 && c <= 31)
            continue;
        if (c == '-') {
            negative = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        value = std::min<long long>(value * 10 + (c - '0'), 32767);
    }
    return static_cast<int>(negative ? -value : value);
}

// Adding 50 rounds to nearest: 50 percent gives 12800 / 100 = 128 and 20 percent gives 5150 / 100
// = 51. Percents below 0 or above 100 end at 0 or 255.
int percentToScaled(int percent) { return std::clamp((percent * 255 + 50) / 100, 0, 255); }

// The division truncates toward zero, so the -50 rounds the negative part to nearest: 30 gives 255
// - 77 = 178, 0 gives 255 and 100 gives 0.
int transparencyToOpacity(int percent) { return std::clamp(255 + (-255 * percent - 50) / 100, 0, 255); }

// Goes through the image allocator's own release call, so a BlockPtr must not hold memory from
// plain new.
void BlockDeleter::operator()(std::uint8_t* block) const { image::freeBlock(block); }

// Pairs with the new in allocateStyle. The tip mask goes with the style, while the source image is
// borrowed and stays.
void releaseBrushStyle(BrushStyle* style) { delete style; }

// The list is a run of pairs, display name, zero, record name, zero, closed by an empty display
// name. The first matching name wins when a name occurs twice.
std::string_view findStyleRecord(std::string_view displayName, int listId)
{
    if (displayName.empty())
        return {};
    std::string_view list = styleListResource(listId);
    std::size_t pos = 0;
    while (pos < list.size()) {
        std::size_t end = list.find('\0', pos);
        if (end == std::string_view::npos || end == pos)
            return {}; // an empty display name ends the list
        std::string_view name = list.substr(pos, end - pos);
        pos = end + 1;
        end = list.find('\0', pos);
        // The last record name may lack its closing zero; it then runs to the end of the list and
        // the loop stops after it.
        std::string_view record = list.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (end == std::string_view::npos)
            pos = list.size();
        else
            pos = end + 1;
        if (equalsIgnoringCase(name, displayName))
            return record;
    }
    return {};
}

// The owning pointer frees the half-filled style on every early return. The source function has to
// be parsed before the source data, whose default depends on it.
BrushStylePtr loadBrushStyle(std::string_view displayName, int listId)
{
    std::string_view recordName = findStyleRecord(displayName, listId);
    if (recordName.empty())
        return nullptr;
    BrushStylePtr style(allocateStyle());
    if (!style)
        return nullptr;
    Record rec{styleRecordResource(recordName)};
    if (rec.bytes.empty())
        return nullptr;
    BrushStyle& s = *style;
    s.locks = 0;

    // An empty token means the active colour. The word DEFAULT matches neither keyword, so it goes
    // to the number branch and reads as 0, 0, 0.
    if (rec.is(kPosSourceColor, kKwActiveColor)) {
        s.colorSource = kColorActive;
    } else if (rec.is(kPosSourceColor, kKwAlternateColor)) {
        s.colorSource = kColorAlternate;
    } else {
        // Three comma-separated numbers; a missing part reads as 0.
        s.colorSource = kColorExplicit;
        std::string_view t = rec.token(kPosSourceColor);
        int parts[3] = {0, 0, 0};
        for (int& part : parts) {
            // The number ends at the comma by itself, so the token need not be cut first. The mask
            // keeps the low 8 bits rather than clamping: 300 becomes 44.
            part = readStyleNumber(t) & 0xFF;
            std::size_t comma = t.find(',');
            t = comma == std::string_view::npos ? std::string_view{} : t.substr(comma + 1);
        }
        s.color = image::ColorSpec{};
        s.color.r = static_cast<std::uint8_t>(parts[0]);
        s.color.g = static_cast<std::uint8_t>(parts[1]);
        s.color.b = static_cast<std::uint8_t>(parts[2]);
        image::completeColor(s.color, image::kSpaceRgb);
    }

    // A keyword that matches none of the seven leaves the solid colour.
    s.sourceFunction = 0;
    for (int f = 0; f < kSourceFunctionCount; ++f)
        if (rec.is(kPosSourceFunction, kKwSolidColor + f))
            s.sourceFunction = f;

    // The smear, under-dab and no-source kinds can be reached only here, through DEFAULT; the
    // named keywords give just the destination or its undo plane.
    if (rec.isDefault(kPosSourceData)) {
        switch (static_cast<SourceFunction>(s.sourceFunction)) {
        case SourceFunction::CopyImage: s.sourceKind = kSourceCurrentDest; break;
        case SourceFunction::SmearImage: s.sourceKind = kSourceSmear; break;
        case SourceFunction::SolidColor: s.sourceKind = kSourceNone; break;
        default: s.sourceKind = kSourceUnderDab; break;
        }
    } else if (rec.is(kPosSourceData, kKwCurrentDest)) {
        s.sourceKind = kSourceCurrentDest;
    } else if (rec.is(kPosSourceData, kKwCurrentUndo)) {
        s.sourceKind = kSourceCurrentUndo;
    } else {
        return nullptr; // a texture or any other source we do not have
    }

    // An unknown flip keyword keeps these values, so the style does not flip.
    s.flipMode = kFlipNone;
    s.flipHorizontal = s.flipVertical = 0;
    for (const FlipRow& row : kFlipRows)
        if (rec.is(kPosFlipMode, row.keyword)) {
            s.flipMode = row.mode;
            s.flipHorizontal = row.horizontal;
            s.flipVertical = row.vertical;
        }

    s.unconnected = rec.is(kPosStrokeMethod, kKwUnconnected) ? 1 : 0;
    s.scattered = rec.is(kPosStyle, kKwScattered) ? kStyleScattered : kStyleSolid;
    s.size = 50; // position 17 is never read: styles start at 50
    // The parse sets neither the shape nor the size lock, so setShape and setSize still work on a
    // freshly loaded style.
    s.tipShape = kTipCircle;

    // Without a value in the record the pressure is 50 percent, stored as 128, and stays open to
    // setPressure.
    int pressure = 50;
    if (!rec.isDefault(kPosPressure)) {
        s.locks |= kLockPressure;
        pressure = readStyleNumber(rec.token(kPosPressure));
    }
    s.pressure = percentToScaled(pressure);

    s.weight = rec.isDefault(kPosWeight) ? 0 : std::clamp(readStyleNumber(rec.token(kPosWeight)), 0, 255);
    s.airbrushEdge = rec.is(kPosEdgeType, kKwAirbrush) ? 1 : 0;

    int feather = 100;
    if (!rec.isDefault(kPosFeather)) {
        s.locks |= kLockFeather;
        feather = readStyleNumber(rec.token(kPosFeather));
    }
    // The default of 100 is also held to 99 here.
    s.feather = std::clamp(feather, 0, 99);

    // The range matters to fadeDecrement, which divides by 500 - 5 |f|: 99 leaves 5, while 100
    // would leave 0.
    s.fade = rec.isDefault(kPosFade) ? 0 : std::clamp(readStyleNumber(rec.token(kPosFade)), -99, 99);

    // The record gives transparency, the style keeps opacity, so the value is inverted on the way
    // in.
    int opacity = 255;
    if (!rec.isDefault(kPosTransparency)) {
        s.locks |= kLockOpacity;
        opacity = transparencyToOpacity(readStyleNumber(rec.token(kPosTransparency)));
    }
    s.opacity = std::clamp(opacity, 0, 255);

    s.opacityScale = rec.isDefault(kPosOpacityScale) ? 100 : std::clamp(readStyleNumber(rec.token(kPosOpacityScale)), 0, 100);

    s.tilt = percentToScaled(rec.isDefault(kPosTilt) ? 0 : readStyleNumber(rec.token(kPosTilt)));
    // The cast loses nothing, as readStyleNumber holds the magnitude to 32767.
    s.timer = static_cast<std::int16_t>(rec.isDefault(kPosTimer) ? 0 : readStyleNumber(rec.token(kPosTimer)));
    s.reserved8 = rec.isDefault(kPosReserved8) ? 0 : readStyleNumber(rec.token(kPosReserved8));
    s.sensitivity = std::max(1, rec.isDefault(kPosSensitivity) ? 1 : readStyleNumber(rec.token(kPosSensitivity)));
    s.maxFlowRate = percentToScaled(rec.isDefault(kPosMaxFlowRate) ? 20 : readStyleNumber(rec.token(kPosMaxFlowRate)));

    s.scatterDensity =
        percentToScaled(rec.isDefault(kPosStylePressure) ? 50 : readStyleNumber(rec.token(kPosStylePressure)));

    s.surfaceFlipHorizontal = rec.is(kPosSurfaceFlip, kKwTileHorizontal) || rec.is(kPosSurfaceFlip, kKwTileBoth);
    s.surfaceFlipVertical = rec.is(kPosSurfaceFlip, kKwTileVertical) || rec.is(kPosSurfaceFlip, kKwTileBoth);

    // The lock is set first and taken back when no mode from 1 to 19 matched, so a record without
    // a known merge mode leaves the choice to setMergeMode.
    s.locks |= kLockMergeMode;
    s.mergeMode = 0;
    for (int m = 1; m < 20; ++m)
        if (rec.is(kPosMergeMode, kKwMergeBase + m))
            s.mergeMode = m;
    if (s.mergeMode == 0)
        s.locks &= ~kLockMergeMode;

    // Spacing and smoothness are stored without a clamp. The default spacing is 1 here, against 15
    // in a blank style.
    s.spacing = rec.isDefault(kPosSpacing) ? 1 : readStyleNumber(rec.token(kPosSpacing));
    s.smoothness = rec.isDefault(kPosSmoothness) ? 100 : readStyleNumber(rec.token(kPosSmoothness));
    s.overlap = rec.is(kPosOverlap, kKwOn) ? 1 : 0;
    s.protection = rec.is(kPosProtection, kKwReadOnly) ? 1 : (rec.is(kPosProtection, kKwNoDelete) ? 2 : 0);
    return style;
}

// The defaults are the raw field values, not scaled percents: pressure starts at 50 of 255, where
// a loaded style's default is 128.
BrushStylePtr newBrushStyle()
{
    BrushStylePtr style(allocateStyle());
    if (style)
        image::completeColor(style->color, image::kSpaceGray); // gray level 0: black
    return style;
}

BrushStylePtr newColorBrushStyle(const image::ColorSpec& color, int feather)
{
    BrushStylePtr style = newBrushStyle();
    if (!style)
        return nullptr;
    style->color = color;
    // Completing works on the style's copy and starts from the space the caller's colour names.
    image::completeColor(style->color, color.space);
    style->colorSource = kColorExplicit;
    style->sourceFunction = static_cast<int>(SourceFunction::SolidColor);
    style->feather = feather;
    return style;
}

// The gray level is clamped, so 300 paints as 255, but the size is taken as given. Feather 0 is
// what makes the edge hard.
BrushStylePtr newGrayBrushStyle(int size, int grayLevel)
{
    image::ColorSpec gray{};
    gray.space = image::kSpaceGray;
    gray.gray = static_cast<std::uint8_t>(std::clamp(grayLevel, 0, 255));
    BrushStylePtr style = newColorBrushStyle(gray, 0);
    if (!style)
        return nullptr;
    style->size = size;
    style->tipShape = kTipCircle;
    style->opacity = 255;
    style->unconnected = 1;
    return style;
}

void setSize(BrushStyle* style, int size)
{
    if (!style || (style->locks & kLockSize))
        return;
    style->size = size;
    // The mask holds size x size bytes for the old size. It is dropped even when the new size is
    // the same.
    dropTip(*style);
}

void setFeather(BrushStyle* style, int feather)
{
    if (!style || (style->locks & kLockFeather))
        return;
    style->feather = feather;
    // A custom tip keeps its mask when the feather changes.
    if (style->tipShape != kTipCustom)
        dropTip(*style);
}

int setShape(BrushStyle* style, int code, std::string_view customName)
{
    if (!style || (style->locks & kLockShape))
        return 0;
    if (code == kTipCustom) {
        // Custom tips would be loaded by name from a tip source that does not exist
        // here, so the load always fails and the previous shape and tip stay.
        (void)customName;
        return 0;
    }
    // Codes other than the custom one are stored without a check, so the caller must pass a valid
    // tip code.
    style->tipShape = code;
    dropTip(*style);
    return 1;
}

int setOpacity(BrushStyle* style, int opacity)
{
    if (!style)
        return 255;
    // The previous value comes back even when the lock blocks the change, so a caller can restore
    // it with a second call. The new opacity is not clamped.
    int previous = style->opacity;
    if (!(style->locks & kLockOpacity))
        style->opacity = opacity;
    return previous;
}

void setPressure(BrushStyle* style, int pressure)
{
    if (style && !(style->locks & kLockPressure))
        style->pressure = pressure;
}

int setMergeMode(BrushStyle* style, int mergeMode)
{
    if (!style)
        return 0;
    int previous = style->mergeMode;
    if (!(style->locks & kLockMergeMode))
        style->mergeMode = mergeMode;
    return previous;
}

// No lock bit covers the colour. The source becomes explicit, so a style that followed the active
// or alternate colour stops doing so.
void setColor(BrushStyle* style, const image::ColorSpec& color)
{
    if (!style)
        return;
    style->color = color;
    image::completeColor(style->color, color.space);
    style->colorSource = kColorExplicit;
}

void setSourceImage(BrushStyle* style, image::PixelBuffer* source, int x, int y)
{
    if (!style || (style->locks & kLockSourceImage))
        return;
    // The style keeps the bare pointer, so the image must outlive its use here. The source kind is
    // left as it was.
    style->sourceImage = source;
    style->sourceOffsetX = x;
    style->sourceOffsetY = y;
}

// This field has no lock bit, so the change always takes effect on a non-null style.
int setUnconnected(BrushStyle* style, int unconnected)
{
    if (!style)
        return 0;
    int previous = style->unconnected;
    style->unconnected = unconnected;
    return previous;
}

int styleSourceKind(const BrushStyle* style) { return style ? style->sourceKind : 0; }
image::PixelBuffer* styleSourceImage(const BrushStyle* style) { return style ? style->sourceImage : nullptr; }
int styleSize(const BrushStyle* style) { return style ? style->size : 0; }
int styleScatterDensity(const BrushStyle* style) { return style ? style->scatterDensity : 255; }
int styleScattered(const BrushStyle* style) { return style ? style->scattered : kStyleSolid; }
int styleOpacity(const BrushStyle* style) { return style ? style->opacity : 255; }
int styleOpacityScale(const BrushStyle* style) { return style ? style->opacityScale : 0; }

// The lock is reported as well so that a caller can tell whether setMergeMode would have an
// effect; a null style reports unlocked.
int styleMergeMode(const BrushStyle* style, bool* locked)
{
    if (locked)
        *locked = style && (style->locks & kLockMergeMode);
    return style ? style->mergeMode : 0;
}

} // namespace brush
