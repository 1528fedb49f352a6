/*
 * Exercises brush styles from text to live object: a display name is looked up in a numbered list
 * to give a record name, that record's 32 tokens are parsed into the fields of a style, and
 * setters then change the style within its locks. One table holds expected raw tokens and another
 * the parsed values, so a failure shows whether the resource text or the parser changed. Later
 * tests start from loaded or blank styles and cover the built tip mask, null styles and the
 * one-style cache of a document. The tests share constant tables but no mutable state, so their
 * order does not matter.
 */
#include "brush/style.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "brush/style_record.h"
#include "image/document.h"
#include "image/memory.h"
#include "image/pixel_buffer.h"

namespace brush {
namespace {

TEST(StyleNumber, ReadsByTheNumberRule)
{
    struct Case { const char* token; int value; };
    // A minus counts even between digits, so "1-5" reads as 15 and then turns negative. A leading
    // tab is skipped, while a leading space or plus ends the read before the first digit and gives
    // 0. A comma or letter after digits keeps what was read so far. Large values saturate at 32767
    // and, symmetrically, at -32767 rather than -32768.
    const Case cases[] = {
        {"15", 15}, {"-15", -15}, {"1-5", -15}, {" 15", 0}, {"\t15", 15}, {"12,34", 12},
        {"+5", 0}, {"99999", 32767}, {"-99999", -32767}, {"7a8", 7}, {"", 0},
    };
    for (auto [token, value] : cases) {
        // Names the token in a failure message, since the two values alone would not tell which
        // row broke.
        SCOPED_TRACE(token);
        EXPECT_EQ(readStyleNumber(token), value);
    }
}

TEST(StyleNumber, PercentAndTransparencyScaling)
{
    struct Case { int percent; int scaled; int opacity; };
    // Scaling maps 0..100 to 0..255 with rounding to nearest: 1 gives 2.55 and so 3, 50 gives
    // 127.5 and so 128, 99 gives 252.45 and so 252. Input outside the range is clamped first.
    // Opacity is 255 minus the scaled value, so 50 percent transparency gives 127, not 128.
    const Case cases[] = {{0, 0, 255}, {1, 3, 252}, {50, 128, 127}, {99, 252, 3}, {100, 255, 0},
                          {150, 255, 0}, {-10, 0, 255}};
    for (auto [p, scaled, opacity] : cases) {
        SCOPED_TRACE(p);
        EXPECT_EQ(percentToScaled(p), scaled);
        EXPECT_EQ(transparencyToOpacity(p), opacity);
    }
}

// The lookup returns the record name in its own spelling, whatever case the caller used, and
// reports a miss as an empty view.
TEST(StyleLists, FindRecordsIgnoringCase)
{
    EXPECT_EQ(findStyleRecord("Solid", kPaintStyleList), "solid");
    EXPECT_EQ(findStyleRecord("SOLID", kPaintStyleList), "solid");
    EXPECT_EQ(findStyleRecord("solid", kPaintStyleList), "solid");
    // Display name and record name need not resemble each other, so code must go through the list
    // rather than derive one from the other.
    EXPECT_EQ(findStyleRecord("Oil Paint", kPaintStyleList), "wetpaint");
    EXPECT_EQ(findStyleRecord("WaterColor", kPaintStyleList), "watercol");
    EXPECT_EQ(findStyleRecord("Wood Parquet 2", kTextureStyleList), "PARQUET2");
    EXPECT_TRUE(findStyleRecord("", kPaintStyleList).empty());
    // Names are scoped to their list: "Solid" exists among the paint styles but not here. An
    // unmatched list id on the next line is handled as a miss too.
    EXPECT_TRUE(findStyleRecord("Solid", kStrokeStyleList).empty());
    EXPECT_TRUE(findStyleRecord("Solid", 2026).empty());
    EXPECT_TRUE(findStyleRecord("Nothing", kPaintStyleList).empty());
    // A failed lookup carries through to the loader, which gives a null style instead of a default
    // one.
    EXPECT_FALSE(loadBrushStyle("Solid", kStrokeStyleList));
}

// Walks a list resource and gives its display names.
std::vector<std::string> displayNames(int listId)
{
    std::vector<std::string> names;
    std::string_view list = styleListResource(listId);
    std::size_t pos = 0;
    // The list alternates display name and record name, each closed by a NUL. An empty display
    // name or the end of the data finishes the walk.
    while (pos < list.size()) {
        std::size_t end = list.find('\0', pos);
        if (end == std::string_view::npos || end == pos)
            break;
        names.emplace_back(list.substr(pos, end - pos));
        // The first NUL closed the display name, so the search from end + 1 finds the one closing
        // the record name, and one past it starts the next pair.
        pos = list.find('\0', end + 1) + 1;
    }
    return names;
}

// Checks that the lists and the record resources agree: each listed name must resolve, its record
// must exist and have the right shape, and loading must succeed or fail as the list's flag says.
TEST(StyleLists, EveryShippedRecordLoadsButTheTextures)
{
    struct ListCase { int id; std::size_t count; bool loads; };
    // The counts guard against entries being lost or added unnoticed. The texture list is the one
    // marked as not loading, although its records still have to be found and well formed.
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
            // Fatal checks here and two lines on: reading tokens from a record that was not found
            // would only bury the real failure under others.
            ASSERT_FALSE(record.empty());
            std::string_view bytes = styleRecordResource(record);
            ASSERT_FALSE(bytes.empty());
            EXPECT_TRUE(recordToken(bytes, 0).empty() || recordToken(bytes, 0) == "default");
            // Counting NULs rather than separators means the last token needs its terminator too,
            // and empty tokens still count.
            EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\0'), 32); // exactly 32 tokens
            EXPECT_EQ(loadBrushStyle(name, list.id) != nullptr, list.loads);
        }
    }
}

