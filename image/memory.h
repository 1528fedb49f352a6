#pragma once
// Blocks for pixel data, palettes and work tables. Every block is checked against
// the memory the machine can still give, so a request that cannot fit yields
// nullptr instead of an exception or a half-made record.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace image {

// Process-wide memory settings, one record so that every test starts from the same
// state (`resetMemoryState`).
struct MemoryState {
    // Bytes kept free after every pixel buffer; set once at start (1024 KB).
    std::uint64_t reserveBytes = 1024 * 1024;
    // When not 0, `availableMemory` reports this instead of reading the machine, so
    // tests can make allocations fail on purpose.
    std::uint64_t availableOverride = 0;
    // Allocations counted by `allocationRefused`, and the number of the one that is
    // to fail (0: none), so tests can fail each allocation of a run in turn.
    std::uint64_t allocations = 0;
    std::uint64_t failAllocation = 0;
};

MemoryState& memoryState();
void resetMemoryState();

// Sets the reserve in kilobytes (the start-up routine passes 1024); below 0 counts as 0.
void setMemoryReserve(int kilobytes);

// Bytes of memory the machine can still give (MemAvailable from /proc/meminfo,
// else the free physical pages), or the override.
std::uint64_t availableMemory();

// True when `bytes` more would still leave the reserve free.
bool fitsInMemory(std::uint64_t bytes);

// Size actually taken for a request: (size + 16) / 16 * 16, so a multiple of 16
// gets 16 more bytes. 0 when the rounding would overflow.
constexpr std::uint64_t granuleSize(std::uint64_t size)
{
    if (size > UINT64_MAX - 16)
        return 0;
    return (size + 16) / 16 * 16;
}

// Counts one allocation and tells whether it is the one that tests want to fail.
// allocateBlock asks it, and so does every other allocation of the engine's own
// records that can fail without an exception (argument records, point arrays).
bool allocationRefused();

// A block of at least `size` bytes, 16-byte aligned and cleared, or nullptr when
// it cannot be had.
void* allocateBlock(std::uint64_t size);

// One block of n x (size x multiplier rounded up to 16) bytes carved into n pointers
// stored in out[0..n-1]; n below 1 counts as 1, a multiplier below 1 as 1. The whole
// array is freed with freeBlock(out[0]). Returns 0 (and leaves out untouched) when
// the block cannot be had.
[[nodiscard]] int allocateBlockArray(void** out, int n, std::uint64_t size, int multiplier);

// Makes every large block (pictures, planes, screens) a mapping of its own that goes
// back to the system when freed. Left alone, the allocator raises its threshold to
// the largest block freed so far, and the next pictures come from a heap that keeps
// what was freed resident: a process would then hold its largest size of picture
// over again.
void mapLargeBlocksApart();

// Frees a block of allocateBlock; nullptr is ignored.
void freeBlock(void* block);

// Gives the whole pages inside the `size` bytes from `at` (within one block) back
// to the system while the block stays allocated: they read as zeros when next
// touched and take memory again only then. Gives the page size, 0 when nothing
// could be given back (the bytes are then as they were).
std::size_t discardBlockPages(void* at, std::uint64_t size);

// Owns a block of allocateBlock (or of the C allocator) until it is freed or handed on.
struct BlockDeleter {
    void operator()(void* block) const { freeBlock(block); }
};
template <typename T>
using BlockPtr = std::unique_ptr<T, BlockDeleter>;

} // namespace image
