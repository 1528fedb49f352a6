/*
 * Builds the command table as one compile-time constant, so that facts of a row can be used in
 * constant expressions and mistakes in the table stop the build. Small row builders fill in the
 * descriptors, each fixing the fields its kind of row has no say in, and static asserts check the
 * result. During playback readCommand takes the reader from a row, executeCommand the executor,
 * and createNode and releaseArgs the record size and the array functions. commandByte searches the
 * same rows during compilation.
 */
#pragma once
// The rows of the command table, visible to the compiler wherever a fact of a row
// is needed as a constant (the painter writes command bytes by their names).

#include <array>
#include <cstdint>
#include <string_view>

#include "brush/commands.h"
#include "draw/commands.h"
#include "fill/commands.h"
#include "image/pixel_type.h"
#include "image/new_image.h"
#include "image/undo_commands.h"
#include "macro/command_table.h"
#include "macro/readers.h"
#include "mask/commands.h"
#include "objects/commands.h"
#include "transform/commands.h"

namespace macro {
namespace rows {

// One executor serves every brush row.
constexpr image::CommandExecutor kBrushExecutor = brush::executeBrush;
constexpr image::CommandExecutor kEditUndoExecutor = image::executeEditUndo;
constexpr image::CommandExecutor kMaskUndoExecutor = image::executeMaskUndo;
constexpr image::CommandExecutor kEditApplyExecutor = image::executeEditApply;

// For commands whose arguments follow the byte. The size must be that of the record the reader
// builds, because createNode copies exactly that many bytes. destroy and copy belong together:
// with destroy alone, a copied record would share its arrays with the source and both releases
// would free them. brushStroke keeps the stroke's rectangle out of executeCommand's repaint.
constexpr CommandDescriptor argsRow(int row, std::string_view name, int id, CommandReader reader,
                                    image::CommandExecutor executor, std::size_t size, Work work,
                                    CommandDestroy destroy = nullptr, CommandCopyArrays copy = nullptr,
                                    bool brushStroke = false)
{
    // The values follow the member order of CommandDescriptor, in which the two array functions
    // come before the size, not the parameter order above.
    return {row, name, id, BinaryForm::Arguments, reader, executor, destroy, copy, size, brushStroke, work};
}

// For commands that are a lone byte in the file. A reader is needed all the same: readCommand
// takes a null one as the end of the stream, and executeCommand returns before the executor when
// there is no record.
constexpr CommandDescriptor plainRow(int row, std::string_view name, int id, CommandReader reader,
                                     image::CommandExecutor executor, std::size_t size, Work work = Work::Command)
{
    // With no destroy and no copyArrays, such a record must own no arrays: releaseArgs would leak
    // them and a copied record would share them.
    return {row, name, id, BinaryForm::NoArguments, reader, executor, nullptr, nullptr, size, false, work};
}

// Arguments only in the text form; no executor is built for these in this system.
constexpr CommandDescriptor textRow(int row, std::string_view name, bool brushStroke)
{
    // The null reader makes readCommand end the stream here, and the form makes endForRow report
    // TextOnly. A node for such a row can still be created by its id; executeCommand then returns
    // 1 without running anything, because the executor is null.
    return {row, name, 0, BinaryForm::TextOnly, nullptr, nullptr, nullptr, nullptr,
            sizeof(image::CommandArgs), brushStroke, Work::Command};
}

// NewImage has no binary form either; the host calls its executor directly.
constexpr CommandDescriptor newImageRow(int row, std::string_view name)
{
    // Unlike the other rows of this form it has an executor, so a node with a record and the id
    // 32600 + 52 = 32652 does run under executeCommand. Byte 52 in a file still ends the stream,
    // because the reader is null.
    return {row, name, 0, BinaryForm::TextOnly, nullptr, image::executeNewImage, nullptr, nullptr,
            sizeof(image::NewImageArgs), false, Work::Command};
}

// Differs from textRow in its form, which endForRow turns into StreamEnd::NoReader, and in having
// no brush variant. Either kind stops a macro at its byte.
constexpr CommandDescriptor noReaderRow(int row, std::string_view name)
{
    return {row, name, 0, BinaryForm::NoReader, nullptr, nullptr, nullptr, nullptr,
            sizeof(image::CommandArgs), false, Work::Command};
}

// An entry's position is its command byte, so inserting one in the middle would change the meaning
// of existing macros. TintFill and Clear run the same executor, Clear and Cut use the same reader,
// and both feather rows use readFeather, so a change to one of these functions reaches its other
// rows too. EraserBrush is both row 64, with a reader, and text-only row 70; lookups by name
// settle on 64. An idNumber of 0 does not mark a dead row: EditUndo has it and still has an
// executor.
inline constexpr std::array<CommandDescriptor, kCommandCount> kTable{{
    plainRow(0, "Rotate90", 30361, readRotate90, transform::executeRotate90, sizeof(image::RotateArgs), Work::WholePicture),
    plainRow(1, "Rotate180", 30362, readRotate180, transform::executeRotate180, sizeof(image::RotateArgs), Work::WholePicture),
    plainRow(2, "Rotate270", 30363, readRotate270, transform::executeRotate270, sizeof(image::RotateArgs), Work::WholePicture),
    textRow(3, "Rotate", false),
    noReaderRow(4, "OpenFile"),
    noReaderRow(5, "Size"),
    plainRow(6, "Invert", 30368, readHeaderOnly, fill::executeInvert, sizeof(image::CommandArgs), Work::WholePicture),
    noReaderRow(7, "Expand"),
    plainRow(8, "MirrorHorizontally", 30365, readMirrorHorizontally, transform::executeMirrorHorizontally, sizeof(image::MirrorArgs), Work::WholePicture),
    plainRow(9, "MirrorVertically", 30366, readMirrorVertically, transform::executeMirrorVertically, sizeof(image::MirrorArgs), Work::WholePicture),
    plainRow(10, "MirrorDiagonally", 30367, readMirrorDiagonally, transform::executeMirrorDiagonally, sizeof(image::MirrorArgs), Work::WholePicture),
    noReaderRow(11, "Convert"),
    argsRow(12, "Gradient", 30330, readGradient, fill::executeGradient, sizeof(image::GradientArgs), Work::WholePicture),
    argsRow(13, "TintFill", 30332, readTintFill, fill::executeTintFill, sizeof(image::TintFillArgs), Work::WholePicture),
    plainRow(14, "Clear", 30302, readClear, fill::executeTintFill, sizeof(image::TintFillArgs), Work::WholePicture),
    plainRow(15, "Cut", 30303, readClear, fill::executeCut, sizeof(image::TintFillArgs), Work::WholePicture),
    textRow(16, "TextureFill", false),
    textRow(17, "SmartFill", false),
    textRow(18, "ContrastBrightness", false),
    textRow(19, "ColorBalance", false),
    textRow(20, "Map", false),
    noReaderRow(21, "OpenFileLowRes"),
    noReaderRow(22, "SaveFile"),
    noReaderRow(23, ""),
    textRow(24, "ToneBalance", false),
    textRow(25, "Posterize", false),
    textRow(26, "HueMap", false),
    textRow(27, "ApplyCalibration", false),
    argsRow(28, "ShapeMask", 30400, readShapeMask, mask::executeShapeMask, sizeof(image::ShapeMaskArgs), Work::MaskRect),
    argsRow(29, "FreehandMask", 30402, readFreehandMask, mask::executeFreehandMask, sizeof(image::FreehandMaskArgs), Work::MaskPoints, destroyFreehandMask, copyFreehandMaskArrays, false),
    argsRow(30, "SmartMask", 30404, readSmartMask, fill::executeSmartMask, sizeof(image::SmartMaskArgs), Work::WholePicture),
    textRow(31, "TransformMask", false),
    textRow(32, "TransformObjects", false),
    textRow(33, "SelectObjects", false),
    textRow(34, "MoveObjects", false),
    textRow(35, "SetObjectsTransparency", false),
    plainRow(36, "OrderObjectsUp", 0, readOrderObjectsUp, objects::executeOrderObjectsUp, sizeof(image::OrderObjectsArgs)),
    plainRow(37, "GroupObjects", 30443, readHeaderOnly, objects::executeGroupObjects, sizeof(image::CommandArgs)),
    plainRow(38, "DuplicateObjects", 30421, readHeaderOnly, objects::executeDuplicateObjects, sizeof(image::CommandArgs)),
    plainRow(39, "MergeMask", 30371, readHeaderOnly, mask::executeMergeMask, sizeof(image::CommandArgs)),
    noReaderRow(40, "PasteFrom"),
    noReaderRow(41, "Paste"),
    noReaderRow(42, "LoadMask"),
    noReaderRow(43, "Effect"),
    plainRow(44, "RemoveMask", 30408, readHeaderOnly, mask::executeRemoveMask, sizeof(image::CommandArgs)),
    plainRow(45, "InvertMask", 30407, readHeaderOnly, mask::executeInvertMask, sizeof(image::CommandArgs)),
    argsRow(46, "FeatherMask", 30374, readFeather, mask::executeFeatherMask, sizeof(image::FeatherArgs), Work::WholePicture),
    argsRow(47, "FeatherObject", 30422, readFeather, mask::executeFeatherObject, sizeof(image::FeatherArgs), Work::WholePicture),
    textRow(48, "Text", false),
    plainRow(49, "EditMaskChannel", 0, readHeaderOnly, objects::executeEditMaskChannel, sizeof(image::CommandArgs)),
    plainRow(50, "CombineObjects", 30369, readHeaderOnly, objects::executeCombineObjects, sizeof(image::CommandArgs)),
    textRow(51, "ActivateWindow", false),
    newImageRow(52, "NewImage"),
    plainRow(53, "EditUndo", 0, readHeaderOnly, kEditUndoExecutor, sizeof(image::CommandArgs)),
    plainRow(54, "MaskUndo", 0, readHeaderOnly, kMaskUndoExecutor, sizeof(image::CommandArgs)),
    plainRow(55, "EditApply", 0, readHeaderOnly, kEditApplyExecutor, sizeof(image::CommandArgs)),
    noReaderRow(56, "DisplayCmd"),
    textRow(57, "TransformImage", false),
    noReaderRow(58, "CopyToNewImage"),
    argsRow(59, "PaintBrush", 30310, readPaintBrush, kBrushExecutor, sizeof(image::BrushArgs), Work::BrushPoints, destroyBrush, copyBrushArrays, true),
    argsRow(60, "AirBrush", 30311, readAirBrush, kBrushExecutor, sizeof(image::BrushArgs), Work::BrushPoints, destroyBrush, copyBrushArrays, true),
    textRow(61, "CloneBrush", true),
    textRow(62, "TextureBrush", true),
    argsRow(63, "SmearBrush", 30314, readSmearBrush, kBrushExecutor, sizeof(image::BrushArgs), Work::BrushPoints, destroyBrush, copyBrushArrays, true),
    argsRow(64, "EraserBrush", 30315, readEraserBrush, kBrushExecutor, sizeof(image::BrushArgs), Work::BrushPoints, destroyBrush, copyBrushArrays, true),
    argsRow(65, "SharpenBrush", 30320, readSharpenBrush, kBrushExecutor, sizeof(image::BrushArgs), Work::BrushPoints, destroyBrush, copyBrushArrays, true),
    argsRow(66, "SmoothBrush", 30321, readSmoothBrush, kBrushExecutor, sizeof(image::BrushArgs), Work::BrushPoints, destroyBrush, copyBrushArrays, true),
    textRow(67, "LightenBrush", true),
    textRow(68, "DarkenBrush", true),
    textRow(69, "PaintOnMaskBrush", true),
    textRow(70, "EraserBrush", true),
    textRow(71, "DrawShape", false),
    argsRow(72, "DrawFreehand", 30342, readDrawFreehand, draw::executeDrawFreehand, sizeof(image::DrawArgs), Work::DrawPoints, destroyDraw, copyDrawArrays, false),
    argsRow(73, "DrawPencil", 30340, readDrawPencil, draw::executeDrawPencil, sizeof(image::DrawArgs), Work::DrawPoints, destroyDraw, copyDrawArrays, false),
    textRow(74, "PaletteEdit", false),
    textRow(75, "ObjectAlign", false),
    textRow(76, "SetObjectsMergeMode", false),
    plainRow(77, "OrderObjectsDown", 0, readOrderObjectsDown, objects::executeOrderObjectsDown, sizeof(image::OrderObjectsArgs)),
    plainRow(78, "OrderObjectsToTop", 0, readOrderObjectsToTop, objects::executeOrderObjectsToTop, sizeof(image::OrderObjectsArgs)),
    plainRow(79, "OrderObjectsToBottom", 0, readOrderObjectsToBottom, objects::executeOrderObjectsToBottom, sizeof(image::OrderObjectsArgs)),
    plainRow(80, "CombineSelObjects", 30438, readHeaderOnly, objects::executeCombineSelObjects, sizeof(image::CommandArgs)),
    textRow(81, "ObjectPosition", false),
    plainRow(82, "ObjectLock", 30440, readHeaderOnly, objects::executeObjectLock, sizeof(image::CommandArgs)),
    plainRow(83, "ObjectCombineObjects", 30441, readHeaderOnly, objects::executeObjectCombineObjects, sizeof(image::CommandArgs)),
    noReaderRow(84, "PluginFilter"),
    textRow(85, "Crop", false),
    plainRow(86, "CropToMask", 30375, readHeaderOnly, objects::executeCropToMask, sizeof(image::CommandArgs), Work::WholePicture),
    plainRow(87, "CloseImage", 0, readHeaderOnly, objects::executeCloseImage, sizeof(image::CommandArgs)),
    noReaderRow(88, "SaveToAlbum"),
    plainRow(89, "RemoveHoles", 30378, readHeaderOnly, mask::executeRemoveHoles, sizeof(image::CommandArgs), Work::WholePicture),
    noReaderRow(90, "CreateClipObject"),
    textRow(91, "ChromaMask", false),
    textRow(92, "MaskSmooth", false),
    textRow(93, "MaskFromObject", false),
    plainRow(94, "ObjectFromMask", 30414, readHeaderOnly, objects::executeObjectFromMask, sizeof(image::CommandArgs)),
    plainRow(95, "ObjectUnLock", 30442, readHeaderOnly, objects::executeObjectUnLock, sizeof(image::CommandArgs)),
    plainRow(96, "UnGroupObjects", 30444, readHeaderOnly, objects::executeUnGroupObjects, sizeof(image::CommandArgs)),
    textRow(97, "PointEditMask", false),
    textRow(98, "SimilarMask", false),
    noReaderRow(99, "FastBits"),
    plainRow(100, "DeleteObjects", 30420, readHeaderOnly, objects::executeDeleteObjects, sizeof(image::CommandArgs)),
    textRow(101, "StrokeMask", true),
    textRow(102, "SelectObjectRelative", false),
    textRow(103, "ObjectLayering", false),
    noReaderRow(104, "CopyToClipboard"),
    textRow(105, "SaveMask", false),
    textRow(106, "Threshold", false),
    textRow(107, "HueShift", false),
    textRow(108, "EditText", false),
    textRow(109, "DiscardUndo", false),
}};
// commandRow indexes the array with the command byte, so the row number written in each entry has
// to match its position. Two swapped entries would otherwise give byte 59 the reader and executor
// of 60.
static_assert(image::keyedInOrder(kTable, [](const CommandDescriptor& d) { return d.row; }));

constexpr int countForm(BinaryForm form)
{
    int n = 0;
    for (const CommandDescriptor& d : kTable)
        n += d.form == form;
    return n;
}
// 15 + 33 = 48 rows can be carried in a macro file. Changing a row's form, say when a text-only
// command gains a reader, moves it from one count to another, and the numbers in both asserts have
// to change with it.
static_assert(countForm(BinaryForm::Arguments) == 15 && countForm(BinaryForm::NoArguments) == 33);
// The 44 are 43 rows from textRow and the one from newImageRow. With the 48 above, 44 + 18 = 62
// more rows make up all 110.
static_assert(countForm(BinaryForm::TextOnly) == 44 && countForm(BinaryForm::NoReader) == 18);

} // namespace rows

// One row per command byte 0..109.
inline constexpr const std::array<CommandDescriptor, kCommandCount>& kCommandTable = rows::kTable;

// The byte of the row named `name` that a macro file can carry; naming no such row
// does not compile.
consteval std::uint8_t commandByte(std::string_view name)
{
    // The form is tested along with the name because a name can repeat: for EraserBrush the loop
    // returns 64, while for LightenBrush, which is text-only, it finds nothing and goes on to the
    // throw. Rows end at 109, so the cast to a byte loses nothing.
    for (const CommandDescriptor& d : kCommandTable)
        if (d.name == name && (d.form == BinaryForm::Arguments || d.form == BinaryForm::NoArguments))
            return static_cast<std::uint8_t>(d.row);
    // A consteval call must be a constant expression, and one that reaches a throw is not, so the
    // compiler rejects the call and nothing is thrown at run time.
    throw "no row of that name can be carried in a macro file";
}

} // namespace macro