// The painting positions of every shipped record, token by token, in list order:
// 21 SOURCE_FUNCTION, 20 SOURCE_DATA, 24 STYLE, 25 STYLE_PRESSURE, 22 SPACING,
// 12 OVERLAP, 9 MERGE_MODE, 13 PRESSURE, 30 TRANSPARENCY, 11 OPACITY_SCALE, 31 WEIGHT,
// 5 FLIP_MODE. An empty string is an empty token.
struct ShippedRecord {
    // The list id is part of the key, because names such as "Solid" and "Scatter" occur in several
    // lists with different records.
    int list;
    const char* displayName;
    // Compared with its exact case, so "LightOil" and "Sponge" must keep their capitals here.
    const char* record;
    // Raw text before parsing, in the order of kShippedPositions and not in record order. For
    // "Chalk", tokens[3] is "70" and belongs to position 25, while tokens[4] is "35" and belongs
    // to position 22.
    const char* tokens[12];
};
// Runs parallel to ShippedRecord::tokens: entry k tells which record position tokens[k] is
// compared with. Reordering one without the other makes the comparisons read the wrong column.
constexpr int kShippedPositions[12] = {21, 20, 24, 25, 22, 12, 9, 13, 30, 11, 31, 5};

// Rows of one list must stand in the order of its resource, because they are matched by index; the
// lists themselves may come in any order. Spelling is data here, so the lower-case "darken_image"
// and the empty tokens in the darken rows must stay as they are. Note also the clone list, where
// the display name "Scattered" leads to the record "Standard" and "Standard" leads to "clone".
const ShippedRecord kShipped[] = {
    {kPaintStyleList, "Solid", "solid",
     {"SOLID_COLOR", "DEFAULT", "SOLID", "50", "15", "DEFAULT", "DEFAULT", "50", "DEFAULT", "100", "0", "FLIP_NONE"}},
    {kPaintStyleList, "Solid (Overlap)", "solido",
     {"SOLID_COLOR", "DEFAULT", "SOLID", "50", "15", "ON", "DEFAULT", "50", "DEFAULT", "100", "0", "FLIP_NONE"}},
    {kPaintStyleList, "Brushed Oils", "brushed",
     {"SMEAR_IMAGE", "DEFAULT", "SCATTERED", "75", "0", "DEFAULT", "DEFAULT", "100", "DEFAULT", "100", "10", "FLIP_NONE"}},
    {kPaintStyleList, "Chalk", "chalk",
     {"SOLID_COLOR", "DEFAULT", "SCATTERED", "70", "35", "ON", "DEFAULT", "50", "DEFAULT", "100", "0", "FLIP_NONE"}},
    {kPaintStyleList, "Colorizer", "colorize",
     {"SOLID_COLOR", "DEFAULT", "SOLID", "0", "15", "DEFAULT", "COLOR", "50", "DEFAULT", "100", "0", "FLIP_MIRROR_VERTICAL"}},
    {kPaintStyleList, "Crayon", "crayon",
     {"SOLID_COLOR", "DEFAULT", "SCATTERED", "50", "25", "ON", "MULTIPLY", "0", "DEFAULT", "90", "0", "FLIP_MIRROR_VERTICAL"}},
    {kPaintStyleList, "Distort", "Distort",
     {"SMEAR_IMAGE", "DEFAULT", "SCATTERED", "15", "10", "DEFAULT", "DEFAULT", "100", "DEFAULT", "100", "10", "FLIP_NONE"}},
    {kPaintStyleList, "Dots", "dots",
     {"SOLID_COLOR", "DEFAULT", "SOLID", "50", "75", "ON", "DEFAULT", "50", "DEFAULT", "100", "0", "FLIP_NONE"}},
    {kPaintStyleList, "Marker", "marker",
     {"SOLID_COLOR", "DEFAULT", "SOLID", "0", "25", "ON", "MULTIPLY", "50", "DEFAULT", "50", "0", "FLIP_MIRROR_VERTICAL"}},
    {kPaintStyleList, "Oil Pastels", "LightOil",
     {"SMEAR_IMAGE", "DEFAULT", "SCATTERED", "65", "3", "DEFAULT", "DEFAULT", "100", "DEFAULT", "100", "10", "FLIP_NONE"}},
    {kPaintStyleList, "Oil Paint", "wetpaint",
     {"SMEAR_IMAGE", "DEFAULT", "SOLID", "0", "5", "DEFAULT", "DEFAULT", "100", "DEFAULT", "100", "5", "FLIP_NONE"}},
    {kPaintStyleList, "Pencil", "pencil",
     {"SOLID_COLOR", "DEFAULT", "SCATTERED", "80", "30", "ON", "MULTIPLY", "0", "DEFAULT", "50", "0", "FLIP_MIRROR_VERTICAL"}},
    {kPaintStyleList, "Scatter", "scatter",
     {"SOLID_COLOR", "DEFAULT", "SCATTERED", "50", "25", "DEFAULT", "DEFAULT", "50", "DEFAULT", "100", "0", "FLIP_NONE"}},
    {kPaintStyleList, "Scatter (Overlap)", "scattero",
     {"SOLID_COLOR", "DEFAULT", "SCATTERED", "95", "25", "ON", "DEFAULT", "50", "DEFAULT", "100", "0", "FLIP_NONE"}},
    {kPaintStyleList, "Smudgy Marker", "smarker",
     {"SMEAR_IMAGE", "DEFAULT", "SOLID", "0", "0", "DEFAULT", "MULTIPLY", "70", "DEFAULT", "30", "50", "FLIP_NONE"}},
    {kPaintStyleList, "Sponge", "Sponge",
     {"SOLID_COLOR", "DEFAULT", "SOLID", "50", "15", "DEFAULT", "SATURATION", "50", "DEFAULT", "100", "0", "FLIP_NONE"}},
    {kPaintStyleList, "WaterColor", "watercol",
     {"SOLID_COLOR", "DEFAULT", "SOLID", "50", "25", "ON", "MULTIPLY", "50", "DEFAULT", "15", "0", "FLIP_NONE"}},
    {kSprayStyleList, "Solid", "absolid",
     {"SOLID_COLOR", "DEFAULT", "SOLID", "0", "25", "ON", "DEFAULT", "50", "DEFAULT", "50", "0", "FLIP_NONE"}},
    {kSprayStyleList, "Scatter", "abscatt",
     {"SOLID_COLOR", "DEFAULT", "SCATTERED", "50", "25", "ON", "DEFAULT", "50", "DEFAULT", "50", "0", "FLIP_NONE"}},
    {kSprayStyleList, "Wet Solid", "abwetsol",
     {"SOLID_COLOR", "DEFAULT", "SOLID", "90", "25", "ON", "MULTIPLY", "50", "DEFAULT", "50", "0", "FLIP_NONE"}},
    {kSprayStyleList, "Wet Scatter", "abwetsct",
     {"SOLID_COLOR", "DEFAULT", "SCATTERED", "80", "25", "ON", "MULTIPLY", "50", "DEFAULT", "50", "0", "FLIP_NONE"}},
    {kCloneStyleList, "Standard(Overlap)", "Standar0",
     {"COPY_IMAGE", "CURRENT_DEST", "SOLID", "50", "15", "ON", "DEFAULT", "50", "DEFAULT", "100", "0", "FLIP_NONE"}},
    {kCloneStyleList, "Scattered(Overlap)", "Scatter0",
     {"COPY_IMAGE", "CURRENT_DEST", "SCATTERED", "50", "15", "ON", "DEFAULT", "50", "DEFAULT", "100", "0", "FLIP_NONE"}},
    {kCloneStyleList, "Standard", "clone",
     {"COPY_IMAGE", "CURRENT_DEST", "SOLID", "50", "15", "DEFAULT", "DEFAULT", "50", "DEFAULT", "100", "0", "FLIP_NONE"}},
    {kCloneStyleList, "Scattered", "Standard",
     {"COPY_IMAGE", "CURRENT_DEST", "SCATTERED", "50", "15", "DEFAULT", "DEFAULT", "50", "DEFAULT", "100", "0", "FLIP_NONE"}},
    {kCloneStyleList, "Mirror H(Overlap)", "MirrorHo",
     {"COPY_IMAGE", "CURRENT_DEST", "SOLID", "50", "15", "ON", "DEFAULT", "50", "DEFAULT", "100", "0", "FLIP_MIRROR_HORIZONTAL"}},
    {kCloneStyleList, "Mirror V(Overlap)", "MirrorVe",
     {"COPY_IMAGE", "CURRENT_DEST", "SOLID", "50", "15", "ON", "DEFAULT", "50", "DEFAULT", "100", "0", "FLIP_MIRROR_VERTICAL"}},
    {kCloneStyleList, "Mirror B(Overlap)", "MirrorBo",
     {"COPY_IMAGE", "CURRENT_DEST", "SOLID", "50", "15", "ON", "DEFAULT", "50", "DEFAULT", "100", "0", "FLIP_MIRROR_BOTH"}},
    {kCloneStyleList, "Mirror Horizontal", "cloneh",
     {"COPY_IMAGE", "CURRENT_DEST", "SOLID", "50", "15", "DEFAULT", "DEFAULT", "50", "DEFAULT", "100", "0", "FLIP_MIRROR_HORIZONTAL"}},
    {kCloneStyleList, "Mirror Vertical", "clonev",
     {"COPY_IMAGE", "CURRENT_DEST", "SOLID", "50", "15", "DEFAULT", "DEFAULT", "50", "DEFAULT", "100", "0", "FLIP_MIRROR_VERTICAL"}},
    {kCloneStyleList, "Mirror Both", "clonehv",
     {"COPY_IMAGE", "CURRENT_DEST", "SOLID", "50", "15", "DEFAULT", "DEFAULT", "50", "DEFAULT", "100", "0", "FLIP_MIRROR_BOTH"}},
    {kSmearStyleList, "Solid", "smsolid",
     {"SMEAR_IMAGE", "DEFAULT", "SOLID", "0", "5", "DEFAULT", "DEFAULT", "DEFAULT", "DEFAULT", "100", "0", "FLIP_NONE"}},
    {kSmearStyleList, "Scatter", "smscatt",
     {"SMEAR_IMAGE", "DEFAULT", "SCATTERED", "50", "2", "DEFAULT", "DEFAULT", "DEFAULT", "DEFAULT", "100", "0", "FLIP_NONE"}},
    {kSmearStyleList, "Dry Brush Light", "Light",
     {"SMEAR_IMAGE", "DEFAULT", "SCATTERED", "20", "5", "DEFAULT", "DEFAULT", "DEFAULT", "DEFAULT", "100", "0", "FLIP_NONE"}},
    {kSmearStyleList, "Dry Brush Medium", "DryBrus0",
     {"SMEAR_IMAGE", "DEFAULT", "SCATTERED", "50", "3", "DEFAULT", "DEFAULT", "DEFAULT", "DEFAULT", "100", "0", "FLIP_NONE"}},
    {kSmearStyleList, "Dry Brush Heavy", "Distort0",
     {"SMEAR_IMAGE", "DEFAULT", "SCATTERED", "75", "3", "DEFAULT", "DEFAULT", "DEFAULT", "DEFAULT", "100", "0", "FLIP_NONE"}},
    {kEraserStyleList, "Airbrush Undo", "eraseair",
     {"COPY_IMAGE", "CURRENT_UNDO", "SOLID", "90", "25", "DEFAULT", "DEFAULT", "50", "DEFAULT", "100", "50", "FLIP_NONE"}},
    {kEraserStyleList, "Undo", "eraser",
     {"COPY_IMAGE", "CURRENT_UNDO", "SOLID", "0", "25", "DEFAULT", "DEFAULT", "50", "DEFAULT", "100", "50", "FLIP_NONE"}},
    {kEraserStyleList, "White", "eraswhit",
     {"SOLID_COLOR", "DEFAULT", "SOLID", "0", "25", "DEFAULT", "DEFAULT", "50", "DEFAULT", "100", "50", "FLIP_NONE"}},
    {kEraserStyleList, "Background", "erasback",
     {"SOLID_COLOR", "DEFAULT", "SOLID", "0", "25", "DEFAULT", "DEFAULT", "50", "DEFAULT", "100", "50", "FLIP_NONE"}},
    {kSharpStyleList, "Default", "sharpen",
     {"SHARPEN_IMAGE", "DEFAULT", "SOLID", "50", "15", "DEFAULT", "DEFAULT", "DEFAULT", "0", "100", "0", "FLIP_NONE"}},
    {kSmoothStyleList, "Default", "smooth",
     {"SMOOTH_IMAGE", "DEFAULT", "SOLID", "50", "15", "DEFAULT", "DEFAULT", "DEFAULT", "0", "100", "0", "FLIP_NONE"}},
    {kLightenStyleList, "All Tones", "lighten",
     {"LIGHTEN_IMAGE", "DEFAULT", "SOLID", "50", "15", "DEFAULT", "DEFAULT", "DEFAULT", "0", "100", "0", "FLIP_NONE"}},
    {kLightenStyleList, "Highlights", "lightenh",
     {"LIGHTEN_IMAGE", "DEFAULT", "SOLID", "50", "15", "DEFAULT", "DEFAULT", "DEFAULT", "0", "100", "1", "FLIP_NONE"}},
    {kLightenStyleList, "Midtones", "lightenm",
     {"LIGHTEN_IMAGE", "DEFAULT", "SOLID", "50", "15", "DEFAULT", "DEFAULT", "DEFAULT", "0", "100", "2", "FLIP_NONE"}},
    {kLightenStyleList, "Shadows", "lightens",
     {"LIGHTEN_IMAGE", "DEFAULT", "SOLID", "50", "15", "DEFAULT", "DEFAULT", "DEFAULT", "0", "100", "3", "FLIP_NONE"}},
    {kDarkenStyleList, "All Tones", "darken",
     {"darken_image", "DEFAULT", "SOLID", "50", "", "OFF", "", "DEFAULT", "0", "DEFAULT", "0", "FLIP_NONE"}},
    {kDarkenStyleList, "Highlights", "darkenh",
     {"darken_image", "DEFAULT", "SOLID", "50", "", "OFF", "", "DEFAULT", "0", "DEFAULT", "1", "FLIP_NONE"}},
    {kDarkenStyleList, "Midtones", "darkenm",
     {"DARKEN_IMAGE", "DEFAULT", "SOLID", "50", "1", "DEFAULT", "DEFAULT", "DEFAULT", "0", "100", "2", "FLIP_NONE"}},
    {kDarkenStyleList, "Shadows", "darkens",
     {"darken_image", "DEFAULT", "solid", "50", "", "OFF", "", "DEFAULT", "0", "DEFAULT", "3", "FLIP_NONE"}},
    {kPencilStyleList, "Solid", "pnsolid",
     {"SOLID_COLOR", "DEFAULT", "SOLID", "50", "15", "DEFAULT", "DEFAULT", "50", "DEFAULT", "100", "0", "FLIP_NONE"}},
    {kPencilStyleList, "Chalk", "pnchalk",
     {"SOLID_COLOR", "DEFAULT", "SCATTERED", "70", "35", "ON", "DEFAULT", "50", "DEFAULT", "100", "0", "FLIP_NONE"}},
    {kPencilStyleList, "Colorizer", "pncolorz",
     {"SOLID_COLOR", "DEFAULT", "SOLID", "0", "25", "DEFAULT", "COLOR", "50", "DEFAULT", "100", "0", "FLIP_MIRROR_VERTICAL"}},
    {kPencilStyleList, "Crayon", "pncrayon",
     {"SOLID_COLOR", "DEFAULT", "SCATTERED", "50", "25", "ON", "MULTIPLY", "0", "DEFAULT", "90", "0", "FLIP_MIRROR_VERTICAL"}},
    {kPencilStyleList, "Dotted", "dotted",
     {"SOLID_COLOR", "DEFAULT", "SOLID", "50", "75", "DEFAULT", "DEFAULT", "50", "DEFAULT", "100", "0", "FLIP_NONE"}},
    {kPencilStyleList, "Marker", "pnmarker",
     {"SOLID_COLOR", "DEFAULT", "SOLID", "0", "25", "ON", "MULTIPLY", "50", "DEFAULT", "50", "0", "FLIP_MIRROR_VERTICAL"}},
    {kPencilStyleList, "Pencil", "pnpencil",
     {"SOLID_COLOR", "DEFAULT", "SCATTERED", "80", "25", "ON", "MULTIPLY", "0", "DEFAULT", "50", "0", "FLIP_MIRROR_VERTICAL"}},
    {kPencilStyleList, "Scatter", "pnscatt",
     {"SOLID_COLOR", "DEFAULT", "SCATTERED", "50", "25", "ON", "DEFAULT", "50", "DEFAULT", "100", "0", "FLIP_NONE"}},
    {kPencilStyleList, "Smudgy Marker", "pnsmarkr",
     {"SMEAR_IMAGE", "DEFAULT", "SOLID", "50", "15", "ON", "MULTIPLY", "50", "DEFAULT", "25", "50", "FLIP_MIRROR_VERTICAL"}},
    {kPencilStyleList, "Solid Smear", "pnsmsld",
     {"SMEAR_IMAGE", "DEFAULT", "SOLID", "0", "0", "DEFAULT", "DEFAULT", "DEFAULT", "DEFAULT", "100", "0", "FLIP_NONE"}},
    {kPencilStyleList, "Scatter Smear", "pnsmscat",
     {"SMEAR_IMAGE", "DEFAULT", "SCATTERED", "50", "0", "DEFAULT", "DEFAULT", "DEFAULT", "DEFAULT", "100", "0", "FLIP_NONE"}},
    {kDrawShapeStyleList, "Solid", "drsolid",
     {"SOLID_COLOR", "DEFAULT", "SOLID", "50", "15", "DEFAULT", "DEFAULT", "50", "DEFAULT", "100", "0", "FLIP_NONE"}},
    {kDrawShapeStyleList, "Scatter", "drscatt",
     {"SOLID_COLOR", "DEFAULT", "SCATTERED", "50", "25", "DEFAULT", "DEFAULT", "50", "DEFAULT", "100", "0", "FLIP_NONE"}},
    {kDrawShapeStyleList, "Dotted", "drdotted",
     {"SOLID_COLOR", "DEFAULT", "SOLID", "50", "75", "DEFAULT", "DEFAULT", "50", "DEFAULT", "100", "0", "FLIP_NONE"}},
    {kDrawFreeStyleList, "Solid", "plsolid",
     {"SOLID_COLOR", "DEFAULT", "SOLID", "50", "15", "DEFAULT", "DEFAULT", "50", "DEFAULT", "100", "0", "FLIP_NONE"}},
    {kDrawFreeStyleList, "Scatter", "plscatt",
     {"SOLID_COLOR", "DEFAULT", "SCATTERED", "50", "25", "DEFAULT", "DEFAULT", "50", "DEFAULT", "100", "0", "FLIP_NONE"}},
    {kDrawFreeStyleList, "Dotted", "pldotted",
     {"SOLID_COLOR", "DEFAULT", "SOLID", "50", "75", "DEFAULT", "DEFAULT", "50", "DEFAULT", "100", "0", "FLIP_NONE"}},
};

