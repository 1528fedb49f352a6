// The Gaussian kernel and the two-pass fixed-point blur.

#include "mask/blur.h"

#include <algorithm>
#include <cmath>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "image/host_hooks.h"
#include "simd/loops.h"

namespace mask {

namespace {

constexpr double kSqrtTwoPi = 2.5066282746310002;

// Below this a 255-scaled tail weight is dropped; up to 1 it counts as 1/255.
constexpr double kTailDrop = 0.99976;

double gaussian(double x, double s) { return std::exp(-x * x / (2 * s * s)) / (s * kSqrtTwoPi); }

// The distance at which the 255-scaled Gaussian of deviation s falls to level v.
double reach(double s, int v) { return s * std::sqrt(2 * std::fabs(std::log(v * s * kSqrtTwoPi / 255))); }

// Bisection for the deviation in 0.005 .. 51 whose reach is `radius`, treating the
// reach as growing with s.
double deviationFor(int radius, int v)
{
    // Each step halves the interval, so 51 shrinks below 1e-12 in about 46 steps; the limit of 200
    // is only a backstop.
    double lo = 0.005, hi = 51;
    for (int i = 0; i < 200 && hi - lo > 1e-12; ++i) {
        double mid = (lo + hi) / 2;
        if (reach(mid, v) < radius)
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) / 2;
}

// Clamps before narrowing, so an out-of-range value saturates instead of wrapping.
constexpr std::uint8_t toByte(long long v) { return static_cast<std::uint8_t>(std::clamp(v, 0LL, 255LL)); }

} // namespace

bool buildBlurKernel(int radius, int level, BlurKernel* kernel)
{
    int o = std::clamp(radius == 0 ? 1 : radius, 1, 51);
    // The highest level allowed shrinks as the radius grows: 127 for radius 1, 5 for radius 24 and
    // 2 for radius 51. A level of 10 at radius 24 is therefore used as 5.
    int v = std::clamp(level, 1, std::max(1, 255 / (2 * o)));
    std::vector<double> half;  // w(0) .. w(o)
    // Radius 1 has fixed weights, and the level plays no part in it.
    if (o == 1) {
        half = {0.5, 0.25};
    } else {
        double s = deviationFor(o, v);
        half.resize(o + 1);
        int kept = o;
        // Runs from the tail inward. The Gaussian falls with distance, so the dropped weights are
        // the outermost ones and kept ends as the last index still in use. The check gives up when
        // a drop would take kept below 1, that is, below three weights.
        for (int n = o; n >= 0; --n) {
            double scaled = 255 * gaussian(n, s);
            if (scaled < kTailDrop) {
                if (2 * (kept - 1) + 1 < 3)
                    return false;
                --kept;
            } else {
                half[n] = scaled < 1 ? 1.0 / 255 : gaussian(n, s);
            }
        }
        o = kept;
        half.resize(o + 1);
    }
    // The samples are densities and tail weights may have been raised or dropped, so they need not
    // sum to 1. Each weight but the centre counts twice, once for each side.
    double sum = half[0];
    for (int n = 1; n <= o; ++n)
        sum += 2 * half[n];
    kernel->radius = o;
    kernel->weights.assign(2 * o + 1, 0);
    kernel->fixed.assign(2 * o + 1, 0);
    kernel->products.assign(2 * o + 1, {});
    for (int i = -o; i <= o; ++i) {
        double w = half[std::abs(i)] / sum;
        // Truncation can only lower a weight, so the fixed sum may end slightly under 65536.
        // Radius 1 is exact: 16384 + 32768 + 16384. A product is at most 255 x 65536 and fits an
        // int.
        int fixed = static_cast<int>(w * 65536);
        kernel->weights[i + o] = w;
        kernel->fixed[i + o] = fixed;
        for (int value = 0; value < 256; ++value)
            kernel->products[i + o][value] = value * fixed;
    }
    return true;
}

namespace {

// acc[k] += (a[k] + b[k]) x w and acc[k] += a[k] x w: the taps of a symmetric kernel
// laid over a whole row at once. Every sum stays below 2^25, so 32 bits hold it.
// Each is compiled for AVX2 as well (simd/loops.h).
__attribute__((always_inline)) inline void addPairTapLoop(std::int32_t* acc, const std::uint8_t* a,
                                                          const std::uint8_t* b, std::int32_t w, int n)
{
    for (int k = 0; k < n; ++k)
        acc[k] += (a[k] + b[k]) * w;
}

__attribute__((always_inline)) inline void addTapLoop(std::int32_t* acc, const std::uint8_t* a, std::int32_t w, int n)
{
    for (int k = 0; k < n; ++k)
        acc[k] += a[k] * w;
}

__attribute__((always_inline)) inline void shiftOutLoop(const std::int32_t* acc, std::uint8_t* out, int n)
{
    for (int k = 0; k < n; ++k)
        out[k] = static_cast<std::uint8_t>(std::clamp(acc[k] >> 16, 0, 255));
}

// ---- Taps two at a time ----------------------------------------------------------
// A row whose taps all lie inside the work area sums W(i) x v over 2 radius + 1
// taps. Taken as pairs of neighbouring taps with both weights below 2^15, each pair
// is one multiply-add of two 16-bit words into 32 bits, which gives the same sums
// as the taps one by one. Vertically the pairs are neighbouring rows, kept side by
// side word by word in a ring of pair rows; horizontally they are neighbouring
// columns of the vertical result, read even and odd outputs apart.

// Both weights of a pair in one word: the first in the low half.
constexpr std::int32_t pairWeight(int first, int second)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(first & 0xFFFF) |
                                     (static_cast<std::uint32_t>(second & 0xFFFF) << 16));
}

