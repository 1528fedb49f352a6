/*
 * Checks the table of macro commands against lists written out by hand: which rows a macro file
 * can carry, and under which names and id numbers. The tests walk over the lists, look rows up by
 * number and by name and compare the descriptors they get. The remaining rows are covered by
 * exclusion, as a row missing from the file list must have no reader. A row that gains or loses
 * its reader therefore needs kFileRows and the expected count changed with it.
 */
#include <gtest/gtest.h>

#include <set>

#include "macro/command_table.h"

namespace {

// The row number is also the command's byte in a macro. The id is compared only for the rows of
// kFileRows, where 0 is an expected value like the others.
struct RowCase {
    int row;
    const char* name;
    int id;
};

// The rows a macro file can carry, with their id numbers.
constexpr RowCase kFileRows[] = {
    {0, "Rotate90", 30361}, {1, "Rotate180", 30362}, {2, "Rotate270", 30363}, {6, "Invert", 30368},
    {8, "MirrorHorizontally", 30365}, {9, "MirrorVertically", 30366}, {10, "MirrorDiagonally", 30367},
    {12, "Gradient", 30330}, {13, "TintFill", 30332}, {14, "Clear", 30302}, {15, "Cut", 30303},
    {28, "ShapeMask", 30400}, {29, "FreehandMask", 30402}, {30, "SmartMask", 30404},
    {36, "OrderObjectsUp", 0}, {37, "GroupObjects", 30443}, {38, "DuplicateObjects", 30421},
    {39, "MergeMask", 30371}, {44, "RemoveMask", 30408}, {45, "InvertMask", 30407},
    {46, "FeatherMask", 30374}, {47, "FeatherObject", 30422}, {49, "EditMaskChannel", 0},
    {50, "CombineObjects", 30369}, {53, "EditUndo", 0}, {54, "MaskUndo", 0}, {55, "EditApply", 0},
    {59, "PaintBrush", 30310}, {60, "AirBrush", 30311}, {63, "SmearBrush", 30314},
    {64, "EraserBrush", 30315}, {65, "SharpenBrush", 30320}, {66, "SmoothBrush", 30321},
    {72, "DrawFreehand", 30342}, {73, "DrawPencil", 30340}, {77, "OrderObjectsDown", 0},
    {78, "OrderObjectsToTop", 0}, {79, "OrderObjectsToBottom", 0}, {80, "CombineSelObjects", 30438},
    {82, "ObjectLock", 30440}, {83, "ObjectCombineObjects", 30441}, {86, "CropToMask", 30375},
    {87, "CloseImage", 0}, {89, "RemoveHoles", 30378}, {94, "ObjectFromMask", 30414},
    {95, "ObjectUnLock", 30442}, {96, "UnGroupObjects", 30444}, {100, "DeleteObjects", 30420},
};

TEST(CommandTable, FileRowsHaveTheirNamesIdsReadersAndExecutors)
{
    std::set<int> fileRows;
    for (const RowCase& c : kFileRows) {
        SCOPED_TRACE(c.name);
        const macro::CommandDescriptor* row = macro::commandRow(c.row);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->name, c.name);
        EXPECT_EQ(row->idNumber, c.id);
        EXPECT_NE(row->reader, nullptr);
        EXPECT_NE(row->executor, nullptr);
        EXPECT_GE(row->recordSize, sizeof(image::CommandArgs));
        // Names may repeat: row 70 is called EraserBrush too, and the lookup must still give row
        // 64, the one a file can carry.
        EXPECT_EQ(macro::commandByName(c.name), row);
        fileRows.insert(c.row);
    }
    // A row listed twice would fall together in the set and show up here as a smaller count.
    EXPECT_EQ(fileRows.size(), 48u);
    // Every other row has no reader, so its byte ends a macro.
    for (int b = 0; b < macro::kCommandCount; ++b) {
        if (!fileRows.count(b)) {
            EXPECT_EQ(macro::commandRow(b)->reader, nullptr) << b;
        }
    }
    // Row numbers end at 109, and a number outside the table gives null.
    EXPECT_EQ(macro::commandRow(110), nullptr);
    EXPECT_EQ(macro::commandRow(-1), nullptr);
}

TEST(CommandTable, OtherRowsKeepTheirNames)
{
    const RowCase others[] = {{3, "Rotate", 0}, {4, "OpenFile", 0}, {23, "", 0}, {52, "NewImage", 0},
                              {70, "EraserBrush", 0}, {101, "StrokeMask", 0}, {109, "DiscardUndo", 0}};
    for (const RowCase& c : others)
        EXPECT_EQ(macro::commandRow(c.row)->name, c.name) << c.row;
    // Neither of these two rows has a reader, yet their forms differ and must be kept apart.
    EXPECT_EQ(macro::commandRow(4)->form, macro::BinaryForm::NoReader);
    EXPECT_EQ(macro::commandRow(70)->form, macro::BinaryForm::TextOnly);
    // Row 23 has an empty name, but an empty name must not find it.
    EXPECT_EQ(macro::commandByName(""), nullptr);
    EXPECT_EQ(macro::commandByName("Rotate")->row, 3);
}

TEST(CommandTable, OnlyBrushRowsShowTheirOwnStrokes)
{
    // The six brushes of a file, the other styled brushes 61, 62 and 67 to 69, the
    // second EraserBrush row and StrokeMask.
    for (int b = 0; b < macro::kCommandCount; ++b)
        EXPECT_EQ(macro::commandRow(b)->brushStroke, (b >= 59 && b <= 70) || b == 101) << b;
    // The six brush rows of a file share one executor.
    for (int b : {60, 63, 64, 65, 66})
        EXPECT_EQ(macro::commandRow(b)->executor, macro::commandRow(59)->executor);
}

} // namespace