TEST(StyleLists, ShippedRecordsTokenByToken)
{
    // Groups the rows by list while keeping their table order. The stored pointers stay valid
    // because kShipped is a static array.
    std::map<int, std::vector<const ShippedRecord*>> byList;
    for (const ShippedRecord& r : kShipped)
        byList[r.list].push_back(&r);
    for (const auto& [list, rows] : byList) {
        SCOPED_TRACE(list);
        std::vector<std::string> names = displayNames(list);
        // Must be fatal, since the loop below uses one index for both vectors. It also catches a
        // list entry that has no row in the table.
        ASSERT_EQ(names.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const ShippedRecord& r = *rows[i];
            SCOPED_TRACE(r.record);
            EXPECT_EQ(names[i], r.displayName);
            // Stops before the token checks if the name leads elsewhere, as the bytes below are
            // fetched by the expected record name and would otherwise hide a wrong lookup.
            ASSERT_EQ(findStyleRecord(r.displayName, list), r.record);
            std::string_view bytes = styleRecordResource(r.record);
            for (int k = 0; k < 12; ++k)
                EXPECT_EQ(recordToken(bytes, kShippedPositions[k]), r.tokens[k]) << "position " << kShippedPositions[k];
            // Positions every shipped record shares.
            const std::string_view name = r.record;
            // The two scatter records for drawing spell out CIRCLE, where the others leave the
            // shape at DEFAULT.
            const bool circle = name == "drscatt" || name == "plscatt";
            // Two erasers paint a colour of their own: "eraswhit" a literal RGB triple and
            // "erasback" the alternate colour. The other records, including those that copy or
            // smear an image and so paint no plain colour, carry ACTIVE_COLOR.
            const char* colour = name == "eraswhit" ? "255,255,255" : name == "erasback" ? "ALTERNATE_COLOR" : "ACTIVE_COLOR";
            EXPECT_EQ(recordToken(bytes, 3), "0");
            EXPECT_EQ(recordToken(bytes, 4), "DEFAULT");
            EXPECT_EQ(recordToken(bytes, 16), circle ? "CIRCLE" : "DEFAULT");
            EXPECT_EQ(recordToken(bytes, 17), "DEFAULT");
            EXPECT_EQ(recordToken(bytes, 19), colour);
            EXPECT_EQ(recordToken(bytes, 23), "CONNECTED");
        }
    }
}