int pairSum(const std::uint16_t* words, std::int32_t weight)
{
    return words[0] * static_cast<std::int16_t>(weight & 0xFFFF) + words[1] * static_cast<std::int16_t>(weight >> 16);
}

// out[k] = (32768 + the pair sums of column k over `pairs` pair rows) >> 16, or
// divided by `divisor` when that is not 0, limited to 0..255; pair row m holds two
// words a column.
void verticalPairsPlain(const std::uint16_t* const* rows, const std::int32_t* weights, int pairs, int divisor,
                        std::uint8_t* out, int from, int to)
{
    for (int k = from; k < to; ++k) {
        int acc = 32768;
        for (int m = 0; m < pairs; ++m)
            acc += pairSum(rows[m] + 2 * k, weights[m]);
        out[k] = static_cast<std::uint8_t>(std::min(divisor ? acc / divisor : acc >> 16, 255));
    }
}

// verticalPairsPlain for two rows at once over the same pair rows: `out` with the
// weights `first`, `next` with the weights `second`.
void verticalPairsTwoPlain(const std::uint16_t* const* rows, const std::int32_t* first, const std::int32_t* second,
                           int pairs, int divisor, std::uint8_t* out, std::uint8_t* next, int from, int to)
{
    verticalPairsPlain(rows, first, pairs, divisor, out, from, to);
    verticalPairsPlain(rows, second, pairs, divisor, next, from, to);
}

// out[x] for x in from..to - 1: the pair sums of the words v[x - radius + 2p],
// v[x - radius + 2p + 1] for p = 0..radius (the last pair's second weight is 0).
void horizontalPairsPlain(const std::uint16_t* v, const std::int32_t* weights, int radius, std::uint8_t* out, int from,
                          int to)
{
    for (int x = from; x < to; ++x) {
        int acc = 32768;
        for (int p = 0; p <= radius; ++p)
            acc += pairSum(v + x - radius + 2 * p, weights[p]);
        out[x] = static_cast<std::uint8_t>(std::min(acc >> 16, 255));
    }
}

// Row k and row k + 1 side by side, word by word.
void interleaveRowsPlain(const std::uint8_t* upper, const std::uint8_t* lower, std::uint16_t* both, int from, int to)
{
    for (int b = from; b < to; ++b) {
        both[2 * b] = upper[b];
        both[2 * b + 1] = lower[b];
    }
}

