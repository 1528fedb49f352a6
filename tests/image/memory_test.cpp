/*
 * Checks the size rounding, the limit on free memory and the block allocator built on them. Sizes
 * grow to the next multiple of 16, a block is refused when the rounded size exceeds what is
 * available, and an array of parts is carved from one block. The amount of free memory and the
 * reserve live in one shared state, which the cases override to get fixed limits.
 */
#include "image/memory.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace image {
namespace {

// Overrides made by one test would change the limits seen by the next, so the state is reset on
// both sides of each.
class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override { resetMemoryState(); }
    void TearDown() override { resetMemoryState(); }
};

TEST_F(MemoryTest, GranuleRoundingAlwaysAddsRoom)
{
    struct Case { std::uint64_t size, taken; };
    // An exact multiple still gains a whole granule: 16 / 16 + 1 = 2 granules, or 32 bytes.
    constexpr Case kCases[] = {{0, 16}, {1, 16}, {15, 16}, {16, 32}, {17, 32}, {31, 32}, {32, 48}, {1000, 1008}};
    for (auto [size, taken] : kCases) {
        SCOPED_TRACE(size);
        EXPECT_EQ(granuleSize(size), taken);
    }
    // Rounding up would pass 64 bits, and 0 reports that. The next line is the largest multiple of
    // 16 that still fits.
    EXPECT_EQ(granuleSize(UINT64_MAX), 0u);
    EXPECT_EQ(granuleSize(UINT64_MAX - 16), UINT64_MAX - 15);
}

TEST_F(MemoryTest, AvailableMemoryIsReadFromTheMachine)
{
    // Any machine running the tests has more than the reserve free.
    EXPECT_GT(availableMemory(), memoryState().reserveBytes);
    memoryState().availableOverride = 12345;
    EXPECT_EQ(availableMemory(), 12345u);
}

TEST_F(MemoryTest, ReserveIsKeptFree)
{
    memoryState().availableOverride = 3 * 1024 * 1024;
    // The default reserve of 1 MB comes off the 3 MB available, so exactly 2 MB fits and one byte
    // more does not.
    EXPECT_TRUE(fitsInMemory(2 * 1024 * 1024));
    EXPECT_FALSE(fitsInMemory(2 * 1024 * 1024 + 1));
    // The argument is in kilobytes, while the stored reserve is in bytes.
    setMemoryReserve(2048);
    EXPECT_EQ(memoryState().reserveBytes, 2048u * 1024);
    EXPECT_TRUE(fitsInMemory(1024 * 1024));
    EXPECT_FALSE(fitsInMemory(1024 * 1024 + 1));
    setMemoryReserve(4096);
    // The reserve now exceeds what is available. An unsigned subtraction would wrap to a huge
    // number, so even size 0 has to be refused.
    EXPECT_FALSE(fitsInMemory(0));
}

TEST_F(MemoryTest, BlocksAreClearedAndAligned)
{
    auto* block = static_cast<std::uint8_t*>(allocateBlock(100));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
    // 100 bytes are rounded to 112, and the added bytes are cleared too.
    for (int i = 0; i < 112; ++i)
        EXPECT_EQ(block[i], 0) << i;
    freeBlock(block);
    freeBlock(nullptr);
}

TEST_F(MemoryTest, BlocksLargerThanTheMachineAreRefused)
{
    EXPECT_EQ(allocateBlock(UINT64_MAX), nullptr);
    EXPECT_EQ(allocateBlock(UINT64_MAX / 2), nullptr);
    memoryState().availableOverride = 1000;
    EXPECT_EQ(allocateBlock(1000), nullptr);  // 1008 bytes with the granule
    // 900 becomes 912, which is within 1000. The 1 MB reserve plays no part in allocateBlock; only
    // fitsInMemory subtracts it.
    void* small = allocateBlock(900);
    EXPECT_NE(small, nullptr);
    freeBlock(small);
}

TEST_F(MemoryTest, BlockArrayIsOneBlockCarvedInGranules)
{
    void* parts[3] = {};
    ASSERT_TRUE(allocateBlockArray(parts, 3, 10, 2));  // 20 bytes each, rounded to 32
    auto* base = static_cast<std::uint8_t*>(parts[0]);
    EXPECT_EQ(static_cast<std::uint8_t*>(parts[1]), base + 32);
    EXPECT_EQ(static_cast<std::uint8_t*>(parts[2]), base + 64);
    // The parts share one block, so only the first pointer may be freed.
    freeBlock(parts[0]);

    void* one[1] = {};
    ASSERT_TRUE(allocateBlockArray(one, 0, 16, 0));  // n and multiplier below 1 count as 1
    ASSERT_NE(one[0], nullptr);
    freeBlock(one[0]);
}

TEST_F(MemoryTest, BlockArrayRefusesOverflowingSizes)
{
    void* parts[2] = {nullptr, nullptr};
    // The size of one part overflows here. In the next call the total still fits in 64 bits, but
    // no machine has that much memory.
    EXPECT_FALSE(allocateBlockArray(parts, 2, UINT64_MAX / 2, 4));
    EXPECT_FALSE(allocateBlockArray(parts, 2, UINT64_MAX / 3, 1));
    EXPECT_EQ(parts[0], nullptr);
    EXPECT_FALSE(allocateBlockArray(nullptr, 1, 16, 1));
}

} // namespace
} // namespace image
