#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "fill/gradient_math.h"
#include "fill/gradient_state.h"
#include "simd/level.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace fill {

namespace {

// Linear: the signed distance from the start line along the direction of the points,
// rounded toward minus infinity.
bool setupLinear(GradientState& s)
{
    const std::int64_t dx = s.endX - s.startX;
    const std::int64_t dy = s.endY - s.startY;
    // L is kept as a 16-bit value; points so far apart that it wraps to 0 have no
    // direction to blend along.
    s.length = static_cast<std::uint16_t>(isqrt(dx * dx + dy * dy));
    if (s.length == 0)
        return false;
    s.a = static_cast<double>(-dy) / static_cast<double>(s.length);
    s.b = static_cast<double>(dx) / static_cast<double>(s.length);
    return true;
}

#if defined(__x86_64__)
// The values of a linear row where no bound bites, eight pixels a step, with the
// plain loop's operations in the same order (a product, then a sum, never fused).
// Gives how many pixels it wrote (a multiple of 8).
__attribute__((target("avx2"))) int linearWide(double along, double first, double b, int n, int* num)
{
    const __m256d start = _mm256_set1_pd(along);
    const __m256d step = _mm256_set1_pd(b);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d minusOne = _mm256_set1_pd(-1.0);
    const __m256d eight = _mm256_set1_pd(8.0);
    // The column offsets stay whole numbers, so adding 8 is exact.
    __m256d low = _mm256_add_pd(_mm256_set1_pd(first), _mm256_setr_pd(0, 1, 2, 3));
    __m256d high = _mm256_add_pd(_mm256_set1_pd(first), _mm256_setr_pd(4, 5, 6, 7));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256d v0 = _mm256_add_pd(start, _mm256_mul_pd(low, step));
        const __m256d v1 = _mm256_add_pd(start, _mm256_mul_pd(high, step));
        // v - 1 below 0, v elsewhere, then truncated.
        const __m256d t0 = _mm256_add_pd(v0, _mm256_and_pd(_mm256_cmp_pd(v0, zero, _CMP_LT_OQ), minusOne));
        const __m256d t1 = _mm256_add_pd(v1, _mm256_and_pd(_mm256_cmp_pd(v1, zero, _CMP_LT_OQ), minusOne));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(num + i), _mm256_cvttpd_epi32(t0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(num + i + 4), _mm256_cvttpd_epi32(t1));
        low = _mm256_add_pd(low, eight);
        high = _mm256_add_pd(high, eight);
    }
    return i;
}

#endif

// No floating-point operation here can trap, so the compiler may work on whole
// vectors of pixels (the values are those of the plain loop).
#if defined(__clang__)
#define DAUBERY_NO_TRAPPING_MATH
#else
#define DAUBERY_NO_TRAPPING_MATH __attribute__((optimize("no-trapping-math")))
#endif
// The row's loop, compiled for AVX2 as well (linearRow picks by the vector level).
template <bool Wide>
DAUBERY_NO_TRAPPING_MATH __attribute__((always_inline)) inline void linearRowLoop(const GradientState& s, int y,
                                                                                  int x, int n, int* __restrict num,
                                                                                  int* __restrict den)
{
    const double along = static_cast<double>(s.startY - y) * s.a;
    // Whole numbers far below 2^53, so the column offset is exact as a double sum and
    // the loop runs on vectors without a branch.
    const double first = static_cast<double>(x - s.startX);
    const double low = static_cast<double>(INT_MIN) + 2.0, high = static_cast<double>(INT_MAX);
    const double b = s.b;
    const int length = static_cast<int>(s.length);
    // The values run one way along the row (rounding keeps the products in the order
    // of the columns), so when both ends lie where neither bound can bite, none of
    // the row does.
    const double v0 = along + first * b;
    const double v1 = along + (first + (n - 1)) * b;
    if (n > 0 && std::min(v0, v1) >= low + 1.0 && std::max(v0, v1) <= high) {
        int i = 0;
#if defined(__x86_64__)
        if constexpr (Wide)
            i = linearWide(along, first, b, n, num);
#endif
        for (; i < n; ++i) {
            const double v = along + (first + i) * b;
            num[i] = static_cast<int>(v >= 0 ? v : v - 1.0);
        }
        if (den != nullptr)
            std::fill(den, den + n, length);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const double v = along + (first + i) * b;
        // trunc(v), or trunc(v - 1) below 0, held to the int range so that a far-off
        // point cannot overflow.
        double t = v - (v >= 0 ? 0.0 : 1.0);
        t = t < low ? low : t;
        t = high < t ? high : t;
        num[i] = static_cast<int>(t);
    }
    if (den != nullptr)
        std::fill(den, den + n, length);
}

DAUBERY_NO_TRAPPING_MATH void linearRowPlain(const GradientState& s, int y, int x, int n, int* __restrict num,
                                             int* __restrict den)
{
    linearRowLoop<false>(s, y, x, n, num, den);
}

#if defined(__x86_64__)
DAUBERY_NO_TRAPPING_MATH __attribute__((target("avx2"))) void linearRowAvx2(const GradientState& s, int y, int x,
                                                                             int n, int* __restrict num,
                                                                             int* __restrict den)
{
    linearRowLoop<true>(s, y, x, n, num, den);
}
#endif

