#include "fill/gradient_math.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "simd/level.h"

namespace fill {

namespace {

// 0^2 .. 255^2, and 65535 for the bisection's upper bound.
constexpr std::array<std::uint32_t, 257> kSquares = [] {
    std::array<std::uint32_t, 257> t{};
    for (std::uint32_t m = 0; m < 256; ++m)
        t[m] = m * m;
    t[256] = 65535;
    return t;
}();

constexpr int kEllipseSteps = 1000;

// For 1 <= a <= 65535 the bisection's result: the largest m <= 255 with m (m - 1) < a.
// Three bytes of padding let a 4-byte load start at any entry.
constexpr std::array<std::uint8_t, 65536 + 3> kRoots = [] {
    std::array<std::uint8_t, 65536 + 3> t{};
    int m = 0;
    for (int a = 1; a < 65536; ++a) {
        while (m < 255 && (m + 1) * m < a)
            ++m;
        t[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(m);
    }
    return t;
}();

// m << k, held to the int range for the squares of far-off coordinates.
int shiftedRoot(int m, int k)
{
    return static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(m) << k, INT_MAX));
}

#if defined(__x86_64__)
// The rows of isqrtRow's fast case eight pixels at a time: a = u^2 + v2 lies in
// 1 .. 2^32 - 1. a >> 8 converts to float exactly, so its exponent gives the bit
// width and with it k; the root of a' = a >> 2k is the largest m <= 255 with
// m (m - 1) < a', that is m < 1/2 + sqrt(a' + 1/4), which single precision finds
// exactly: where a' + 1/4 is the square of m - 1/2 the root is exact, and elsewhere
// 1/2 + sqrt(a' + 1/4) lies more than 1/600 from every whole number. Gives how many
// pixels it wrote (a multiple of 8).
__attribute__((target("avx2"))) int rootsWide(std::int64_t u, std::int64_t v2, int n, int* out)
{
    const __m256i step = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i eight = _mm256_set1_epi32(8);
    const __m256i square = _mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(v2)));
    const __m256i bias = _mm256_set1_epi32(133); // the exponent field of a >> 8 less bit width(a) - 15
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i top = _mm256_set1_epi32(255);
    const __m256 quarter = _mm256_set1_ps(0.25f);
    const __m256 half = _mm256_set1_ps(0.5f);
    __m256i x = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(u)), step);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i a = _mm256_add_epi32(_mm256_mullo_epi32(x, x), square);
        const __m256i exponent =
            _mm256_srli_epi32(_mm256_castps_si256(_mm256_cvtepi32_ps(_mm256_srli_epi32(a, 8))), 23);
        const __m256i k = _mm256_srli_epi32(_mm256_max_epi32(_mm256_sub_epi32(exponent, bias), _mm256_setzero_si256()), 1);
        const __m256 reduced = _mm256_cvtepi32_ps(_mm256_srlv_epi32(a, _mm256_add_epi32(k, k)));
        const __m256 bound = _mm256_add_ps(_mm256_sqrt_ps(_mm256_add_ps(reduced, quarter)), half);
        const __m256i m = _mm256_min_epi32(
            _mm256_sub_epi32(_mm256_cvttps_epi32(_mm256_round_ps(bound, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC)), one),
            top);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_sllv_epi32(m, k));
        x = _mm256_add_epi32(x, eight);
    }
    return i;
}

bool wideRoots() { return simd::atLeast(simd::Level::Avx2); }
#endif

} // namespace

int isqrt(std::int64_t a)
{
    if (a > 0) {
        // Shifting a down by 2 bits k times until it fits 16 bits, as the bisection
        // below does, takes k = (bit width - 15) / 2 steps.
        const int width = std::bit_width(static_cast<std::uint64_t>(a));
        const int k = width > 16 ? (width - 15) / 2 : 0;
        return shiftedRoot(kRoots[static_cast<std::size_t>(a >> (2 * k))], k);
    }
    // Zero and negative values: the bisection over 0..255 with m^2 < a + m compared
    // unsigned (32 bits), as the table was made for positive ones.
    int lo = 0;
    int hi = 256;
    int m = 128;
    do {
        if (kSquares[m] < static_cast<std::uint32_t>(a + m))
            lo = m;
        else
            hi = m;
        m = (lo + hi) / 2;
    } while (m != lo);
    return m;
}

