// Counts the heap blocks that are live, for tests/support/live_heap.h. Outside the
// sanitizer build these allocation functions stand in front of glibc's for the whole
// test program (C and C++ alike: operator new comes here through malloc), so every
// block made and freed is counted.

#include "tests/support/live_heap.h"

#include <atomic>

#ifndef DAUBERY_HEAP_FROM_SANITIZER

#include <cerrno>
#include <cstdint>
#include <cstring>

// glibc's own allocator entry points, which the counting wrappers call through.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {
std::atomic<long> gLiveBlocks{0};

void* counted(void* block)
{
    if (block)
        gLiveBlocks.fetch_add(1, std::memory_order_relaxed);
    return block;
}
} // namespace

extern "C" {
void* malloc(std::size_t size) { return counted(__libc_malloc(size)); }
void* calloc(std::size_t count, std::size_t size) { return counted(__libc_calloc(count, size)); }
void* memalign(std::size_t alignment, std::size_t size) { return counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(std::size_t alignment, std::size_t size) { return counted(__libc_memalign(alignment, size)); }
void* valloc(std::size_t size) { return counted(__libc_memalign(4096, size)); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* block = counted(__libc_memalign(alignment, size));
    if (!block)
        return ENOMEM;
    *out = block;
    return 0;
}
void free(void* block)
{
    if (block)
        gLiveBlocks.fetch_sub(1, std::memory_order_relaxed);
    __libc_free(block);
}
void* realloc(void* block, std::size_t size)
{
    if (!block)
        return malloc(size);
    if (size == 0) {
        free(block);
        return nullptr;
    }
    // A failed realloc keeps the old block; a moved one is still one block.
    return __libc_realloc(block, size);
}
}

#endif

namespace testing_support {

std::size_t liveHeapBlocks()
{
#ifdef DAUBERY_HEAP_FROM_SANITIZER
    return 0;
#else
    return static_cast<std::size_t>(gLiveBlocks.load(std::memory_order_relaxed));
#endif
}

} // namespace testing_support
