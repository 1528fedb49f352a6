#pragma once
// What the freehand and pencil commands share: their style, set up from the
// command's arguments, and their points converted to the document's resolution.

#include "brush/style.h"
#include "draw/path.h"
#include "image/command_args.h"

namespace draw {

// The widest tip a drawing command lays, as for the brushes: a larger size from a
// file would make tips and dabs of gigabytes.
constexpr int kMaxDrawSize = 4095;

// Loads the style from `listId` and applies the command's size (converted to the
// document's resolution), shape, opacity, merge mode, feather (0 on palette
// documents) and fill colour. Both colours get their palette index for the document.
// Null when the style cannot be loaded or the size is above kMaxDrawSize.
brush::BrushStylePtr loadDrawStyle(image::Document* document, image::DrawArgs* args, int listId);

// The command's points as one path, converted to the document's resolution R as
// trunc(R x / r + 0.4999999) when r is not 0 and differs. 0 when the path cannot grow.
[[nodiscard]] int pathFromDrawArgs(const image::Document* document, const image::DrawArgs& args, bool closed,
                                   Path* path);

} // namespace draw
