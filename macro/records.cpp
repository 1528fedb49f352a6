/*
 * Allocates argument records with calloc, so they must go back through freeRecord, which calls
 * free.
 */
#include "macro/records.h"

#include <cstdlib>

#include "image/memory.h"

namespace macro {

image::CommandArgs* allocateRecord(std::size_t size)
{
    // The header built below must fit.
    if (size < sizeof(image::CommandArgs))
        size = sizeof(image::CommandArgs);
    void* block = image::allocationRefused() ? nullptr : std::calloc(1, size);
    return block ? new (block) image::CommandArgs{} : nullptr;
}

void freeRecord(image::CommandArgs* args) { std::free(args); }

} // namespace macro
