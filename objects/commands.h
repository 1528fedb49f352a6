#pragma once
// Executors of the object commands: stacking order, groups and locks, duplicating,
// deleting, merging, floating the selection, the mask channel and cropping. Each
// returns 1 on success and 0 on failure and reports its effect through the record's
// update flags and UpdateRect.

namespace image {
struct CommandArgs;
struct Document;
} // namespace image

namespace objects {

[[nodiscard]] int executeOrderObjectsUp(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeOrderObjectsDown(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeOrderObjectsToTop(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeOrderObjectsToBottom(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeGroupObjects(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeUnGroupObjects(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeObjectLock(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeObjectUnLock(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeDuplicateObjects(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeDeleteObjects(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeCombineObjects(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeCombineSelObjects(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeObjectCombineObjects(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeObjectFromMask(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeEditMaskChannel(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeCropToMask(image::Document* document, image::CommandArgs* args);
[[nodiscard]] int executeCloseImage(image::Document* document, image::CommandArgs* args);

} // namespace objects
