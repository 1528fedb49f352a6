/*
 * Feeds hand-written little-endian argument bytes to the macro command readers and checks the
 * records they build field by field. Most tests go through readArgs, which wraps the bytes in a
 * temporary file, calls the reader of a command row and can report how far it read; the record
 * then goes back through release with the same row. The color, string and short-read tests drive a
 * FieldReader directly, because they inspect its ok flag or the file position. Byte lists are
 * assembled from brushBlock and the vector operator+, and the cut-short test compares live heap
 * figures to show that failed reads keep nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/command_args.h"
#include "macro/command_table.h"
#include "macro/field_reader.h"
#include "macro/player.h"
#include "tests/support/live_heap.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads the arguments of command byte `row` from `args` (the bytes after the command
// byte) and gives the record, or nullptr.
image::CommandArgs* readArgs(int row, const Bytes& args, std::uint64_t* consumed = nullptr)
{
    // The file lives only for this call, so a record must remain usable after it is gone. The
    // points checked by later tests are read from the record once this file has been destroyed.
    macro::MacroFile file = macro::macroFromBytes(args);
    // A null first argument asks the reader for a new record. Passing an existing one takes a
    // different path, which the last test exercises.
    image::CommandArgs* record = macro::commandRow(row)->reader(nullptr, &file);
    // The position has to be copied out before the file goes out of scope. It is stored whether or
    // not the reader gave a record.
    if (consumed)
        *consumed = file.position;
    return record;
}

// Frees a record the way the player does.
void release(int row, image::CommandArgs* args) { macro::releaseArgs(macro::kCommandIdBase + row, args); }

struct OpacityCase {
    int percent;
    int opacity;
};
// Values above 100 fit in the byte that a file can hold, so the conversion must cope with them. At
// 101 the plain formula gives 255 - 258 = -3, and the expected result is 0.
constexpr OpacityCase kTransparency[] = {{0, 255}, {1, 252}, {50, 127}, {99, 3}, {100, 0}, {101, 0}, {120, 0}, {255, 0}};

TEST(MacroReader, TransparencyBecomesOpacityHeldToAByte)
{
    for (auto [percent, opacity] : kTransparency) {
        SCOPED_TRACE(percent);
        EXPECT_EQ(image::opacityFromTransparency(percent), opacity);
    }
    // Integer division truncates toward zero, and the -50 makes it round to nearest: for 1 the sum
    // is -305 / 100 = -3, giving 252, and for 50 it is -12800 / 100 = -128, giving 127. The loop
    // stops at 100 because the formula turns negative beyond it.
    for (int t = 0; t <= 100; ++t)
        EXPECT_EQ(image::opacityFromTransparency(t), 255 + (-255 * t - 50) / 100);
}

TEST(MacroReader, TintFillRecordOfTheExample)
{
    // The bytes are transparency 0, merge mode 0, space 3, then red, green and blue. The stored
    // transparency is turned round, so 0 becomes opacity 255.
    auto* args = static_cast<image::TintFillArgs*>(readArgs(13, {0x00, 0x00, 0x03, 0xFF, 0x00, 0x00}));
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(args->opacity, 255);
    EXPECT_EQ(args->mergeMode, 0);
    EXPECT_EQ(args->color.space, image::kSpaceRgb);
    EXPECT_EQ(args->color.r, 255);
    EXPECT_EQ(args->color.g, 0);
    EXPECT_EQ(args->color.b, 0);
    EXPECT_EQ(args->color.gray, 127); // completed: the HSL lightness
    EXPECT_EQ(args->color.c, 0);
    EXPECT_EQ(args->color.m, 255);
    EXPECT_EQ(args->referenceCount, 0); // no node holds it yet
    release(13, args);
}

// One color as stored, with the components expected after the reader has completed the other color
// models. The consumed count includes the leading space byte, so it is 3 for gray, 4 for HSL and
// RGB, and 5 for CMYK.
struct ColorCase {
    const char* name;
    Bytes bytes;
    int space;
    int gray, r, g, b;
    std::uint64_t consumed;
};

TEST(MacroReader, ColorRecordsOfEverySpace)
{
    // Gray takes two bytes but only the low one counts: 0x80, 0x7F gives 128, not 0x7F80. Space
    // bytes 0 and 7 follow the same layout and are recorded as space 1, so the space in the result
    // can differ from the byte in the file.
    const ColorCase cases[] = {
        {"gray ignores the high byte", {0x01, 0x80, 0x7F}, 1, 128, 128, 128, 128, 3},
        {"unknown space reads as gray", {0x07, 0x80, 0x7F}, 1, 128, 128, 128, 128, 3},
        {"space 0 reads as gray", {0x00, 0x10, 0x00}, 1, 16, 16, 16, 16, 3},
        {"hsl", {0x02, 84, 255, 128}, 2, 127, 0, 255, 0, 4},
        {"rgb", {0x03, 10, 20, 30}, 3, 20, 10, 20, 30, 4},
        {"cmyk", {0x04, 0, 0, 0, 255}, 4, 1, 1, 1, 1, 5},
    };
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(c.name);
        macro::MacroFile file = macro::macroFromBytes(c.bytes);
        macro::FieldReader in{&file};
        image::ColorSpec color = macro::readColor(in);
        EXPECT_TRUE(in.ok);
        EXPECT_EQ(file.position, c.consumed);
        EXPECT_EQ(color.space, c.space);
        EXPECT_EQ(color.gray, c.gray);
        EXPECT_EQ(color.r, c.r);
        EXPECT_EQ(color.g, c.g);
        EXPECT_EQ(color.b, c.b);
        // One byte short of the record fails it.
        Bytes cut(c.bytes.begin(), c.bytes.end() - 1);
        // Only the ok flag is checked here, since readColor returns a color by value and has no
        // null result to signal failure.
        macro::MacroFile shortFile = macro::macroFromBytes(cut);
        macro::FieldReader shortIn{&shortFile};
        (void)macro::readColor(shortIn);
        EXPECT_FALSE(shortIn.ok);
    }
}

TEST(MacroReader, StringsKeepThirtyOneCharactersAndStopAtZero)
{
    // Braces make this a vector holding the single value 40, which is the length byte. Parentheses
    // would give forty zero bytes instead.
    Bytes long40{40};
    for (int i = 0; i < 40; ++i)
        long40.push_back(static_cast<std::uint8_t>('a' + i % 26));
    long40.push_back(0x99); // the next field
    macro::MacroFile file = macro::macroFromBytes(long40);
    macro::FieldReader in{&file};
    char text[image::kArgStringSize];
    macro::readString(in, text);
    EXPECT_TRUE(in.ok);
    // Letters repeat after 26, so the 31 kept characters are the alphabet followed by abcde.
    EXPECT_EQ(std::string(text), std::string("abcdefghijklmnopqrstuvwxyzabcde"));
    // All 40 announced characters are consumed, plus the length byte, although only 31 are kept.
    // Without that the next read would land inside the string instead of on 0x99.
    EXPECT_EQ(file.position, 41u);
    EXPECT_EQ(macro::readByte(in), 0x99);

    Bytes zero{5, 'a', 'b', 0, 'c', 'd'};
    file = macro::macroFromBytes(zero);
    in = macro::FieldReader{&file};
    macro::readString(in, text);
    EXPECT_TRUE(in.ok);
    EXPECT_STREQ(text, "ab");
    // A zero ends the text but not the field: the position still moves past the length byte and
    // all five characters, c and d included.
    EXPECT_EQ(file.position, 6u);

    Bytes cut{5, 'a', 'b'};
    file = macro::macroFromBytes(cut);
    in = macro::FieldReader{&file};
    macro::readString(in, text);
    EXPECT_FALSE(in.ok);
    // The two characters that were present are not left behind; a string that fails to read comes
    // out empty and terminated.
    EXPECT_STREQ(text, "");
}

TEST(MacroReader, OkFlagSkipsEveryReadAfterTheFirstShortOne)
{
    Bytes bytes{0x01};
    macro::MacroFile file = macro::macroFromBytes(bytes);
    macro::FieldReader in{&file};
    // A word needs two bytes and there is one, so the result is 0 rather than a value built from
    // half a word.
    EXPECT_EQ(macro::readWord(in), 0);
    EXPECT_FALSE(in.ok);
    // The byte that is there is not read any more.
    EXPECT_EQ(macro::readByte(in), 0);
    EXPECT_FALSE(in.ok);
}

// A brush block: style, shape, custom name, point count, has pressure, size, feather,
// resolution.
Bytes brushBlock(int style, int count, int pressure)
{
    // Fourteen bytes in all. The three-letter name puts the low byte of the point count at index 6
    // and its high byte at index 7. Size 20 is a word, feather 50 a single byte, and 0x2C, 0x01 is
    // resolution 300.
    return {static_cast<std::uint8_t>(style), 2, 3, 'a', 'b', 'c', static_cast<std::uint8_t>(count), 0,
            static_cast<std::uint8_t>(pressure), 20, 0, 50, 0x2C, 0x01};
}

Bytes operator+(Bytes a, const Bytes& b)
{
    // The left side is taken by value, so appending to it changes a copy and chained sums leave
    // their operands untouched.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(MacroReader, PaintBrushFieldsAndPointsUnchanged)
{
    // Three points of three words each, 18 bytes, because the block below sets the pressure flag.
    // The words include both signs and near-extreme values: 0x03, 0x80 is 0x8003, which reads as
    // -32765.
    Bytes points{0x01, 0x00, 0xFF, 0xFF, 0x10, 0x00, 0x02, 0x00, 0x03, 0x80, 0x20, 0x00, 0xFF, 0x7F, 0x00, 0x00, 0x30, 0x00};
    Bytes bytes = brushBlock(10, 3, 1) + Bytes{10, 5, 0x03, 1, 2, 3} + points;
    std::uint64_t consumed = 0;
    auto* args = static_cast<image::BrushArgs*>(readArgs(59, bytes, &consumed));
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_EQ(args->kind, image::kBrushKindPaint);
    EXPECT_STREQ(args->styleName, "Oil Paint");
    EXPECT_EQ(args->shape, 11508);
    EXPECT_STREQ(args->customShapeName, "abc");
    EXPECT_EQ(args->pointCount, 3);
    EXPECT_EQ(args->hasPressure, 1);
    EXPECT_EQ(args->size, 20);
    EXPECT_EQ(args->feather, 50);
    EXPECT_EQ(args->resolution, 300);
    EXPECT_EQ(args->opacity, image::opacityFromTransparency(10));
    EXPECT_EQ(args->mergeMode, 5);
    EXPECT_EQ(args->color.r, 1);
    // The carried mask records which optional fields this command's layout supplies. Here the tail
    // after the brush block gives transparency, merge mode and color, but no pressure value.
    EXPECT_EQ(args->carried, image::kCarriesOpacity | image::kCarriesMergeMode | image::kCarriesColor);
    const std::int16_t expected[] = {1, -1, 16, 2, -32765, 32, 32767, 0, 48};
    ASSERT_NE(args->points, nullptr);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(args->points[i], expected[i]) << i;
    release(59, args);
}

TEST(MacroReader, BrushPointBlockSizeFollowsThePressureFlag)
{
    struct Case {
        int pressure;
        std::size_t pointBytes;
    };
    // Three points take 3 * 3 * 2 = 18 bytes with pressure and 3 * 2 * 2 = 12 without. The value 7
    // shows that any nonzero flag, not just 1, selects the larger size.
    for (Case c : {Case{1, 18}, Case{0, 12}, Case{7, 18}}) {
        SCOPED_TRACE(c.pressure);
        Bytes head = brushBlock(0, 3, c.pressure) + Bytes{0, 0, 0x01, 0x00, 0x00};
        Bytes full = head + Bytes(c.pointBytes, 0x11);
        std::uint64_t consumed = 0;
        // The trailing 0xAB belongs to nothing, so a reader that took too many bytes would show up
        // in the consumed count.
        image::CommandArgs* args = readArgs(59, full + Bytes{0xAB}, &consumed);
        ASSERT_NE(args, nullptr);
        EXPECT_EQ(consumed, full.size());
        release(59, args);
        // One byte short fails the command and leaves nothing behind.
        EXPECT_EQ(readArgs(59, Bytes(full.begin(), full.end() - 1)), nullptr);
    }
}

TEST(MacroReader, StyleIndexesResolveToTheirNames)
{
    // The same index can mean different styles in different rows, so a case needs both. The tail
    // varies too: five bytes for rows 59, 60 and 64, two for rows 63, 65 and 66.
    struct Case {
        int row;
        int index;
        const char* name;
        Bytes tail; // fields after the block
    };
    const Case cases[] = {
        {59, 40, "Solid", {0, 0, 1, 0, 0}},
        {59, 16, "WaterColor", {0, 0, 1, 0, 0}},
        {60, 3, "Wet Scatter", {0, 0, 1, 0, 0}},
        {63, 4, "Dry Brush Heavy", {0, 0}},
        {64, 0, "Airbrush Undo", {0, 0, 1, 0, 0}},
        {64, 4, "Airbrush Undo", {0, 0, 1, 0, 0}},
        {65, 9, "Default", {5, 0}},
        {66, 0, "Default", {5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "/" + std::to_string(c.index));
        auto* args = static_cast<image::BrushArgs*>(readArgs(c.row, brushBlock(c.index, 0, 0) + c.tail));
        ASSERT_NE(args, nullptr);
        EXPECT_STREQ(args->styleName, c.name);
        // A point count of zero leaves the pointer null instead of pointing to an empty array, so
        // code using the points has to go by the count.
        EXPECT_EQ(args->points, nullptr);
        release(c.row, args);
    }
    // The draw commands name their styles differently from the brush rows above: index 3 is Solid
    // here but Wet Scatter in row 60.
    for (auto [index, name] : {std::pair{2, "Dotted"}, std::pair{3, "Solid"}}) {
        Bytes draw{0, static_cast<std::uint8_t>(index), 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0};
        auto* args = static_cast<image::DrawArgs*>(readArgs(73, draw));
        ASSERT_NE(args, nullptr);
        EXPECT_STREQ(args->styleName, name);
        release(73, args);
    }
}

TEST(MacroReader, SharpenAndSmoothCarryPressureOnly)
{
    auto* args = static_cast<image::BrushArgs*>(readArgs(66, brushBlock(0, 0, 0) + Bytes{0x34, 0x12}));
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(args->kind, image::kBrushKindSmooth);
    EXPECT_EQ(args->pressure, 0x1234);
    EXPECT_EQ(args->carried, image::kCarriesPressure);
    // The bytes hold no transparency for this command, so opacity keeps its full value; the
    // carried mask is what tells that it did not come from the file.
    EXPECT_EQ(args->opacity, 255);
    release(66, args);
}

TEST(MacroReader, DrawPencilPointsAreSignedAndOpen)
{
    // Fill mode, style, shape and an empty name come first, then size, feather, transparency,
    // merge mode, an RGB fill color, a gray outline color, resolution, point count and two points.
    // The colors vary in length, so everything after them shifts with their space bytes.
    Bytes bytes{2, 1, 0, 0, 10, 0, 25, 50, 4, 3, 9, 8, 7, 1, 0x40, 0x00, 75, 0, 2, 0, 0xFF, 0xFF, 0x0A, 0x00, 0x00, 0x80, 0xFF, 0x7F};
    auto* args = static_cast<image::DrawArgs*>(readArgs(73, bytes));
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(args->fillMode, 2);
    EXPECT_STREQ(args->styleName, "Scatter");
    EXPECT_EQ(args->shape, 11506);
    EXPECT_EQ(args->size, 10);
    EXPECT_EQ(args->feather, 25);
    EXPECT_EQ(args->opacity, image::opacityFromTransparency(50));
    EXPECT_EQ(args->mergeMode, 4);
    EXPECT_EQ(args->fillColor.r, 9);
    EXPECT_EQ(args->outlineColor.gray, 0x40);
    EXPECT_EQ(args->resolution, 75);
    EXPECT_EQ(args->closed, 0);
    ASSERT_EQ(args->pointCount, 2);
    EXPECT_EQ(args->points[0].x, -1);
    EXPECT_EQ(args->points[0].y, 10);
    EXPECT_EQ(args->points[1].x, -32768);
    EXPECT_EQ(args->points[1].y, 32767);
    release(73, args);

    // Rows 72 and 73 share one layout. Whether the figure is closed comes from the row, not from
    // the bytes, so the same input gives 1 here and 0 above.
    auto* closed = static_cast<image::DrawArgs*>(readArgs(72, bytes));
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->closed, 1);
    release(72, closed);
}

TEST(MacroReader, FixedLayouts)
{
    auto* gradient = static_cast<image::GradientArgs*>(readArgs(
        12, {0, 3, 75, 0, 1, 0, 2, 0, 3, 0, 4, 0, 1, 0, 0, 1, 255, 0, 5, 0, 0, 1, 0x80, 0, 1, 0}));
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->opacity, 255);
    EXPECT_EQ(gradient->mergeMode, 3);
    EXPECT_EQ(gradient->resolution, 75);
    EXPECT_EQ(gradient->startX, 1);
    EXPECT_EQ(gradient->startY, 2);
    EXPECT_EQ(gradient->endX, 3);
    EXPECT_EQ(gradient->endY, 4);
    EXPECT_EQ(gradient->startColor.gray, 0);
    EXPECT_EQ(gradient->endColor.gray, 255);
    // The type byte 5 is translated on reading; the record holds 13006 and not the stored number.
    EXPECT_EQ(gradient->type, 13006);
    EXPECT_EQ(gradient->repetitions, 0);
    EXPECT_EQ(gradient->mirror, 1);
    EXPECT_EQ(gradient->midpoint, 128);
    EXPECT_EQ(gradient->hslFlag, 1);
    release(12, gradient);

    auto* shape = static_cast<image::ShapeMaskArgs*>(readArgs(28, {1, 3, 0, 0, 0xFF, 0xFF, 2, 0, 3, 0, 4, 0}));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->figure, 1);
    EXPECT_EQ(shape->maskMode, 3);
    EXPECT_EQ(shape->x0, 65535); // a word, not signed
    EXPECT_EQ(shape->y1, 4);
    release(28, shape);

    auto* freehand = static_cast<image::FreehandMaskArgs*>(readArgs(29, {2, 1, 0, 0, 1, 0, 0xFE, 0xFF, 3, 0}));
    ASSERT_NE(freehand, nullptr);
    EXPECT_EQ(freehand->maskMode, 2);
    EXPECT_EQ(freehand->option, 1);
    ASSERT_EQ(freehand->pointCount, 1);
    // Freehand points are signed, unlike the corners of the shape mask: 0xFE, 0xFF is -2 here,
    // while 0xFF, 0xFF was 65535 there.
    EXPECT_EQ(freehand->points[0].x, -2);
    EXPECT_EQ(freehand->points[0].y, 3);
    release(29, freehand);

    auto* smart = static_cast<image::SmartMaskArgs*>(
        readArgs(30, {0, 0, 5, 0, 6, 0, 3, 1, 2, 3, 2, 0, 30, 0, 40, 0, 1, 0}));
    ASSERT_NE(smart, nullptr);
    EXPECT_EQ(smart->seedX, 5);
    EXPECT_EQ(smart->seedY, 6);
    EXPECT_EQ(smart->color.b, 3);
    EXPECT_EQ(smart->mode, 2);
    EXPECT_EQ(smart->tolerance, 30);
    EXPECT_EQ(smart->softness, 40);
    EXPECT_EQ(smart->colorModel, 1);
    release(30, smart);

    // Both rows get the same bytes and give kind 1, so the kind is taken from the first byte and
    // not from the row.
    for (int row : {46, 47}) {
        auto* feather = static_cast<image::FeatherArgs*>(readArgs(row, {1, 0, 75, 0, 8, 0, 200, 0}));
        ASSERT_NE(feather, nullptr);
        EXPECT_EQ(feather->kind, 1);
        EXPECT_EQ(feather->resolution, 75);
        EXPECT_EQ(feather->width, 8);
        EXPECT_EQ(feather->level, 200);
        release(row, feather);
    }
}

// Full argument bytes of every command with arguments.
struct FullArgs {
    int row;
    Bytes bytes;
};

// Every list must be exactly as long as its command reads, since the test below expects the full
// list to succeed and each shorter prefix to fail. A list with spare bytes at its end would break
// that. The brush entries have the pressure flag off, so two points take the eight bytes of
// twoPoints.
std::vector<FullArgs> everyArgumentLayout()
{
    Bytes paintTail{0, 0, 3, 1, 2, 3};
    Bytes twoPoints{1, 0, 2, 0, 3, 0, 4, 0};
    return {
        {12, {0, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 1, 0, 0, 4, 1, 2, 3, 4, 0, 1, 0, 0, 0x80, 0, 0, 0}},
        {13, {0, 0, 2, 1, 2, 3}},
        {28, {0, 2, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0}},
        {29, {2, 0, 0, 0, 2, 0, 1, 0, 2, 0, 3, 0, 4, 0}},
        {30, {0, 0, 1, 0, 2, 0, 1, 9, 0, 2, 0, 10, 0, 20, 0, 0, 0}},
        {46, {0, 0, 0, 0, 4, 0, 1, 0}},
        {47, {1, 0, 0, 0, 4, 0, 1, 0}},
        {59, brushBlock(1, 2, 0) + paintTail + twoPoints},
        {60, brushBlock(1, 2, 0) + paintTail + twoPoints},
        {63, brushBlock(1, 2, 0) + Bytes{0, 0} + twoPoints},
        {64, brushBlock(1, 2, 0) + paintTail + twoPoints},
        {65, brushBlock(1, 2, 0) + Bytes{9, 0} + twoPoints},
        {66, brushBlock(1, 2, 0) + Bytes{9, 0} + twoPoints},
        {72, Bytes{0, 0, 0, 1, 'x', 4, 0, 0, 0, 0, 3, 1, 2, 3, 1, 7, 0, 0, 0, 2, 0} + twoPoints},
        {73, Bytes{0, 0, 0, 1, 'x', 4, 0, 0, 0, 0, 3, 1, 2, 3, 1, 7, 0, 0, 0, 2, 0} + twoPoints},
    };
}

TEST(MacroReader, EveryCutShortArgumentListFailsAndFreesItsRecord)
{
    for (const FullArgs& full : everyArgumentLayout()) {
        SCOPED_TRACE(full.row);
        std::uint64_t consumed = 0;
        // The extra 0xEE shows that the reader stops at the end of its own layout and not at the
        // end of the file.
        image::CommandArgs* args = readArgs(full.row, full.bytes + Bytes{0xEE}, &consumed);
        ASSERT_NE(args, nullptr);
        EXPECT_EQ(consumed, full.bytes.size());
        release(full.row, args);
        // Every shorter prefix fails and keeps nothing of what it read.
        for (std::size_t n = 0; n < full.bytes.size(); ++n) {
            const Bytes prefix(full.bytes.begin(), full.bytes.begin() + static_cast<long>(n));
            // The figure is taken after the prefix has been copied, so the copy's own buffer is in
            // both readings. Sampling earlier would make it look like memory kept by the reader.
            const std::size_t before = testing_support::liveHeap();
            EXPECT_EQ(readArgs(full.row, prefix), nullptr) << "prefix " << n;
            EXPECT_EQ(testing_support::liveHeap(), before) << "prefix " << n << " kept memory";
        }
    }
}

TEST(MacroReader, PointCountBeyondTheFileFailsWithoutReadingIt)
{
    // 65535 points announced, four bytes present.
    Bytes bytes{2, 0, 0, 0, 0xFF, 0xFF, 1, 0, 2, 0};
    EXPECT_EQ(readArgs(29, bytes), nullptr);
    Bytes brush = brushBlock(0, 0xFF, 1) + Bytes{0, 0, 1, 0, 0, 1, 2, 3, 4, 5, 6};
    // Together with the low byte 0xFF this announces 65535 points. With the pressure flag set they
    // would need 65535 * 6 = 393210 bytes, and six follow.
    brush[7] = 0xFF; // high byte of the point count
    EXPECT_EQ(readArgs(59, brush), nullptr);
}

TEST(MacroReader, FixedFieldsAreSetAndSetAgainOnAnExistingRecord)
{
    struct RotateCase {
        int row;
        double angle;
    };
    // These rows store no arguments, so an empty file is enough and the angle depends on the row
    // alone. The second and third angles are two and three times the first.
    for (RotateCase c : {RotateCase{0, 5898240.0}, RotateCase{1, 11796480.0}, RotateCase{2, 17694720.0}}) {
        auto* args = static_cast<image::RotateArgs*>(readArgs(c.row, {}));
        ASSERT_NE(args, nullptr);
        EXPECT_EQ(args->angle, c.angle);
        args->angle = 1.0;
        args->option = 9;
        // With a record passed in, the reader returns that same record with its fixed values
        // written again, and it needs no file. This undoes changes made to the record since the
        // last run, such as the 1.0 and 9 above.
        EXPECT_EQ(macro::commandRow(c.row)->reader(args, nullptr), args);
        EXPECT_EQ(args->angle, c.angle);
        EXPECT_EQ(args->option, 0);
        release(c.row, args);
    }
    // Two expected flags whose meaning depends on the loop: horizontal and vertical for the mirror
    // rows, towardTop and oneStep for the ordering rows.
    struct PairCase {
        int row;
        int first;
        int second;
    };
    for (PairCase c : {PairCase{8, 1, 0}, PairCase{9, 0, 1}, PairCase{10, 1, 1}}) {
        auto* args = static_cast<image::MirrorArgs*>(readArgs(c.row, {}));
        ASSERT_NE(args, nullptr);
        EXPECT_EQ(args->horizontal, c.first);
        EXPECT_EQ(args->vertical, c.second);
        release(c.row, args);
    }
    for (PairCase c : {PairCase{36, 1, 1}, PairCase{77, 0, 1}, PairCase{78, 1, 0}, PairCase{79, 0, 0}}) {
        auto* args = static_cast<image::OrderObjectsArgs*>(readArgs(c.row, {}));
        ASSERT_NE(args, nullptr);
        EXPECT_EQ(args->towardTop, c.first);
        EXPECT_EQ(args->oneStep, c.second);
        release(c.row, args);
    }
    for (int row : {14, 15}) {
        // The byte 0x55 must be ignored. Read as a transparency of 85 it would give opacity 38
        // instead of the fixed 255.
        auto* args = static_cast<image::TintFillArgs*>(readArgs(row, {0x55}));
        ASSERT_NE(args, nullptr);
        EXPECT_EQ(args->opacity, 255);
        EXPECT_EQ(args->mergeMode, 0);
        EXPECT_EQ(args->color.gray, 255);
        EXPECT_EQ(args->color.r, 255);
        EXPECT_EQ(args->color.c, 0);
        args->opacity = 3;
        macro::commandRow(row)->reader(args, nullptr);
        EXPECT_EQ(args->opacity, 255);
        release(row, args);
    }
    // Commands with arguments give an existing record back unchanged.
    auto* tint = static_cast<image::TintFillArgs*>(readArgs(13, {50, 1, 1, 9, 0}));
    ASSERT_NE(tint, nullptr);
    // Unlike the fixed rows, this reader must not reset anything: the values came from the file,
    // and no file is given this time to read them from again.
    EXPECT_EQ(macro::commandRow(13)->reader(tint, nullptr), tint);
    EXPECT_EQ(tint->color.gray, 9);
    release(13, tint);
}

} // namespace
