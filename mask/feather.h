#pragma once
// Feathering an object's own mask (for the base object, the selection mask): the
// whole mask blurred, or its edge pulled inward through a blurred band around the
// outside of the selection.

#include "image/rect.h"
#include "mask/status.h"

namespace image {
struct Document;
struct ImageObject;
} // namespace image

namespace mask {

// The id the feather operations record their changes under.
constexpr int kFeatherCommandId = 30374;

// Kind 0 blurs the mask over its bounding rectangle with radius
// clamp((width + 1) / 2, 0, 24); any other kind darkens the mask's edge through a
// band stamped around it and blurred. *changed gets the changed rectangle in
// document coordinates. NothingToDo when the object has no mask.
Status featherObjectMask(image::Document* document, image::ImageObject* object, int kind, int width, int level,
                         bool noUndo, image::Rect* changed);

} // namespace mask
