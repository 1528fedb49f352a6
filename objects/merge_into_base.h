#pragma once
// Merging floating objects into the base object, shared by the combine commands and
// by leaving the mask channel. Internal to the objects folder.

namespace image {
struct Document;
} // namespace image

namespace objects {

// Composes every floating object (or, with selectedOnly, the selection) into the
// base object's pixels over the union of their rectangles clamped to the base, marks
// them deleted and records the change under commandId, which frees them. 0 when
// there is nothing to merge or no row can be had; nothing is changed then.
[[nodiscard]] int mergeIntoBase(image::Document* document, int commandId, bool selectedOnly);

} // namespace objects
