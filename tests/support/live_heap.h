#pragma once
// Heap blocks the process holds right now, in every build: under the address
// sanitizer its allocator's own figure (bytes), elsewhere a count of blocks kept by
// the allocation functions of tests/support/live_heap.cpp, which every test program
// links. A test that frees what it made checks that the figure is back where it
// started, so a leak (or a buffer skipped to dodge a double free) fails in the plain
// build too, not only under the sanitizer.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define DAUBERY_HEAP_FROM_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DAUBERY_HEAP_FROM_SANITIZER 1
#endif
#endif

#ifdef DAUBERY_HEAP_FROM_SANITIZER
// The sanitizer runtime's figure (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace testing_support {

std::size_t liveHeapBlocks();

inline std::size_t liveHeap()
{
#ifdef DAUBERY_HEAP_FROM_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    return liveHeapBlocks();
#endif
}

} // namespace testing_support
