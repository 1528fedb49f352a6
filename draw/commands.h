#pragma once
// Executors of the drawing commands carried by macros: DrawFreehand (byte 72), a
// closed freehand figure filled, outlined or both, and DrawPencil (byte 73), open
// freehand lines laid with the stroke engine.

namespace image {
struct CommandArgs;
struct Document;
} // namespace image

namespace draw {

// Both give 1 on success (update flag 1, UpdateRect set) and 0 on failure.
[[nodiscard]] int executeDrawFreehand(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeDrawPencil(image::Document* document, image::CommandArgs* args);

} // namespace draw