// The sums of horizontalPairsPlain before the shift, for x in from..to - 1 into
// sums[x - from].
void horizontalSumsPlain(const std::uint16_t* v, const std::int32_t* weights, int radius, std::int32_t* sums, int from,
                         int to, int start)
{
    for (int x = start; x < to; ++x) {
        int acc = 32768;
        for (int p = 0; p <= radius; ++p)
            acc += pairSum(v + x - radius + 2 * p, weights[p]);
        sums[x - from] = acc;
    }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) int horizontalSumsWide(const std::uint16_t* v, const std::int32_t* weights, int radius,
                                                       std::int32_t* sums, int from, int to)
{
    int x = from;
    for (; x + 16 <= to; x += 16) {
        __m256i even = _mm256_set1_epi32(32768), odd = even;
        const std::uint16_t* base = v + x - radius;
        for (int p = 0; p <= radius; ++p) {
            const __m256i w = _mm256_set1_epi32(weights[p]);
            even = _mm256_add_epi32(
                even, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + 2 * p)), w));
            odd = _mm256_add_epi32(
                odd, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + 2 * p + 1)), w));
        }
        // Lane m of `even` is output x + 2m, of `odd` x + 2m + 1.
        const __m256i first = _mm256_unpacklo_epi32(even, odd);  // x + 0..3, x + 8..11
        const __m256i second = _mm256_unpackhi_epi32(even, odd); // x + 4..7, x + 12..15
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + x - from), _mm256_permute2x128_si256(first, second, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + x - from + 8),
                            _mm256_permute2x128_si256(first, second, 0x31));
    }
    return x;
}

__attribute__((target("avx2"))) int interleaveRowsWide(const std::uint8_t* upper, const std::uint8_t* lower,
                                                       std::uint16_t* both, int count)
{
    int b = 0;
    for (; b + 16 <= count; b += 16) {
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + b));
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + b));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(both + 2 * b), _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(u, l)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(both + 2 * b + 16),
                            _mm256_cvtepu8_epi16(_mm_unpackhi_epi8(u, l)));
    }
    return b;
}

// The quotient of a sum below 2^25 by a divisor near 65536: (sum + 0.5) times the
// divisor's inverse in double precision lies at least 0.5 / divisor from every
// integer, far beyond the rounding of two double operations, so truncating it gives
// the integer quotient.
__attribute__((target("avx2"))) __m256i divideSums(__m256i sums, __m256d inverse)
{
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d low = _mm256_add_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(sums)), half);
    const __m256d high = _mm256_add_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(sums, 1)), half);
    const __m128i q0 = _mm256_cvttpd_epi32(_mm256_mul_pd(low, inverse));
    const __m128i q1 = _mm256_cvttpd_epi32(_mm256_mul_pd(high, inverse));
    return _mm256_set_m128i(q1, q0);
}

// The 32 sums of 16 columns in two registers, limited to 0..255, as 16 bytes.
__attribute__((target("avx2"), always_inline)) inline __m128i columnBytes(__m256i low, __m256i high, int divisor,
                                                                          __m256d inverse)
{
    const __m256i most = _mm256_set1_epi32(255);
    if (divisor) {
        low = _mm256_min_epi32(divideSums(low, inverse), most);
        high = _mm256_min_epi32(divideSums(high, inverse), most);
    } else {
        low = _mm256_min_epi32(_mm256_srai_epi32(low, 16), most);
        high = _mm256_min_epi32(_mm256_srai_epi32(high, 16), most);
    }
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(low, high), 0xD8);
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08));
}

__attribute__((target("avx2"))) int verticalPairsWide(const std::uint16_t* const* rows, const std::int32_t* weights,
                                                      int pairs, int divisor, std::uint8_t* out, int count)
{
    const __m256i rounding = _mm256_set1_epi32(32768);
    const __m256d inverse = _mm256_set1_pd(divisor ? 1.0 / divisor : 0.0);
    int k = 0;
    for (; k + 16 <= count; k += 16) {
        __m256i low = rounding, high = rounding;
        for (int m = 0; m < pairs; ++m) {
            const __m256i w = _mm256_set1_epi32(weights[m]);
            const std::uint16_t* r = rows[m] + 2 * k;
            low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r)), w));
            high = _mm256_add_epi32(high,
                                    _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + 16)), w));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), columnBytes(low, high, divisor, inverse));
    }
    return k;
}

