#pragma once
// The executor shared by the brush commands of a macro: PaintBrush, AirBrush,
// SmearBrush, EraserBrush, SharpenBrush and SmoothBrush.

#include "image/command_args.h"

namespace brush {

// Replays the stroke of a BrushArgs record on `document`. Non-zero on success (also
// when the stroke was stopped early or had nothing to paint); sets the record's
// update flag and UpdateRect when it painted.
[[nodiscard]] int executeBrush(image::Document* document, image::CommandArgs* args);

// The style list of a brush kind (the rows no macro can carry included), or 0 for a
// number that names no kind.
int styleListOfKind(int kind);

} // namespace brush
