#pragma once
// Executors of the fill and colour commands: TintFill (13, also Clear 14), Cut (15),
// Invert (6), Gradient (12) and SmartMask (30); the palette installation Invert uses
// on palette documents; and the black fill the host clears the picture with between
// macros.

#include "image/rect.h"

namespace image {
struct CommandArgs;
struct Document;
struct Palette;
} // namespace image

namespace fill {

// Each gives non-zero on success and 0 on failure. The painting status (0 success,
// 1 out of memory, 2 stopped, 6 nothing to work on) is left in the record's work2;
// the changed rectangle is reported through update flags bit 0 and the UpdateRect
// (for TintFill, Clear and Gradient one column wider and one row taller than the
// painted area).
[[nodiscard]] int executeTintFill(image::Document* document, image::CommandArgs* args); // TintFillArgs
[[nodiscard]] int executeCut(image::Document* document, image::CommandArgs* args);      // TintFillArgs
[[nodiscard]] int executeInvert(image::Document* document, image::CommandArgs* args);   // header only
[[nodiscard]] int executeGradient(image::Document* document, image::CommandArgs* args); // GradientArgs
[[nodiscard]] int executeSmartMask(image::Document* document, image::CommandArgs* args); // SmartMaskArgs

// Gives every object of the document (deleted ones too) a copy of `palette`, records
// each object's whole rectangle under `commandId`, and drops the document's cached
// inverse table. The pixels keep their indices. Gives 0 (it has no failure of its own).
int installPalette(image::Document* document, const image::Palette& palette, int commandId);

// The fill half of the host's clear between macros: paints the selection (the whole
// base object once the selection mask is gone) black with opacity 255 in NORMAL mode,
// as TintFill does, under TintFill's id. Gives the rectangle to repaint (one larger
// than the painted area, as TintFill reports it), or the empty rectangle when nothing
// was painted.
image::Rect clearToBlack(image::Document* document);

} // namespace fill
