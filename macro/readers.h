#pragma once
// The readers, destroy functions and array copiers that the command table's rows name.

#include "image/command_args.h"
#include "macro/macro_file.h"

namespace macro {

// Commands with arguments in the file.
image::CommandArgs* readGradient(image::CommandArgs* existing, MacroFile* file);
image::CommandArgs* readTintFill(image::CommandArgs* existing, MacroFile* file);
image::CommandArgs* readShapeMask(image::CommandArgs* existing, MacroFile* file);
image::CommandArgs* readFreehandMask(image::CommandArgs* existing, MacroFile* file);
image::CommandArgs* readSmartMask(image::CommandArgs* existing, MacroFile* file);
image::CommandArgs* readFeather(image::CommandArgs* existing, MacroFile* file);
image::CommandArgs* readPaintBrush(image::CommandArgs* existing, MacroFile* file);
image::CommandArgs* readAirBrush(image::CommandArgs* existing, MacroFile* file);
image::CommandArgs* readSmearBrush(image::CommandArgs* existing, MacroFile* file);
image::CommandArgs* readEraserBrush(image::CommandArgs* existing, MacroFile* file);
image::CommandArgs* readSharpenBrush(image::CommandArgs* existing, MacroFile* file);
image::CommandArgs* readSmoothBrush(image::CommandArgs* existing, MacroFile* file);
image::CommandArgs* readDrawFreehand(image::CommandArgs* existing, MacroFile* file);
image::CommandArgs* readDrawPencil(image::CommandArgs* existing, MacroFile* file);

// Commands without bytes in the file whose records carry fixed fields.
image::CommandArgs* readRotate90(image::CommandArgs* existing, MacroFile* file);
image::CommandArgs* readRotate180(image::CommandArgs* existing, MacroFile* file);
image::CommandArgs* readRotate270(image::CommandArgs* existing, MacroFile* file);
image::CommandArgs* readMirrorHorizontally(image::CommandArgs* existing, MacroFile* file);
image::CommandArgs* readMirrorVertically(image::CommandArgs* existing, MacroFile* file);
image::CommandArgs* readMirrorDiagonally(image::CommandArgs* existing, MacroFile* file);
image::CommandArgs* readClear(image::CommandArgs* existing, MacroFile* file); // Clear and Cut
image::CommandArgs* readOrderObjectsUp(image::CommandArgs* existing, MacroFile* file);
image::CommandArgs* readOrderObjectsDown(image::CommandArgs* existing, MacroFile* file);
image::CommandArgs* readOrderObjectsToTop(image::CommandArgs* existing, MacroFile* file);
image::CommandArgs* readOrderObjectsToBottom(image::CommandArgs* existing, MacroFile* file);
// The other commands without arguments: the header alone.
image::CommandArgs* readHeaderOnly(image::CommandArgs* existing, MacroFile* file);

// Point arrays: freed by destroy, duplicated for a copied record by copy.
void destroyFreehandMask(image::CommandArgs* args);
void destroyBrush(image::CommandArgs* args);
void destroyDraw(image::CommandArgs* args);
[[nodiscard]] int copyFreehandMaskArrays(image::CommandArgs* copy);
[[nodiscard]] int copyBrushArrays(image::CommandArgs* copy);
[[nodiscard]] int copyDrawArrays(image::CommandArgs* copy);

} // namespace macro
