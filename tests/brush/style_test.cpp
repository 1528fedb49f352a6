#include "brush/style.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brush/style_record.h"
#include "image/document.h"

namespace brush {
namespace {

TEST(StyleNumber, ReadsByTheNumberRule)
{
    struct Case { const char* token; int value; };
    const Case cases[] = {
        {"15", 15}, {"-15", -15}, {"1-5", -15}, {" 15", 0}, {"\t15", 15}, {"12,34", 12},
        {"+5", 0}, {"99999", 32767}, {"-99999", -32767}, {"7a8", 7}, {"", 0},
    };
    for (auto [token, value] : cases) {
        SCOPED_TRACE(token);
        EXPECT_EQ(readStyleNumber(token), value);
    }
}

TEST(StyleNumber, PercentAndTransparencyScaling)
{
    struct Case { int percent; int scaled; int opacity; };
    const Case cases[] = {{0, 0, 255}, {1, 3, 252}, {50, 128, 127}, {99, 252, 3}, {100, 255, 0},
                          {150, 255, 0}, {-10, 0, 255}};
    for (auto [p, scaled, opacity] : cases) {
        SCOPED_TRACE(p);
        EXPECT_EQ(percentToScaled(p), scaled);
        EXPECT_EQ(transparencyToOpacity(p), opacity);
    }
}

TEST(StyleLists, FindRecordsIgnoringCase)
{
    EXPECT_EQ(findStyleRecord("Solid", kPaintStyleList), "solid");
    EXPECT_EQ(findStyleRecord("SOLID", kPaintStyleList), "solid");
    EXPECT_EQ(findStyleRecord("solid", kPaintStyleList), "solid");
    EXPECT_EQ(findStyleRecord("Oil Paint", kPaintStyleList), "wetpaint");
    EXPECT_EQ(findStyleRecord("WaterColor", kPaintStyleList), "watercol");
    EXPECT_EQ(findStyleRecord("Wood Parquet 2", kTextureStyleList), "PARQUET2");
    EXPECT_TRUE(findStyleRecord("", kPaintStyleList).empty());
    EXPECT_TRUE(findStyleRecord("Solid", kStrokeStyleList).empty());
    EXPECT_TRUE(findStyleRecord("Solid", 2026).empty());
    EXPECT_TRUE(findStyleRecord("Nothing", kPaintStyleList).empty());
    EXPECT_FALSE(loadBrushStyle("Solid", kStrokeStyleList));
}

// Walks a list resource and gives its display names.
std::vector<std::string> displayNames(int listId)
{
    std::vector<std::string> names;
    std::string_view list = styleListResource(listId);
    std::size_t pos = 0;
    while (pos < list.size()) {
        std::size_t end = list.find('\0', pos);
        if (end == std::string_view::npos || end == pos)
            break;
        names.emplace_back(list.substr(pos, end - pos));
        pos = list.find('\0', end + 1) + 1;
    }
    return names;
}

TEST(StyleLists, EveryShippedRecordLoadsButTheTextures)
{
    struct ListCase { int id; std::size_t count; bool loads; };
    const ListCase lists[] = {
        {kPaintStyleList, 17, true},  {kSprayStyleList, 4, true},   {kCloneStyleList, 10, true},
        {kTextureStyleList, 33, false}, {kSmearStyleList, 5, true}, {kEraserStyleList, 4, true},
        {kSharpStyleList, 1, true},   {kSmoothStyleList, 1, true},  {kLightenStyleList, 4, true},
        {kDarkenStyleList, 4, true},  {kPencilStyleList, 11, true}, {kDrawShapeStyleList, 3, true},
        {kDrawFreeStyleList, 3, true},
    };
    for (const ListCase& list : lists) {
        SCOPED_TRACE(list.id);
        auto names = displayNames(list.id);
        EXPECT_EQ(names.size(), list.count);
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            std::string_view record = findStyleRecord(name, list.id);
            ASSERT_FALSE(record.empty());
            std::string_view bytes = styleRecordResource(record);
            ASSERT_FALSE(bytes.empty());
            EXPECT_TRUE(recordToken(bytes, 0).empty() || recordToken(bytes, 0) == "default");
            EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\0'), 32); // exactly 32 tokens
            EXPECT_EQ(loadBrushStyle(name, list.id) != nullptr, list.loads);
        }
    }
}

struct RecordCase {
    int list;
    const char* name;
    int function;
    int sourceKind;
    int scattered;
    int density;
    int spacing;
    int overlap;
    int mergeMode;
    int locks;
    int pressure;
    int opacity;
    int opacityScale;
    int weight;
    int flipMode;
    int flipVertical;
};

constexpr int kSolid = kStyleSolid;
constexpr int kScat = kStyleScattered;

const RecordCase kRecords[] = {
    {kPaintStyleList, "Solid", 0, kSourceNone, kSolid, 128, 15, 0, 0, kLockPressure, 128, 255, 100, 0, 0, 0},
    {kPaintStyleList, "Solid (Overlap)", 0, kSourceNone, kSolid, 128, 15, 1, 0, kLockPressure, 128, 255, 100, 0, 0, 0},
    {kPaintStyleList, "Brushed Oils", 6, kSourceSmear, kScat, 191, 0, 0, 0, kLockPressure, 255, 255, 100, 10, 0, 0},
    {kPaintStyleList, "Chalk", 0, kSourceNone, kScat, 179, 35, 1, 0, kLockPressure, 128, 255, 100, 0, 0, 0},
    {kPaintStyleList, "Colorizer", 0, kSourceNone, kSolid, 0, 15, 0, 5, kLockPressure | kLockMergeMode, 128, 255, 100, 0, 1, 1},
    {kPaintStyleList, "Crayon", 0, kSourceNone, kScat, 128, 25, 1, 17, kLockPressure | kLockMergeMode, 0, 255, 90, 0, 1, 1},
    {kPaintStyleList, "Smudgy Marker", 6, kSourceSmear, kSolid, 0, 0, 0, 17, kLockPressure | kLockMergeMode, 179, 255, 30, 50, 0, 0},
    {kPaintStyleList, "Sponge", 0, kSourceNone, kSolid, 128, 15, 0, 7, kLockPressure | kLockMergeMode, 128, 255, 100, 0, 0, 0},
    {kPaintStyleList, "WaterColor", 0, kSourceNone, kSolid, 128, 25, 1, 17, kLockPressure | kLockMergeMode, 128, 255, 15, 0, 0, 0},
    {kSprayStyleList, "Wet Scatter", 0, kSourceNone, kScat, 204, 25, 1, 17, kLockPressure | kLockMergeMode, 128, 255, 50, 0, 0, 0},
    {kCloneStyleList, "Mirror Both", 1, kSourceCurrentDest, kSolid, 128, 15, 0, 0, kLockPressure, 128, 255, 100, 0, 1, 1},
    {kSmearStyleList, "Dry Brush Heavy", 6, kSourceSmear, kScat, 191, 3, 0, 0, 0, 128, 255, 100, 0, 0, 0},
    {kEraserStyleList, "Undo", 1, kSourceCurrentUndo, kSolid, 0, 25, 0, 0, kLockPressure, 128, 255, 100, 50, 0, 0},
    {kSharpStyleList, "Default", 2, kSourceUnderDab, kSolid, 128, 15, 0, 0, kLockOpacity, 128, 255, 100, 0, 0, 0},
    {kSmoothStyleList, "default", 3, kSourceUnderDab, kSolid, 128, 15, 0, 0, kLockOpacity, 128, 255, 100, 0, 0, 0},
    {kLightenStyleList, "Midtones", 4, kSourceUnderDab, kSolid, 128, 15, 0, 0, kLockOpacity, 128, 255, 100, 2, 0, 0},
    {kDarkenStyleList, "All Tones", 5, kSourceUnderDab, kSolid, 128, 1, 0, 0, kLockOpacity, 128, 255, 100, 0, 0, 0},
    {kDarkenStyleList, "Shadows", 5, kSourceUnderDab, kSolid, 128, 1, 0, 0, kLockOpacity, 128, 255, 100, 3, 0, 0},
    {kPencilStyleList, "Smudgy Marker", 6, kSourceSmear, kSolid, 128, 15, 1, 17, kLockPressure | kLockMergeMode, 128, 255, 25, 50, 1, 1},
};

TEST(StyleParse, ShippedRecordsGiveTheirFields)
{
    for (const RecordCase& c : kRecords) {
        SCOPED_TRACE(c.name);
        BrushStylePtr s = loadBrushStyle(c.name, c.list);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->sourceFunction, c.function);
        EXPECT_EQ(s->sourceKind, c.sourceKind);
        EXPECT_EQ(s->scattered, c.scattered);
        EXPECT_EQ(s->scatterDensity, c.density);
        EXPECT_EQ(s->spacing, c.spacing);
        EXPECT_EQ(s->overlap, c.overlap);
        EXPECT_EQ(s->mergeMode, c.mergeMode);
        EXPECT_EQ(s->locks, c.locks);
        EXPECT_EQ(s->pressure, c.pressure);
        EXPECT_EQ(s->opacity, c.opacity);
        EXPECT_EQ(s->opacityScale, c.opacityScale);
        EXPECT_EQ(s->weight, c.weight);
        EXPECT_EQ(s->flipMode, c.flipMode);
        EXPECT_EQ(s->flipVertical, c.flipVertical);
        // Positions every shipped record shares.
        EXPECT_EQ(s->feather, 99);
        EXPECT_EQ(s->fade, 0);
        EXPECT_EQ(s->size, 50);
        EXPECT_EQ(s->tipShape, kTipCircle);
        EXPECT_EQ(s->unconnected, 0);
    }
}