// Two rows from each load of the pair rows.
__attribute__((target("avx2"))) int verticalPairsTwoWide(const std::uint16_t* const* rows, const std::int32_t* first,
                                                         const std::int32_t* second, int pairs, int divisor,
                                                         std::uint8_t* out, std::uint8_t* next, int count)
{
    const __m256i rounding = _mm256_set1_epi32(32768);
    const __m256d inverse = _mm256_set1_pd(divisor ? 1.0 / divisor : 0.0);
    int k = 0;
    for (; k + 16 <= count; k += 16) {
        __m256i low = rounding, high = rounding, nextLow = rounding, nextHigh = rounding;
        for (int m = 0; m < pairs; ++m) {
            const __m256i w = _mm256_set1_epi32(first[m]);
            const __m256i v = _mm256_set1_epi32(second[m]);
            const std::uint16_t* r = rows[m] + 2 * k;
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + 16));
            low = _mm256_add_epi32(low, _mm256_madd_epi16(a, w));
            high = _mm256_add_epi32(high, _mm256_madd_epi16(b, w));
            nextLow = _mm256_add_epi32(nextLow, _mm256_madd_epi16(a, v));
            nextHigh = _mm256_add_epi32(nextHigh, _mm256_madd_epi16(b, v));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), columnBytes(low, high, divisor, inverse));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(next + k), columnBytes(nextLow, nextHigh, divisor, inverse));
    }
    return k;
}

__attribute__((target("avx2"))) int horizontalPairsWide(const std::uint16_t* v, const std::int32_t* weights, int radius,
                                                        std::uint8_t* out, int from, int to)
{
    const __m256i rounding = _mm256_set1_epi32(32768);
    const __m256i most = _mm256_set1_epi32(255);
    int x = from;
    for (; x + 16 <= to; x += 16) {
        __m256i even = rounding, odd = rounding;
        const std::uint16_t* base = v + x - radius;
        for (int p = 0; p <= radius; ++p) {
            const __m256i w = _mm256_set1_epi32(weights[p]);
            even = _mm256_add_epi32(
                even, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + 2 * p)), w));
            odd = _mm256_add_epi32(
                odd, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + 2 * p + 1)), w));
        }
        even = _mm256_min_epi32(_mm256_srai_epi32(even, 16), most);
        odd = _mm256_min_epi32(_mm256_srai_epi32(odd, 16), most);
        // Word 2m is output x + 2m, word 2m + 1 output x + 2m + 1.
        const __m256i words = _mm256_or_si256(even, _mm256_slli_epi32(odd, 16));
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(bytes));
    }
    return x;
}
#endif

// The pair kernels have a 256-bit form only; below it the rows take the taps one by
// one (addTap, addPairTap).
bool wideKernels() { return simd::atLeast(simd::Level::Avx2); }

void verticalPairsTwo(const std::uint16_t* const* rows, const std::int32_t* first, const std::int32_t* second,
                      int pairs, int divisor, std::uint8_t* out, std::uint8_t* next, int count)
{
    int done = 0;
#if defined(__x86_64__)
    if (wideKernels())
        done = verticalPairsTwoWide(rows, first, second, pairs, divisor, out, next, count);
#endif
    verticalPairsTwoPlain(rows, first, second, pairs, divisor, out, next, done, count);
}

void horizontalSums(const std::uint16_t* v, const std::int32_t* weights, int radius, std::int32_t* sums, int from,
                    int to)
{
    int done = from;
#if defined(__x86_64__)
    if (wideKernels())
        done = horizontalSumsWide(v, weights, radius, sums, from, to);
#endif
    horizontalSumsPlain(v, weights, radius, sums, from, to, done);
}

