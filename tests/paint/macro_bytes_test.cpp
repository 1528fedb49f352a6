// What the painter writes reads back through the macro reader to the fields it
// meant, for every command it writes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/command_args.h"
#include "macro/command_table.h"
#include "macro/macro_file.h"
#include "macro/player.h"
#include "macro/style_names.h"
#include "paint/macro_bytes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The record the reader makes of `bytes`, which hold one whole command; checks that
// the reader takes every byte and no more.
template <typename Args>
Args* readBack(const Bytes& bytes, int row)
{
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.front(), row);
    macro::MacroFile file = macro::macroFromBytes(bytes);
    // The first byte is the command's row, already used to choose the reader, so reading starts
    // right after it.
    file.position = 1;
    image::CommandArgs* args = macro::commandRow(row)->reader(nullptr, &file);
    // EXPECT, as ASSERT cannot be used in a function that returns a value. The test goes on after
    // a failure, so callers check for null themselves.
    EXPECT_NE(args, nullptr);
    // Catches both kinds of mismatch in length: bytes the reader left over and fields it read that
    // were not written.
    EXPECT_EQ(file.position, bytes.size());
    // The cast is unchecked, so Args must be the record type that this row's reader makes. The
    // caller takes the record and hands it to release().
    return static_cast<Args*>(args);
}

// releaseArgs wants the full command id, not the row, hence the added base. The row must be the
// one the record was read with.
void release(int row, image::CommandArgs* args) { macro::releaseArgs(macro::kCommandIdBase + row, args); }

void expectRgb(const image::ColorSpec& color, paint::Color8 want)
{
    EXPECT_EQ(color.space, image::kSpaceRgb);
    EXPECT_EQ(color.r, want.r);
    EXPECT_EQ(color.g, want.g);
    EXPECT_EQ(color.b, want.b);
}

// One brush command as handed to the painter, beside the values expected after reading it back.
// The two sets differ only where an input is out of range: size 70000 comes back as 65535, merge
// mode 25 as 19, and negative values as 0.
struct BrushCase {
    std::uint8_t command;
    int size, feather, transparency, mergeMode; // as given
    int wantSize, wantFeather, wantTransparency, wantMergeMode; // as the painter keeps them
};
constexpr BrushCase kBrushCases[] = {
    {paint::kPaintBrushByte, 35, 40, 15, 3, 35, 40, 15, 3},
    {paint::kAirBrushByte, 90, 0, 0, 19, 90, 0, 0, 19},
    {paint::kSmearBrushByte, 60, 100, 100, 0, 60, 100, 100, 0},
    // Out of range: held to what the fields can carry.
    {paint::kPaintBrushByte, 70000, 150, 120, 25, 65535, 100, 100, 19},
    {paint::kSmearBrushByte, -4, -1, -1, -1, 0, 0, 0, 0},
};

TEST(PainterMacroBytes, BrushesReadBackToTheirFields)
{
    for (const BrushCase& c : kBrushCases) {
        SCOPED_TRACE(std::to_string(c.command) + " size " + std::to_string(c.size));
        paint::BrushCommand command;
        command.command = c.command;
        command.styleIndex = 2;
        command.shape = 1;
        command.size = c.size;
        command.feather = c.feather;
        command.resolution = 125;
        command.transparency = c.transparency;
        command.mergeMode = c.mergeMode;
        command.color = {200, 30, 7};
        // Covers the origin, a negative coordinate and both ends of the signed 16-bit range.
        command.points = {{0, 0}, {799, 599}, {-12, 640}, {32767, -32768}};
        Bytes bytes;
        paint::appendBrush(bytes, command);
        auto* args = readBack<image::BrushArgs>(bytes, c.command);
        // Moves on to the next case instead of ending the test; readBack has already reported the
        // failure.
        if (!args)
            continue;
        EXPECT_EQ(std::string(args->styleName), macro::styleNameFor(c.command, 2));
        EXPECT_EQ(args->shape, image::kTipShapeBase + 1);
        EXPECT_EQ(std::string(args->customShapeName), "");
        EXPECT_EQ(args->hasPressure, 0);
        EXPECT_EQ(args->size, c.wantSize);
        EXPECT_EQ(args->feather, c.wantFeather);
        EXPECT_EQ(args->resolution, 125);
        // The command is given a transparency but the record holds an opacity, so the expected
        // value goes through the same conversion.
        EXPECT_EQ(args->opacity, image::opacityFromTransparency(c.wantTransparency));
        EXPECT_EQ(args->mergeMode, c.wantMergeMode);
        // The smear brush is left out, as its colour is not expected to come back.
        if (c.command != paint::kSmearBrushByte)
            expectRgb(args->color, command.color);
        // Fatal, because the loop below indexes four points. They lie flat as x, y pairs: point 2,
        // (-12, 640), is at indices 4 and 5.
        ASSERT_EQ(args->pointCount, 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(args->points[2 * i], command.points[static_cast<std::size_t>(i)].x);
            EXPECT_EQ(args->points[2 * i + 1], command.points[static_cast<std::size_t>(i)].y);
        }
        release(c.command, args);
    }
}

TEST(PainterMacroBytes, BrushWithNoPointsIsWholeAndEmpty)
{
    // The default command must already carry the paint brush byte, since readBack compares the
    // first byte with that row.
    paint::BrushCommand command;
    Bytes bytes;
    paint::appendBrush(bytes, command);
    auto* args = readBack<image::BrushArgs>(bytes, paint::kPaintBrushByte);
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(args->pointCount, 0);
    release(paint::kPaintBrushByte, args);
}

TEST(PainterMacroBytes, TintFillReadsBack)
{
    Bytes bytes;
    paint::appendTintFill(bytes, {240, 232, 210}, 30, 2);
    auto* args = readBack<image::TintFillArgs>(bytes, paint::kTintFillByte);
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(args->opacity, image::opacityFromTransparency(30));
    EXPECT_EQ(args->mergeMode, 2);
    expectRgb(args->color, {240, 232, 210});
    release(paint::kTintFillByte, args);
}

TEST(PainterMacroBytes, TitleIsSkippedAsTheHeaderAndKeepsAtMost255Bytes)
{
    // An empty title, a short one, the longest that fits the single length byte, and one that has
    // to be cut.
    for (std::size_t length : {std::size_t{0}, std::size_t{12}, std::size_t{255}, std::size_t{300}}) {
        SCOPED_TRACE(length);
        Bytes bytes;
        paint::appendTitle(bytes, std::string(length, 'a'));
        // A second command follows the title, so skipping the header has a boundary to stop at
        // rather than the end of the data.
        paint::appendTintFill(bytes, {}, 0, 0);
        const std::size_t kept = std::min<std::size_t>(length, 255);
        // Three bytes precede the title text and the tint fill takes 7. A title of 300 is cut to
        // 255, which gives 265 bytes in total.
        ASSERT_EQ(bytes.size(), 3 + kept + 7);
        EXPECT_EQ(bytes[2], kept);
        macro::MacroFile file = macro::macroFromBytes(bytes);
        // The return value and the file position must agree on the first byte after the title, for
        // example 15 for a title of 12.
        EXPECT_EQ(macro::skipMacroHeader(&file), 3 + kept);
        EXPECT_EQ(file.position, 3 + kept);
    }
}

} // namespace
