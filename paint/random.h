#pragma once
// The painter's random numbers: splitmix64, so that a seed gives the same painting
// on every machine and with every standard library.

#include <cstdint>

namespace paint {

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 <= value < 1.
    float uniform() { return static_cast<float>(next() >> 40) / static_cast<float>(1ull << 24); }
    // 0 <= value < 2 pi.
    float angle() { return uniform() * 6.2831853f; }

private:
    std::uint64_t state_;
};

} // namespace paint