void isqrtRow(std::int64_t u, std::int64_t v2, int n, int* out)
{
    if (n <= 0)
        return;
    // The largest u^2 of the row is at one of its ends, the smallest at u = 0 if it
    // crosses it. Rows whose values all lie in 1 .. 2^32 - 1 take isqrt's positive
    // branch without a branch: k = max(width - 15, 0) / 2 is (width - 15) / 2 above
    // 16 bits and 0 up to them, and 255 << 8 cannot pass the int range.
    const std::int64_t last = u + n - 1;
    constexpr std::int64_t kReach = 1LL << 30;
    if (u > -kReach && last < kReach && v2 >= 0 && v2 < (1LL << 31)) {
        const std::int64_t far = std::max(u * u, last * last);
        const std::int64_t near = u <= 0 && last >= 0 ? 0 : std::min(u * u, last * last);
        if (near + v2 >= 1 && far + v2 < (1LL << 32)) {
            int i = 0;
#if defined(__x86_64__)
            if (wideRoots()) {
                i = rootsWide(u, v2, n, out);
                u += i;
            }
#endif
            for (; i < n; ++i, ++u) {
                const auto a = static_cast<std::uint64_t>(u * u + v2);
                const int k = std::max(static_cast<int>(std::bit_width(a)) - 15, 0) >> 1;
                out[i] = kRoots[a >> (2 * k)] << k;
            }
            return;
        }
    }
    for (int i = 0; i < n; ++i, ++u)
        out[i] = isqrt(u * u + v2);
}

int blendSplit(int midpoint)
{
    int m = static_cast<int>((static_cast<std::int64_t>(midpoint) * 4096) >> 8);
    return std::clamp(m, 1, kBlendTop);
}

void blendChannel(int s, int e, int m, std::uint8_t* out, int stride)
{
    const int d = e - s;
    const int n = kBlendEntries - m;
    out[0] = static_cast<std::uint8_t>(s);
    for (int i = 1; i < m; ++i)
        out[i * stride] = static_cast<std::uint8_t>(s + d * i / (2 * m));
    for (int j = 0; j <= n - 2; ++j)
        out[(m + j) * stride] = static_cast<std::uint8_t>(d / 2 + d * j / (2 * n) + s);
    out[kBlendTop * stride] = static_cast<std::uint8_t>(e);
}

int ellipseIndex(std::int64_t q, std::int64_t c)
{
    std::int64_t k = (q / 2 + c * kEllipseSteps) / q;
    return static_cast<int>(std::min<std::int64_t>(k < 0 ? -k : k, kEllipseSteps));
}

std::vector<int> ellipseTable(int a, int b, int reach)
{
    std::vector<int> t;
    try {
        t.assign(kEllipseSteps + 1, -1);
    } catch (const std::bad_alloc&) {
        return {};
    }
    bool any = false;
    auto record = [&](std::int64_t v, std::int64_t i) {
        std::int64_t q = std::max<std::int64_t>(i * i + v * v, 1);
        t[ellipseIndex(q, i * i)] = isqrt(q);
        any = true;
    };
    // Walk the longer half axis; v is the other coordinate of the ellipse there.
    const std::int64_t la = b < a ? a : b;
    const std::int64_t lb = b < a ? b : a;
    for (std::int64_t i = 0; i <= reach; ++i)
        record((isqrt(la * la - i * i) * lb + la / 2) / la, i);
    if (!any)
        return {};

    int first = 0;
    while (t[first] < 0)
        ++first;
    int last = kEllipseSteps;
    while (t[last] < 0)
        --last;
    std::fill(t.begin(), t.begin() + first, t[first]);
    std::fill(t.begin() + last + 1, t.end(), t[last]);
    // Gaps between recorded entries are bridged in straight steps toward the next one.
    for (int k = first + 1; k < last; ++k) {
        if (t[k] >= 0)
            continue;
        int l = k + 1;
        while (t[l] < 0)
            ++l;
        t[k] = t[k - 1] + (t[l] - t[k - 1]) / (l - k + 1);
    }
    return t;
}

} // namespace fill
