/*
 * Creates and frees the per-document command context, which points at its document without owning
 * it.
 */
#include "image/command_args.h"

#include <new>

namespace image {

CommandContext* createCommandContext(Document* document)
{
    auto* context = new (std::nothrow) CommandContext{};
    if (context)
        context->document = document;
    return context;
}

void releaseCommandContext(CommandContext* context) { delete context; }

} // namespace image
