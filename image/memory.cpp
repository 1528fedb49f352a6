#include "image/memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace image {

namespace {

thread_local MemoryState gMemory;

// Below this size a request is left to the allocator alone: reading the machine's
// figure costs a file read, and a small block either fits or fails on its own.
constexpr std::uint64_t kCheckThreshold = 1024 * 1024;

// Bytes from the "MemAvailable:" line of /proc/meminfo; 0 when there is none.
std::uint64_t memAvailableFromProc()
{
    std::FILE* file = std::fopen("/proc/meminfo", "r");
    if (!file)
        return 0;
    char line[256];
    std::uint64_t bytes = 0;
    while (std::fgets(line, sizeof line, file)) {
        unsigned long long kilobytes = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1) {
            bytes = static_cast<std::uint64_t>(kilobytes) * 1024;
            break;
        }
    }
    std::fclose(file);
    return bytes;
}

std::uint64_t freePhysicalMemory()
{
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

} // namespace

MemoryState& memoryState() { return gMemory; }

void resetMemoryState() { gMemory = MemoryState{}; }

void setMemoryReserve(int kilobytes)
{
    gMemory.reserveBytes = kilobytes > 0 ? static_cast<std::uint64_t>(kilobytes) * 1024 : 0;
}

std::uint64_t availableMemory()
{
    if (gMemory.availableOverride != 0)
        return gMemory.availableOverride;
    if (std::uint64_t bytes = memAvailableFromProc())
        return bytes;
    if (std::uint64_t bytes = freePhysicalMemory())
        return bytes;
    // Nothing to read: assume a modest machine rather than refusing everything.
    return std::uint64_t{1} << 30;
}

bool fitsInMemory(std::uint64_t bytes)
{
    std::uint64_t available = availableMemory();
    if (available <= gMemory.reserveBytes)
        return false;
    return bytes <= available - gMemory.reserveBytes;
}

bool allocationRefused()
{
    ++gMemory.allocations;
    return gMemory.allocations == gMemory.failAllocation;
}

void* allocateBlock(std::uint64_t size)
{
    if (allocationRefused())
        return nullptr;
    std::uint64_t bytes = granuleSize(size);
    if (bytes == 0 || bytes > SIZE_MAX)
        return nullptr;
    if ((bytes >= kCheckThreshold || gMemory.availableOverride != 0) && bytes > availableMemory())
        return nullptr;
    // Cleared so that nothing ever depends on what the allocator left behind; large
    // blocks come from fresh zero pages, so this costs little.
    return std::calloc(1, static_cast<std::size_t>(bytes));
}

int allocateBlockArray(void** out, int n, std::uint64_t size, int multiplier)
{
    if (!out)
        return 0;
    if (n < 1)
        n = 1;
    if (multiplier < 1)
        multiplier = 1;
    std::uint64_t m = static_cast<std::uint64_t>(multiplier);
    if (size > (UINT64_MAX - 15) / m)
        return 0;
    std::uint64_t each = (size * m + 15) / 16 * 16;
    std::uint64_t count = static_cast<std::uint64_t>(n);
    if (each != 0 && each > UINT64_MAX / count)
        return 0;
    auto* block = static_cast<std::uint8_t*>(allocateBlock(each * count));
    if (!block)
        return 0;
    for (int i = 0; i < n; ++i)
        out[i] = block + static_cast<std::uint64_t>(i) * each;
    return 1;
}

void mapLargeBlocksApart()
{
    // Fixing the threshold also stops it from growing; 256 KiB keeps rows, tiles and
    // work blocks in the heap.
    (void)mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

void freeBlock(void* block) { std::free(block); }

std::size_t discardBlockPages(void* at, std::uint64_t size)
{
    static const long pageSize = sysconf(_SC_PAGESIZE);
    if (!at || pageSize <= 0)
        return 0;
    const auto page = static_cast<std::uintptr_t>(pageSize);
    const auto start = reinterpret_cast<std::uintptr_t>(at);
    const std::uintptr_t first = (start + page - 1) / page * page;
    const std::uintptr_t end = (start + size) / page * page;
    if (end > first && madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED) != 0)
        return 0;
    return page;
}

} // namespace image
