#pragma once
// The integer geometry the gradient shapes share: the square root every shape
// measures distances with, the 4096-entry blend table and the ellipse's distance
// table.

#include <array>
#include <cstdint>
#include <vector>

namespace fill {

// Square root rounded to nearest for 1 <= a <= 65535 (the largest m <= 255 with
// m (m - 1) < a); larger values are shifted down by 2 bits k times until they fit,
// and the root shifted up by k, so their low bits are lost. A negative a is searched
// with the unsigned comparison (isqrt(-9) = 8). The argument is 64 bits wide so that
// squares of coordinates from a file cannot overflow.
int isqrt(std::int64_t a);

// isqrt(u^2 + v2) for u, u + 1, ..., u + n - 1 into out[0..n-1]: the distances of a
// row of pixels from a point v rows away (v2 = v^2), with the same values.
void isqrtRow(std::int64_t u, std::int64_t v2, int n, int* out);

constexpr int kBlendEntries = 4096;
constexpr int kBlendTop = kBlendEntries - 1;

// The split point of the blend for a midpoint in 256ths: (midpoint 4096) >> 8,
// held to 1..4095.
int blendSplit(int midpoint);

// One channel of the blend table: entry 0 = s, the first half rises to the halfway
// value over the first m entries, the second half to e over the rest, entry 4095 = e.
// Values are stored as bytes (low 8 bits), `stride` bytes apart from out[0].
void blendChannel(int s, int e, int m, std::uint8_t* out, int stride);

// The ellipse's distance table: T[k] is the distance from the centre to the ellipse
// with half axes a and b in the direction whose squared cosine (b < a) or squared
// sine (otherwise) is k / 1000. `reach` is max(start, end) - centre along the longer
// axis's loop. Empty when nothing could be recorded.
std::vector<int> ellipseTable(int a, int b, int reach);

// Index into an ellipse table for q = u^2 + w^2 and the squared component c (u^2 for
// b < a, else w^2): (q / 2 + 1000 c) / q held to 0..1000 by absolute value.
int ellipseIndex(std::int64_t q, std::int64_t c);

} // namespace fill