TEST(StyleParse, ColourSources)
{
    BrushStylePtr white = loadBrushStyle("White", kEraserStyleList);
    ASSERT_TRUE(white);
    EXPECT_EQ(white->colorSource, kColorExplicit);
    EXPECT_EQ(white->color.space, image::kSpaceRgb);
    EXPECT_EQ(white->color.r, 255);
    EXPECT_EQ(white->color.gray, 255);
    EXPECT_EQ(loadBrushStyle("Background", kEraserStyleList)->colorSource, kColorAlternate);
    EXPECT_EQ(loadBrushStyle("Solid", kPaintStyleList)->colorSource, kColorActive);
}

TEST(StyleSetters, LocksKeepTheRecordsValues)
{
    BrushStylePtr water = loadBrushStyle("WaterColor", kPaintStyleList);
    ASSERT_TRUE(water);
    EXPECT_EQ(setMergeMode(water.get(), 0), 17);
    EXPECT_EQ(water->mergeMode, 17);
    bool locked = false;
    EXPECT_EQ(styleMergeMode(water.get(), &locked), 17);
    EXPECT_TRUE(locked);
    setPressure(water.get(), 7); // position 13 "50" locks it
    EXPECT_EQ(water->pressure, 128);

    BrushStylePtr smear = loadBrushStyle("Solid", kSmearStyleList);
    setPressure(smear.get(), 7); // "DEFAULT" leaves it open
    EXPECT_EQ(smear->pressure, 7);

    BrushStylePtr sharpen = loadBrushStyle("Default", kSharpStyleList);
    EXPECT_EQ(setOpacity(sharpen.get(), 10), 255);
    EXPECT_EQ(sharpen->opacity, 255);

    BrushStylePtr solid = loadBrushStyle("Solid", kPaintStyleList);
    EXPECT_EQ(setOpacity(solid.get(), 10), 255);
    EXPECT_EQ(solid->opacity, 10);
    EXPECT_EQ(setMergeMode(solid.get(), 3), 0);
    EXPECT_EQ(solid->mergeMode, 3);
    setFeather(solid.get(), 40);
    EXPECT_EQ(solid->feather, 40);
    solid->locks |= kLockSize | kLockFeather;
    setSize(solid.get(), 3);
    setFeather(solid.get(), 0);
    EXPECT_EQ(solid->size, 50);
    EXPECT_EQ(solid->feather, 40);
}

