#pragma once
// Argument records come zeroed from the general allocator and go back to it; they are
// plain data, so a record is copied byte for byte.

#include <cstddef>
#include <memory>
#include <new>

#include "image/command_args.h"

namespace macro {

// A zeroed block of `size` bytes with a fresh header (no node holds it yet, empty
// rectangle), or nullptr.
image::CommandArgs* allocateRecord(std::size_t size);
void freeRecord(image::CommandArgs* args);

// Owns a record (not the arrays a reader attached to it) until it is handed on.
struct RecordDeleter {
    void operator()(image::CommandArgs* args) const { freeRecord(args); }
};
using RecordPtr = std::unique_ptr<image::CommandArgs, RecordDeleter>;

// A record of type T with its default field values, or nullptr.
template <typename T>
T* newRecord()
{
    image::CommandArgs* block = allocateRecord(sizeof(T));
    return block ? new (block) T{} : nullptr;
}

} // namespace macro
