#pragma once
// The executors of EditUndo, MaskUndo and EditApply. Recording is off for the whole
// run, so the two undo commands find nothing to restore and EditApply only drops the
// undo planes and frees what was deleted.

namespace image {

struct CommandArgs;
struct Document;

[[nodiscard]] int executeEditUndo(Document* document, CommandArgs* args);
[[nodiscard]] int executeMaskUndo(Document* document, CommandArgs* args);
[[nodiscard]] int executeEditApply(Document* document, CommandArgs* args);

} // namespace image