// Each texture record is "solid" but for its texture at position 20 (which makes it
// fail to load) and its tiled copy source.
TEST(StyleLists, TextureRecordsAreSolidWithATexture)
{
    // The reference record is read once, and each texture record is then compared with it position
    // by position, so a change to "solid" moves the expectations along with it.
    const std::string_view solid = styleRecordResource("solid");
    const std::vector<std::string> names = displayNames(kTextureStyleList);
    // Fatal so that front() and back() are not called on an empty vector. The first and last names
    // pin both ends of the list.
    ASSERT_EQ(names.size(), 33u);
    EXPECT_EQ(names.front(), "Checkerboard");
    EXPECT_EQ(names.back(), "Wood Parquet 2");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string_view record = findStyleRecord(name, kTextureStyleList);
        const std::string_view bytes = styleRecordResource(record);
        for (int k = 0; k < 32; ++k) {
            SCOPED_TRACE(k);
            // Starts from the token of "solid" and is replaced just at the positions where
            // textures differ: 21 turns from SOLID_COLOR to COPY_IMAGE, 20 holds the display name
            // itself, 25 drops from "50" to "0", and 5 changes from FLIP_NONE to a tiling mode,
            // with BRICK6 tiling horizontally.
            std::string_view expected = recordToken(solid, k);
            if (k == 21)
                expected = "COPY_IMAGE";
            else if (k == 20)
                expected = name;
            else if (k == 25)
                expected = "0";
            else if (k == 5)
                expected = record == "BRICK6" ? "FLIP_TILE_HORIZONTAL" : "FLIP_TILE";
            EXPECT_EQ(recordToken(bytes, k), expected);
        }
        EXPECT_FALSE(loadBrushStyle(name, kTextureStyleList));
    }
}