void linearRow(const GradientState& s, int y, int x, int n, int* num, int* den)
{
#if defined(__x86_64__)
    if (simd::atLeast(simd::Level::Avx2))
        return linearRowAvx2(s, y, x, n, num, den);
#endif
    linearRowPlain(s, y, x, n, num, den);
}

// Radial: the distance from the first point.
bool setupRadial(GradientState& s)
{
    const std::int64_t dx = s.endX - s.startX;
    const std::int64_t dy = s.endY - s.startY;
    s.length = isqrt(dx * dx + dy * dy);
    return true;
}

// Also the circle's pixels, whose first point is the centre.
void radialRow(const GradientState& s, int y, int x, int n, int* num, int* den)
{
    const std::int64_t v = y - s.startY;
    isqrtRow(x - s.startX, v * v, n, num);
    if (den != nullptr)
        std::fill(den, den + n, static_cast<int>(s.length));
}

// Circle: around the centre of the points' rectangle, radius half its width.
bool setupCircle(GradientState& s)
{
    s.startX = s.cx;
    s.startY = s.cy;
    s.endY = s.cy;
    if (s.endX == s.cx)
        return false;
    const std::int64_t r = s.endX - s.cx;
    s.length = isqrt(r * r);
    return true;
}

// Ellipse: the distance from the centre over the centre's distance to the inscribed
// ellipse in the pixel's direction.
bool setupEllipse(GradientState& s)
{
    s.halfA = (s.endX - s.startX) / 2;
    s.halfB = (s.endY - s.startY) / 2;
    const std::int64_t reach = s.halfB < s.halfA ? std::max(s.startX, s.endX) - s.cx
                                                 : std::max(s.startY, s.endY) - s.cy;
    s.ellipse = ellipseTable(static_cast<int>(s.halfA), static_cast<int>(s.halfB), static_cast<int>(reach));
    return !s.ellipse.empty();
}

void ellipseRow(const GradientState& s, int y, int x, int n, int* num, int* den)
{
    const std::int64_t w = y - s.cy;
    const std::int64_t w2 = w * w;
    const bool wide = s.halfB < s.halfA;
    for (int i = 0; i < n; ++i) {
        const std::int64_t u = x + i - s.cx;
        const std::int64_t q = u * u + w2;
        num[i] = isqrt(q);
        den[i] = q <= 0 ? 1 : s.ellipse[ellipseIndex(q, wide ? u * u : w2)];
    }
}

// Rectangle: folded into the top-left quarter, the pixel's distance measured at the
// point of the quarter's diagonal that shares its column or row.
bool setupRectangle(GradientState& s)
{
    const std::int64_t ry = s.minY - s.cy;
    const std::int64_t rx = s.minX - s.cx;
    // A rectangle more than 256 times wider than tall has a slope that rounds to 0;
    // it is taken as the flattest slope there is instead of dividing by it.
    s.slope = std::max<std::int64_t>((ry * 256) / rx, 1);
    s.intercept = s.minY - (s.slope * s.minX) / 256;
    s.length = isqrt(ry * ry + rx * rx);
    return true;
}

void rectangleRow(const GradientState& s, int y, int x, int n, int* num, int* den)
{
    const std::int64_t fy = y > s.cy ? 2 * s.cy - y : y;
    for (int i = 0; i < n; ++i) {
        const std::int64_t px = x + i;
        const std::int64_t fx = px > s.cx ? 2 * s.cx - px : px;
        if (fx < s.minX || fx > s.maxX || fy < s.minY || fy > s.maxY) {
            num[i] = 2;
            den[i] = 1;
            continue;
        }
        std::int64_t dx;
        std::int64_t dy;
        if (fx < s.cx && ((fy - s.cy) * 256) / (fx - s.cx) < s.slope) {
            dx = fx - s.cx; // nearer the left edge: the diagonal's point in this column
            dy = s.intercept + (fx * s.slope + 128) / 256 - s.cy;
        } else {
            dx = ((fy - s.intercept) * 256 + 128) / s.slope - s.cx;
            dy = fy - s.cy;
        }
        num[i] = isqrt(dx * dx + dy * dy);
        den[i] = static_cast<int>(s.length);
    }
}

// Everything that differs between gradient types, one row per type.
struct ShapeRow {
    int type;
    bool (*setup)(GradientState& state);
    GradientRowGenerator generator;
    bool oneDenominator; // the generator gives every pixel the denominator `length`
};

constexpr std::array<ShapeRow, kGradientTypeCount> kShapes{{
    {kGradientLinear, setupLinear, linearRow, true},
    {kGradientRadial, setupRadial, radialRow, true},
    {kGradientCircle, setupCircle, radialRow, true},
    {kGradientEllipse, setupEllipse, ellipseRow, false},
    {kGradientRectangle, setupRectangle, rectangleRow, false},
    {kGradientRectangleToo, setupRectangle, rectangleRow, false},
}};
static_assert(image::keyedInOrder(kShapes, [](const ShapeRow& r) { return r.type - kGradientLinear; }));

} // namespace

bool setupGradientShape(GradientState& state)
{
    if (state.type < kGradientLinear || state.type >= kGradientLinear + kGradientTypeCount)
        return false;
    const ShapeRow& row = kShapes[static_cast<std::size_t>(state.type - kGradientLinear)];
    if (!row.setup(state))
        return false;
    state.generator = row.generator;
    state.oneDenominator = row.oneDenominator;
    return true;
}

} // namespace fill
