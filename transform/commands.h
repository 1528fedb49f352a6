#pragma once
// Executors of the geometry commands: right-angle rotation of the whole picture and
// mirroring of the selected objects inside the selection. Each returns non-zero on
// success.

namespace image {
struct CommandArgs;
struct Document;
} // namespace image

namespace transform {

// One rotation for the three rotate rows; the angle comes from the record.
[[nodiscard]] int executeRotate(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeRotate90(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeRotate180(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeRotate270(image::Document* document, image::CommandArgs* args);

// One mirror for the three mirror rows; the flags come from the record.
[[nodiscard]] int executeMirror(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeMirrorHorizontally(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeMirrorVertically(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeMirrorDiagonally(image::Document* document, image::CommandArgs* args);

} // namespace transform