// One row of expected style fields after parsing, the counterpart to the raw tokens in
// ShippedRecord. The columns follow the order of the checks in ShippedRecordsGiveTheirFields.
struct RecordCase {
    int list;
    const char* name;
    // Number taken from the token at position 21: SOLID_COLOR is 0, COPY_IMAGE 1, SHARPEN_IMAGE 2,
    // SMOOTH_IMAGE 3, LIGHTEN_IMAGE 4, DARKEN_IMAGE 5 and SMEAR_IMAGE 6.
    int function;
    // Depends on the function as well as on position 20: with DEFAULT there, a smear still gets
    // kSourceSmear and the sharpen, smooth, lighten and darken functions get kSourceUnderDab.
    int sourceKind;
    int scattered;
    // Percent from position 25 scaled to 0..255, so "70" becomes 178.5 and is stored as 179, and
    // "75" becomes 191.
    int density;
    int spacing;
    int overlap;
    // In these rows DEFAULT or an empty token gives 0, COLOR 5, SATURATION 7 and MULTIPLY 17.
    int mergeMode;
    // A value the record spells out is locked against later setters, while DEFAULT leaves it open.
    // This concerns pressure, merge mode and opacity here; an explicit zero also locks, as
    // "Crayon" shows with pressure "0".
    int locks;
    // Scaled like the density, so "70" gives 179. DEFAULT gives 128, the same value as an explicit
    // "50", and the two differ only in the lock.
    int pressure;
    // Derived from the transparency token, hence inverted: "0" means fully opaque, 255. DEFAULT
    // gives 255 as well but without the lock.
    int opacity;
    // Kept as a plain percentage, unlike opacity and pressure: "90" stays 90, and DEFAULT gives
    // 100.
    int opacityScale;
    int weight;
    int flipMode;
    int flipVertical;
};