void interleaveRows(const std::uint8_t* upper, const std::uint8_t* lower, std::uint16_t* both, int count)
{
    int done = 0;
#if defined(__x86_64__)
    if (wideKernels())
        done = interleaveRowsWide(upper, lower, both, count);
#endif
    interleaveRowsPlain(upper, lower, both, done, count);
}

void verticalPairs(const std::uint16_t* const* rows, const std::int32_t* weights, int pairs, int divisor,
                   std::uint8_t* out, int count)
{
    int done = 0;
#if defined(__x86_64__)
    if (wideKernels())
        done = verticalPairsWide(rows, weights, pairs, divisor, out, count);
#endif
    verticalPairsPlain(rows, weights, pairs, divisor, out, done, count);
}

void horizontalPairs(const std::uint16_t* v, const std::int32_t* weights, int radius, std::uint8_t* out, int from,
                     int to)
{
    int done = from;
#if defined(__x86_64__)
    if (wideKernels())
        done = horizontalPairsWide(v, weights, radius, out, from, to);
#endif
    horizontalPairsPlain(v, weights, radius, out, done, to);
}

void addPairTap(std::int32_t* acc, const std::uint8_t* a, const std::uint8_t* b, std::int32_t w, int n)
{
    simd::vectorLoop<addPairTapLoop>(acc, a, b, w, n);
}
void addTap(std::int32_t* acc, const std::uint8_t* a, std::int32_t w, int n)
{
    simd::vectorLoop<addTapLoop>(acc, a, w, n);
}
void shiftOut(const std::int32_t* acc, std::uint8_t* out, int n) { simd::vectorLoop<shiftOutLoop>(acc, out, n); }

} // namespace

