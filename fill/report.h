#pragma once
// How the fill executors hand their result back in the record.

#include "image/command_args.h"
#include "image/merge.h"

namespace fill {

// A merge-mode number from a record: 20 and up paint in NORMAL mode.
inline image::MergeMode mergeModeOf(int value)
{
    return image::mergeModeFromByte(value).value_or(image::MergeMode::Normal);
}

// Reports the painted rectangle (unless empty), grown by `grow` columns and rows on
// the right and bottom.
inline void reportPainted(image::CommandArgs* args, const image::Rect& painted, int grow)
{
    if (image::isEmpty(painted))
        return;
    args->updateFlags |= image::kUpdateRectFlag;
    args->updateRect = {painted.left, painted.top, painted.right + grow, painted.bottom + grow};
}

} // namespace fill