TEST(StyleSetters, CustomShapeKeepsThePreviousShape)
{
    BrushStylePtr s = newBrushStyle();
    ASSERT_TRUE(s);
    EXPECT_EQ(setShape(s.get(), kTipSquare, ""), 1);
    EXPECT_EQ(setShape(s.get(), kTipCustom, "star"), 0);
    EXPECT_EQ(s->tipShape, kTipSquare);
    s->locks |= kLockShape;
    EXPECT_EQ(setShape(s.get(), kTipSlash, ""), 0);
    EXPECT_EQ(s->tipShape, kTipSquare);
}

TEST(StyleSetters, MissingStyleGivesTheDefaults)
{
    EXPECT_EQ(setOpacity(nullptr, 3), 255);
    EXPECT_EQ(setMergeMode(nullptr, 3), 0);
    EXPECT_EQ(styleSourceKind(nullptr), 0);
    EXPECT_EQ(styleSize(nullptr), 0);
    EXPECT_EQ(styleScatterDensity(nullptr), 255);
    EXPECT_EQ(styleScattered(nullptr), kStyleSolid);
    EXPECT_EQ(styleOpacity(nullptr), 255);
    EXPECT_EQ(styleOpacityScale(nullptr), 0);
    EXPECT_EQ(styleSourceImage(nullptr), nullptr);
}

TEST(StyleBlank, DefaultsAndGrayStyle)
{
    BrushStylePtr s = newBrushStyle();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->colorSource, kColorExplicit);
    EXPECT_EQ(s->color.space, image::kSpaceGray);
    EXPECT_EQ(s->sourceKind, kSourceNone);
    EXPECT_EQ(s->feather, 100);
    EXPECT_EQ(s->pressure, 50);
    EXPECT_EQ(s->scatterDensity, 50);
    EXPECT_EQ(s->spacing, 15);
    EXPECT_EQ(s->overlap, 1);

    BrushStylePtr g = newGrayBrushStyle(9, 200);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->size, 9);
    EXPECT_EQ(g->feather, 0);
    EXPECT_EQ(g->unconnected, 1);
    EXPECT_EQ(g->color.gray, 200);
    EXPECT_EQ(g->color.r, 200);
}

TEST(StyleCache, KeepsOneStyleByNameAndList)
{
    image::Document document{};
    BrushStylePtr style = loadBrushStyle("Chalk", kPaintStyleList);
    BrushStyle* raw = style.get();
    storeCachedStyle(&document, std::move(style), "Chalk", kPaintStyleList);
    EXPECT_EQ(peekCachedStyle(&document, "CHALK", kPaintStyleList), raw);
    EXPECT_EQ(peekCachedStyle(&document, "Chalk", kPencilStyleList), nullptr);
    EXPECT_EQ(takeCachedStyle(&document, "chalk", kPaintStyleList), raw);
    // A different name empties the cache.
    EXPECT_EQ(takeCachedStyle(&document, "Solid", kPaintStyleList), nullptr);
    EXPECT_EQ(peekCachedStyle(&document, "Chalk", kPaintStyleList), nullptr);
    document.releaseStyleCache(document.styleCache);
}

} // namespace
} // namespace brush
