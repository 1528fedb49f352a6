#pragma once
// A portable loop compiled twice, as it stands and for AVX2, and run in the form
// the vector level allows: `vectorLoop<loopFunction>(args...)`. The loop function
// must be always_inline, so that each form is the loop compiled for its target.

#include "simd/level.h"

namespace simd {

template <auto Loop, typename... Args>
void runPortable(Args... args)
{
    Loop(args...);
}

#if defined(__x86_64__)
template <auto Loop, typename... Args>
__attribute__((target("avx2"))) void runAvx2(Args... args)
{
    Loop(args...);
}
#endif

template <auto Loop, typename... Args>
inline void vectorLoop(Args... args)
{
#if defined(__x86_64__)
    if (atLeast(Level::Avx2))
        return runAvx2<Loop>(args...);
#endif
    runPortable<Loop>(args...);
}

} // namespace simd