constexpr int kSolid = kStyleSolid;
constexpr int kScat = kStyleScattered;

// A selection that reaches each source function and the unusual tokens. The darken rows for "All
// Tones" and "Shadows" prove that keywords are read in either case, that an empty spacing gives 1,
// and that an empty merge mode gives 0 without a lock. "default" in the smooth list proves that
// loading ignores the case of the name.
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
        // Fatal, because the checks that follow dereference the style.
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

// Covers the three kinds of colour token: a literal triple, the alternate colour and the active
// colour.
TEST(StyleParse, ColourSources)
{
    BrushStylePtr white = loadBrushStyle("White", kEraserStyleList);
    ASSERT_TRUE(white);
    EXPECT_EQ(white->colorSource, kColorExplicit);
    EXPECT_EQ(white->color.space, image::kSpaceRgb);
    EXPECT_EQ(white->color.r, 255);
    // The parsed RGB triple also fills the gray component, so a reader can use either form without
    // converting.
    EXPECT_EQ(white->color.gray, 255);
    EXPECT_EQ(loadBrushStyle("Background", kEraserStyleList)->colorSource, kColorAlternate);
    EXPECT_EQ(loadBrushStyle("Solid", kPaintStyleList)->colorSource, kColorActive);
}

// Goes through both sides of each lock: a value fixed by the record survives the setter, and one
// left at DEFAULT is taken over.
TEST(StyleSetters, LocksKeepTheRecordsValues)
{
    BrushStylePtr water = loadBrushStyle("WaterColor", kPaintStyleList);
    ASSERT_TRUE(water);
    // The setter returns the value from before the call. Under a lock nothing changes, so the
    // result 17 is also the value still in force.
    EXPECT_EQ(setMergeMode(water.get(), 0), 17);
    EXPECT_EQ(water->mergeMode, 17);
    bool locked = false;
    EXPECT_EQ(styleMergeMode(water.get(), &locked), 17);
    EXPECT_TRUE(locked);
    setPressure(water.get(), 7); // position 13 "50" locks it
    EXPECT_EQ(water->pressure, 128);

    BrushStylePtr smear = loadBrushStyle("Solid", kSmearStyleList);
    setPressure(smear.get(), 7); // "DEFAULT" leaves it open
    // The setter stores 7 as given, with no percent scaling; scaling belongs to the parsing of
    // record text.
    EXPECT_EQ(smear->pressure, 7);

    BrushStylePtr sharpen = loadBrushStyle("Default", kSharpStyleList);
    // Position 30 of the sharpen record is "0", which means opaque and locks opacity at 255.
    EXPECT_EQ(setOpacity(sharpen.get(), 10), 255);
    EXPECT_EQ(sharpen->opacity, 255);

    BrushStylePtr solid = loadBrushStyle("Solid", kPaintStyleList);
    // Here the same call returns the old 255 but does store 10, so the return value alone cannot
    // tell a caller whether the change was accepted.
    EXPECT_EQ(setOpacity(solid.get(), 10), 255);
    EXPECT_EQ(solid->opacity, 10);
    EXPECT_EQ(setMergeMode(solid.get(), 3), 0);
    EXPECT_EQ(solid->mergeMode, 3);
    setFeather(solid.get(), 40);
    EXPECT_EQ(solid->feather, 40);
    // The shipped rows checked above lock neither size nor feather, so the test sets these bits by
    // hand. Feather then keeps the 40 set just before, which shows that a lock holds the current
    // value and not the one loaded from the record.
    solid->locks |= kLockSize | kLockFeather;
    setSize(solid.get(), 3);
    setFeather(solid.get(), 0);
    EXPECT_EQ(solid->size, 50);
    EXPECT_EQ(solid->feather, 40);
}

