#pragma once
// Executors of the mask commands carried by macros: the figures ShapeMask (28) and
// FreehandMask (29), and the editing commands InvertMask (45), RemoveMask (44),
// MergeMask (39), RemoveHoles (89), FeatherMask (46) and FeatherObject (47).

#include "image/rect.h"

namespace image {
struct CommandArgs;
struct Document;
} // namespace image

namespace mask {

// Each gives non-zero on success and 0 on failure, and reports the rectangle it
// changed in the record (update flags bit 4, or bit 0 for the object masks).
[[nodiscard]] int executeShapeMask(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeFreehandMask(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeInvertMask(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeRemoveMask(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeMergeMask(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeRemoveHoles(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeFeatherMask(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeFeatherObject(image::Document* document, image::CommandArgs* args);

// Drops the document's selection mask as RemoveMask does, without a command record:
// the host clears the picture between macros with it. Gives the rectangle to repaint
// (the union of the painting enumeration's objects), or the empty rectangle when
// there was no selection mask.
image::Rect removeSelectionMask(image::Document* document, int commandId);

} // namespace mask
