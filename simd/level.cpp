/*
 * Finds out once what the processor can run and keeps one process-wide level, which starts from
 * the environment setting and can be replaced later. Each value stored there is first held down to
 * the detected level, so a kernel that asks never gets instructions the machine lacks. Both values
 * are function-local statics, set on first use, so they work in any order of static
 * initialisation.
 */
#include "simd/level.h"

#include <bit>
#include <cstdio>
#include <cstdlib>

namespace simd {

namespace {

Level detectMachine()
{
#if defined(__x86_64__)
    if constexpr (std::endian::native != std::endian::little)
        return Level::Plain;
    // A first call may come during static initialisation, so the feature data is set up before it
    // is queried.
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("ssse3"))
        return Level::Plain;
    // The three are required together; a processor with only some of them gets Avx2.
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512vbmi"))
        return Level::Avx512;
    return Level::Avx2;
#else
    return Level::Plain;
#endif
}

Level lower(Level a, Level b) { return static_cast<int>(a) < static_cast<int>(b) ? a : b; }

// The level from the environment, read once; an unknown name is reported and ignored.
Level startLevel()
{
    const char* asked = std::getenv("DAUBERY_SIMD");
    if (asked && *asked && !parseLevel(asked))
        std::fprintf(stderr, "daubery: DAUBERY_SIMD=%s is not plain, avx2 or avx512; ignored\n", asked);
    return levelForSetting(asked, machineLevel());
}

Level& current()
{
    static Level level = startLevel();
    return level;
}

} // namespace

Level machineLevel()
{
    static const Level machine = detectMachine();
    return machine;
}

Level level() { return current(); }

Level levelForSetting(const char* value, Level machine)
{
    // Null, empty and unknown values all leave this unset, so the machine's level stands; "avx512"
    // on an avx2 machine gives Avx2.
    std::optional<Level> named = value ? parseLevel(value) : std::nullopt;
    return named ? lower(*named, machine) : machine;
}

Level forceLevel(Level wanted)
{
    Level previous = current();
    current() = lower(wanted, machineLevel());
    return previous;
}

std::vector<Level> availableLevels()
{
    std::vector<Level> levels;
    // Relies on the enum values running from 0 without gaps.
    for (int l = 0; l <= static_cast<int>(machineLevel()); ++l)
        levels.push_back(static_cast<Level>(l));
    return levels;
}

const char* levelName(Level level)
{
    switch (level) {
    case Level::Avx2:
        return "avx2";
    case Level::Avx512:
        return "avx512";
    default:
        return "plain";
    }
}

std::optional<Level> parseLevel(std::string_view name)
{
    for (Level l : {Level::Plain, Level::Avx2, Level::Avx512})
        if (name == levelName(l))
            return l;
    return std::nullopt;
}

} // namespace simd
