#include "macro/records.h"

#include <cstdlib>

namespace macro {

image::CommandArgs* allocateRecord(std::size_t size)
{
    if (size < sizeof(image::CommandArgs))
        size = sizeof(image::CommandArgs);
    void* block = std::calloc(1, size);
    return block ? new (block) image::CommandArgs{} : nullptr;
}

void freeRecord(image::CommandArgs* args) { std::free(args); }

} // namespace macro