// The result of setShape tells whether the shape was taken, 1 for yes and 0 for no, unlike the
// opacity and merge mode setters, which return the previous value.
TEST(StyleSetters, CustomShapeKeepsThePreviousShape)
{
    BrushStylePtr s = newBrushStyle();
    ASSERT_TRUE(s);
    EXPECT_EQ(setShape(s.get(), kTipSquare, ""), 1);
    // A refused custom shape must leave the earlier shape whole, so the style still has a usable
    // tip.
    EXPECT_EQ(setShape(s.get(), kTipCustom, "star"), 0);
    EXPECT_EQ(s->tipShape, kTipSquare);
    s->locks |= kLockShape;
    EXPECT_EQ(setShape(s.get(), kTipSlash, ""), 0);
    EXPECT_EQ(s->tipShape, kTipSquare);
}

// Size, shape and feather shape the tip: each setter drops a built tip so the next
// stroke builds afresh; a locked or refused setter leaves it.
TEST(StyleSetters, TipChangesDropTheTipMask)
{
    // The lambdas capture nothing and so convert to plain function pointers, which keeps the table
    // a simple array.
    struct Case { const char* what; void (*change)(BrushStyle*); bool drops; };
    // The "same shape" row matters: a loaded style is already a circle, yet setting a circle again
    // drops the tip, so acceptance and not an actual change is what counts. Opacity is accepted
    // too but plays no part in the tip, so the mask stays.
    const Case cases[] = {
        {"size", [](BrushStyle* s) { setSize(s, 9); }, true},
        {"feather", [](BrushStyle* s) { setFeather(s, 10); }, true},
        {"shape", [](BrushStyle* s) { (void)setShape(s, kTipSquare, ""); }, true},
        {"same shape", [](BrushStyle* s) { (void)setShape(s, kTipCircle, ""); }, true},
        {"custom shape", [](BrushStyle* s) { (void)setShape(s, kTipCustom, "leaf"); }, false},
        {"locked size", [](BrushStyle* s) { s->locks |= kLockSize; setSize(s, 9); }, false},
        {"locked feather", [](BrushStyle* s) { s->locks |= kLockFeather; setFeather(s, 10); }, false},
        {"opacity", [](BrushStyle* s) { (void)setOpacity(s, 10); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BrushStylePtr s = loadBrushStyle("Solid", kPaintStyleList);
        ASSERT_TRUE(s);
        // Fakes a built tip of one byte per pixel for the record's size of 50. The contents are
        // left unset because nothing draws with them; what counts is whether the style still holds
        // the block.
        s->tipMask.reset(static_cast<std::uint8_t*>(image::allocateBlock(50 * 50)));
        s->tipCapacity = 50 * 50;
        s->tipBuiltSize = 50;
        c.change(s.get());
        // Mask and built size have to be cleared together. A size left at 50 without a mask would
        // claim a tip that is no longer there.
        EXPECT_EQ(s->tipMask == nullptr, c.drops);
        EXPECT_EQ(s->tipBuiltSize == 0, c.drops);
    }
}

TEST(StyleSetters, ColourSourceImageAndStrokeMethod)
{
    BrushStylePtr s = loadBrushStyle("Solid", kPaintStyleList);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->colorSource, kColorActive);
    image::ColorSpec hsl{};
    hsl.space = image::kSpaceHsl;
    hsl.l = 255; // white whatever the hue
    // Setting a colour also switches the source from active to explicit, otherwise the new colour
    // would not be the one in use. The space stays HSL as given while the RGB components are
    // filled in beside it.
    setColor(s.get(), hsl);
    EXPECT_EQ(s->colorSource, kColorExplicit);
    EXPECT_EQ(s->color.space, image::kSpaceHsl);
    EXPECT_EQ(s->color.r, 255);
    EXPECT_EQ(s->color.b, 255);

    // Returns the previous state, so the second call reports the 1 stored by the first.
    EXPECT_EQ(setUnconnected(s.get(), 1), 0);
    EXPECT_EQ(setUnconnected(s.get(), 0), 1);

    image::PixelBuffer* source = image::createPixelBuffer(image::PixelType::Rgb, nullptr, 2, 2, 75);
    setSourceImage(s.get(), source, 3, -4);
    EXPECT_EQ(styleSourceImage(s.get()), source);
    EXPECT_EQ(s->sourceOffsetY, -4);
    s->locks |= kLockSourceImage;
    // The lock covers image and offsets as one unit: the null is ignored, and the offset stays 3
    // instead of becoming 0.
    setSourceImage(s.get(), nullptr, 0, 0);
    EXPECT_EQ(styleSourceImage(s.get()), source);
    EXPECT_EQ(s->sourceOffsetX, 3);
    // The test releases the buffer it created, after the last read through the style.
    image::releasePixelBuffer(source);
}

// Setters and getters accept a null style and answer with fixed values. These are not the fields
// of a blank style: density is 255 here but 50 from newBrushStyle, and size and opacity scale are
// 0.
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
    // A blank style holds the bare number 50 for pressure and density, where a record's "50" is
    // scaled to 128. Overlap differs as well, being 1 here and 0 for a record that says DEFAULT.
    EXPECT_EQ(s->pressure, 50);
    EXPECT_EQ(s->scatterDensity, 50);
    EXPECT_EQ(s->spacing, 15);
    EXPECT_EQ(s->overlap, 1);

    // The arguments are size and gray level. The level goes into the RGB components too, as the
    // check of r shows.
    BrushStylePtr g = newGrayBrushStyle(9, 200);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->size, 9);
    EXPECT_EQ(g->feather, 0);
    EXPECT_EQ(g->unconnected, 1);
    EXPECT_EQ(g->color.gray, 200);
    EXPECT_EQ(g->color.r, 200);
}