Status blurPlane(const PlaneRows& plane, int level, int radius, const image::Rect& area)
{
    int bpp = plane.bytesPerPixel;
    if (bpp != 1 && bpp != 3 && bpp != 4)
        return Status::NothingToDo;
    BlurKernel kernel;
    try {
        if (!buildBlurKernel(radius, level, &kernel))
            return Status::NothingToDo;
    } catch (const std::bad_alloc&) {
        return Status::OutOfMemory;
    }
    const int o = kernel.radius, n = 2 * o + 1;
    if (image::isEmpty(area))
        return Status::Ok;
    long long grow = o + 1;
    image::Rect work{static_cast<int>(std::max<long long>(0, area.left - grow)),
                     static_cast<int>(std::max<long long>(0, area.top - grow)),
                     static_cast<int>(std::min<long long>(plane.width - 1LL, area.right + grow)),
                     static_cast<int>(std::min<long long>(plane.height - 1LL, area.bottom + grow))};
    if (image::isEmpty(work))
        return Status::Ok;
    const int columns = work.right - work.left + 1;
    const int rowBytes = columns * bpp;
    const std::vector<int>& fixed = kernel.fixed;

    // Rows with the whole kernel inside the work area take their taps in pairs when
    // every weight fits 16 bits (all radii but 1).
    const bool pairs = wideKernels() && *std::max_element(fixed.begin(), fixed.end()) < 32768;
    std::vector<std::int32_t> verticalWeights, horizontalWeights, nextRowWeights;
    for (int m = 0; pairs && m < o; ++m)
        verticalWeights.push_back(pairWeight(fixed[2 * m], fixed[2 * m + 1]));
    if (pairs) {
        verticalWeights.push_back(pairWeight(0, fixed[2 * o]));
        horizontalWeights.assign(verticalWeights.begin(), verticalWeights.end() - 1);
        horizontalWeights.push_back(pairWeight(fixed[2 * o], 0));
        // Row y + 1 from the pair rows of row y: each pair one tap further down.
        for (int m = 0; m <= o; ++m)
            nextRowWeights.push_back(pairWeight(m > 0 ? fixed[2 * m - 1] : 0, fixed[2 * m]));
    }
    long long wholeSum = 0;
    for (int f : fixed)
        wholeSum += f;
    // Rows of the whole kernel shift by 16 when its weights sum to 2^16 within 2,
    // and divide by their sum otherwise.
    const int wholeDivisor = wholeSum >= 65534 && wholeSum <= 65538 ? 0 : static_cast<int>(wholeSum);

    std::vector<std::vector<std::uint8_t>> ring;
    std::vector<std::vector<std::uint16_t>> pairRing; // pair row k: rows k and k + 1, word by word
    std::vector<std::uint8_t> vertical, nextVertical; // nextVertical: row y + 1, made with row y
    std::vector<std::uint16_t> verticalWords;
    std::vector<std::int32_t> acc;
    std::vector<std::int32_t> edgeSums;
    std::vector<long long> edgeDivisors; // the weights present at column x from the nearer edge
    constexpr int kWordPad = 32; // the wide loops read past the last column
    try {
        ring.assign(n, std::vector<std::uint8_t>(rowBytes));
        vertical.resize(rowBytes);
        nextVertical.resize(rowBytes);
        acc.resize(rowBytes);
        if (pairs) {
            pairRing.assign(n, std::vector<std::uint16_t>(2 * static_cast<std::size_t>(rowBytes) + kWordPad));
            // Zeros on both sides stand for the taps past the work area's edges.
            verticalWords.assign(static_cast<std::size_t>(columns) + 2 * (static_cast<std::size_t>(o) + kWordPad), 0);
            edgeSums.resize(static_cast<std::size_t>(o) + kWordPad);
            for (int x = 0; x < columns && x < o; ++x) {
                long long sum = 0;
                for (int i = -x; i <= o; ++i)
                    sum += fixed[i + o];
                edgeDivisors.push_back(sum);
            }
        }
    } catch (const std::bad_alloc&) {
        return Status::OutOfMemory;
    }
    auto index = [&](int y) { return static_cast<std::size_t>(((y % n) + n) % n); };
    auto slot = [&](int y) -> std::uint8_t* { return ring[index(y)].data(); };
    auto load = [&](int y) {
        const std::uint8_t* src = plane.rows[y] + static_cast<std::size_t>(work.left) * bpp;
        std::copy(src, src + rowBytes, slot(y));
        if (pairs && y > work.top)
            interleaveRows(slot(y - 1), slot(y), pairRing[index(y - 1)].data(), rowBytes);
    };
    std::vector<const std::uint16_t*> pairRows(static_cast<std::size_t>(o) + 1);
    int loaded = work.top - 1; // the last row in the ring
    auto loadThrough = [&](int last) {
        for (last = std::min(last, work.bottom); loaded < last;)
            load(++loaded);
    };
    loadThrough(work.top + o - 1);

    auto verticalByTaps = [&](int y, int first, int last) {
        long long weightSum = 0;
        for (int i = first; i <= last; ++i)
            weightSum += fixed[i + o];
        std::fill(acc.begin(), acc.end(), 32768);
        for (int i = 0; i <= o; ++i) {
            bool above = -i >= first, below = i <= last;
            if (i == 0)
                addTap(acc.data(), slot(y), fixed[o], rowBytes);
            else if (above && below)
                addPairTap(acc.data(), slot(y - i), slot(y + i), fixed[o + i], rowBytes);
            else if (above)
                addTap(acc.data(), slot(y - i), fixed[o - i], rowBytes);
            else if (below)
                addTap(acc.data(), slot(y + i), fixed[o + i], rowBytes);
        }
        if (weightSum >= 65534 && weightSum <= 65538)
            shiftOut(acc.data(), vertical.data(), rowBytes);
        else
            for (int b = 0; b < rowBytes; ++b)
                vertical[b] = weightSum <= 0 ? 0 : toByte(acc[b] / weightSum);
    };

    // The columns whose horizontal taps all lie inside the work area.
    const int innerFirst = o, innerLast = columns - 1 - o;
    bool haveNext = false;
    for (int y = work.top; y <= work.bottom; ++y) {
        // A plane of many rows keeps the window answering; a stop asked now ends the
        // macro after this command, whose pixels stay whole.
        (void)image::pumpWhenDue();
        loadThrough(y + o);
        // Vertical pass: the kernel rows inside the work area take part.
        int first = std::max(-o, work.top - y), last = std::min(o, work.bottom - y);
        const bool wholeKernel = pairs && wholeSum > 0 && first == -o && last == o;
        if (haveNext) {
            std::swap(vertical, nextVertical);
            haveNext = false;
        } else if (wholeKernel && y + o + 1 <= work.bottom) {
            // Rows y and y + 1 from one pass over the pair rows y - o .. y + o.
            loadThrough(y + o + 1);
            for (int m = 0; m <= o; ++m)
                pairRows[static_cast<std::size_t>(m)] = pairRing[index(y - o + 2 * m)].data();
            verticalPairsTwo(pairRows.data(), horizontalWeights.data(), nextRowWeights.data(), o + 1, wholeDivisor,
                             vertical.data(), nextVertical.data(), rowBytes);
            haveNext = true;
        } else if (wholeKernel) {
            for (int m = 0; m < o; ++m)
                pairRows[static_cast<std::size_t>(m)] = pairRing[index(y - o + 2 * m)].data();
            pairRows[static_cast<std::size_t>(o)] = pairRing[index(y + o - 1)].data();
            verticalPairs(pairRows.data(), verticalWeights.data(), o + 1, wholeDivisor, vertical.data(), rowBytes);
        } else {
            verticalByTaps(y, first, last);
        }


        // Horizontal pass, written straight back into the plane.
        std::uint8_t* dest = plane.rows[y] + static_cast<std::size_t>(work.left) * bpp;
        auto edgePixel = [&](int x) {
            int from = std::max(-o, -x), to = std::min(o, columns - 1 - x);
            bool whole = from == -o && to == o;
            long long fixedSum = 0;
            if (!whole)
                for (int i = from; i <= to; ++i)
                    fixedSum += fixed[i + o];
            for (int c = 0; c < bpp; ++c) {
                long long sum = 32768;
                for (int i = from; i <= to; ++i)
                    sum += kernel.products[i + o][vertical[(x + i) * bpp + c]];
                long long out = whole ? sum >> 16 : (fixedSum > 0 ? sum / fixedSum : 0);
                dest[x * bpp + c] = toByte(out);
            }
        };
        if (innerFirst > innerLast) {
            for (int x = 0; x < columns; ++x)
                edgePixel(x);
            continue;
        }
        if (pairs && bpp == 1) {
            const int lead = o + kWordPad;
            std::copy(vertical.begin(), vertical.end(), verticalWords.begin() + lead);
            const std::uint16_t* words = verticalWords.data() + lead;
            horizontalPairs(words, horizontalWeights.data(), o, dest, innerFirst, innerLast + 1);
            // The edge columns sum the same pairs over the zeros past the edge.
            auto edges = [&](int from, int to, bool left) {
                horizontalSums(words, horizontalWeights.data(), o, edgeSums.data(), from, to);
                for (int x = from; x < to; ++x) {
                    const long long divisor = edgeDivisors[static_cast<std::size_t>(left ? x : columns - 1 - x)];
                    dest[x] = toByte(divisor > 0 ? edgeSums[static_cast<std::size_t>(x - from)] / divisor : 0);
                }
            };
            edges(0, innerFirst, true);
            edges(innerLast + 1, columns, false);
            continue;
        }
        for (int x = 0; x < innerFirst; ++x)
            edgePixel(x);
        for (int x = innerLast + 1; x < columns; ++x)
            edgePixel(x);
        const int begin = innerFirst * bpp, count = (innerLast - innerFirst + 1) * bpp;
        std::fill_n(acc.begin(), count, 32768);
        const std::uint8_t* centre = vertical.data() + begin;
        addTap(acc.data(), centre, fixed[o], count);
        for (int i = 1; i <= o; ++i)
            addPairTap(acc.data(), centre - i * bpp, centre + i * bpp, fixed[o + i], count);
        shiftOut(acc.data(), dest + begin, count);
    }
    return Status::Ok;
}

} // namespace mask
