#pragma once
// Work blocks of the fills: memory from allocateBlock, freed with its block.

#include <memory>

#include "image/memory.h"

namespace fill {

struct BlockDeleter {
    void operator()(void* block) const { image::freeBlock(block); }
};

template <typename T>
using Block = std::unique_ptr<T, BlockDeleter>;

} // namespace fill