// The cache is keyed by name and list together, with the name compared ignoring case.
TEST(StyleCache, KeepsOneStyleByNameAndList)
{
    image::Document document{};
    BrushStylePtr style = loadBrushStyle("Chalk", kPaintStyleList);
    // Taken before the move, which leaves the smart pointer empty. The cache owns the style from
    // then on, and the raw pointer serves just for comparing identity.
    BrushStyle* raw = style.get();
    storeCachedStyle(&document, std::move(style), "Chalk", kPaintStyleList);
    EXPECT_EQ(peekCachedStyle(&document, "CHALK", kPaintStyleList), raw);
    // A peek that misses leaves the cache alone, which is why the take on the next line still
    // finds the style.
    EXPECT_EQ(peekCachedStyle(&document, "Chalk", kPencilStyleList), nullptr);
    EXPECT_EQ(takeCachedStyle(&document, "chalk", kPaintStyleList), raw);
    // A different name empties the cache.
    EXPECT_EQ(takeCachedStyle(&document, "Solid", kPaintStyleList), nullptr);
    EXPECT_EQ(peekCachedStyle(&document, "Chalk", kPaintStyleList), nullptr);
    // The document's release function gets its cache pointer after the cached style has already
    // been dropped, so it has to cope with a cache that holds no style.
    document.releaseStyleCache(document.styleCache);
}

} // namespace
} // namespace brush
