#pragma once
// The one place that knows which vector instructions the kernels may use. Every
// kernel with a vector form keeps its portable loop beside it and asks `level()`
// which to run. The processor is checked once; DAUBERY_SIMD=plain|avx2|avx512 in the
// environment, or `forceLevel` from a test, lowers the level for every kernel at
// once (never above what the processor has).
//
// The levels: plain is the portable loops alone; avx2 adds the 256-bit forms (and
// the 128-bit byte shuffles, which every AVX2 processor has); avx512 adds the forms
// that need AVX-512 BW, VL and VBMI.

#include <optional>
#include <string_view>
#include <vector>

namespace simd {

enum class Level { Plain = 0, Avx2 = 1, Avx512 = 2 };

// The highest level this processor runs (plain off x86-64 and on big-endian machines).
Level machineLevel();

// The level the kernels use now.
Level level();
inline bool atLeast(Level wanted) { return static_cast<int>(level()) >= static_cast<int>(wanted); }

// Sets the level for every kernel, held to the machine's; gives the level that was
// in force, for putting it back.
Level forceLevel(Level wanted);

// Every level from plain up to the machine's, for tests that run each kernel at each.
std::vector<Level> availableLevels();

// The level that DAUBERY_SIMD's value asks for on a machine of the given level:
// the named one, never above the machine's; the machine's for none or an unknown
// name.
Level levelForSetting(const char* value, Level machine);

// "plain", "avx2", "avx512", and back; nothing for any other name.
const char* levelName(Level level);
std::optional<Level> parseLevel(std::string_view name);

// Holds a level for the lifetime of a scope (tests).
class ScopedLevel {
public:
    explicit ScopedLevel(Level wanted) : previous_(forceLevel(wanted)) {}
    ~ScopedLevel() { forceLevel(previous_); }
    ScopedLevel(const ScopedLevel&) = delete;
    ScopedLevel& operator=(const ScopedLevel&) = delete;

private:
    Level previous_;
};

} // namespace simd
