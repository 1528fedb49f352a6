/*
 * Checks how the SIMD level is chosen from a setting and the machine's own level, then how scoped
 * overrides change the level of the running process and give it back.
 */
#include "simd/level.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using simd::Level;

TEST(SimdLevel, TheSettingNamesALevelNeverAboveTheMachines)
{
    struct Case {
        const char* value;
        Level machine, expected;
    };
    // A known name is capped at the machine's level, so "avx512" on Avx2 gives Avx2; null, empty,
    // "AVX2" in capitals and the unknown "sse" all fall back to the machine's level.
    const Case cases[] = {
        {"plain", Level::Avx512, Level::Plain},   {"avx2", Level::Avx512, Level::Avx2},
        {"avx512", Level::Avx512, Level::Avx512}, {"avx512", Level::Avx2, Level::Avx2},
        {"avx2", Level::Plain, Level::Plain},     {nullptr, Level::Avx2, Level::Avx2},
        {"", Level::Avx512, Level::Avx512},       {"AVX2", Level::Avx512, Level::Avx512},
        {"sse", Level::Avx2, Level::Avx2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(simd::levelForSetting(c.value, c.machine), c.expected) << (c.value ? c.value : "(unset)");
    for (Level l : {Level::Plain, Level::Avx2, Level::Avx512})
        EXPECT_EQ(simd::parseLevel(simd::levelName(l)), l);
}

// Under DAUBERY_SIMD (scripts/test.sh runs the suite once more with plain) the
// process runs at the level it names.
TEST(SimdLevel, TheProcessRunsAtTheLevelOfItsEnvironment)
{
    EXPECT_EQ(simd::level(), simd::levelForSetting(std::getenv("DAUBERY_SIMD"), simd::machineLevel()));
}

TEST(SimdLevel, AForcedLevelHoldsForItsScopeAndStaysWithinTheMachine)
{
    const Level before = simd::level();
    {
        simd::ScopedLevel plain(Level::Plain);
        EXPECT_EQ(simd::level(), Level::Plain);
        EXPECT_FALSE(simd::atLeast(Level::Avx2));
        // The newer scope replaces the outer Plain instead of being capped by it: on an Avx2
        // machine this gives Avx2.
        simd::ScopedLevel widest(Level::Avx512);
        EXPECT_EQ(simd::level(), simd::machineLevel());
    }
    EXPECT_EQ(simd::level(), before);
    auto levels = simd::availableLevels();
    ASSERT_FALSE(levels.empty());
    // On a machine with only Plain, front and back are the same entry.
    EXPECT_EQ(levels.front(), Level::Plain);
    EXPECT_EQ(levels.back(), simd::machineLevel());
}

} // namespace
