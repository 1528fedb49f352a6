#include "image/merge.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdlib>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "image/color.h"
#include "simd/loops.h"

namespace image {

namespace {

// (b x r + (256 - b) x d + 128) >> 8 with b = a + (a >> 7) in 0..256. At b = 256 this
// is exactly r and at b = 0 exactly d, so the plain modes need no branch per pixel.
constexpr std::uint8_t weighted(int b, int r, int d)
{
    return static_cast<std::uint8_t>((b * r + (256 - b) * d + 128) >> 8);
}

constexpr int alphaWeight(int a) { return a + (a >> 7); }

// Results of the modes that work on one channel byte at a time (s paint, d destination).
constexpr int additive(int s, int d) { return s + d > 255 ? 255 : s + d; }
constexpr int subtractive(int s, int d) { return s + d > 254 ? s + d - 255 : 0; }
constexpr int filter(int s, int d)
{
    int v = d + ((s * (s + 1)) >> 8);
    return v > 255 ? 255 : v;
}
constexpr int multiply(int s, int d) { return ((s + (s >> 7)) * d + 128) >> 8; }
constexpr int difference(int s, int d) { return d > s ? d - s : s - d; }

// ---- BILEVEL and PALETTE: the paint pixel replaces the destination wherever alpha
// is not 0, whatever the mode.

void mergeReplace(std::uint8_t* dest, const std::uint8_t* paint, const std::uint8_t* alpha, int count)
{
    for (int i = 0; i < count; ++i)
        if (alpha[i] != 0)
            dest[i] = paint[i];
}

// ---- Modes computed byte by byte. For CMYK the light each ink lets through is used:
// every byte is complemented before the formula and the result complemented back.

template <MergeMode M>
constexpr int byteResult(int s, int d)
{
    if constexpr (M == MergeMode::Additive)
        return additive(s, d);
    else if constexpr (M == MergeMode::Subtractive)
        return subtractive(s, d);
    else if constexpr (M == MergeMode::Filter)
        return filter(s, d);
    else if constexpr (M == MergeMode::Multiply)
        return multiply(s, d);
    else if constexpr (M == MergeMode::Difference)
        return difference(s, d);
    else
        return s;
}

// weighted() over a run of bytes with their weights. The sum never passes
// 256 x 255 + 128, so 16 bits hold it and each vector takes twice as many bytes;
// the loop is compiled for AVX2 as well (simd/loops.h).
__attribute__((always_inline)) inline void weightedRunLoop(std::uint8_t* d, const std::uint8_t* s,
                                                           const std::uint16_t* weights, int n)
{
    for (int k = 0; k < n; ++k) {
        const std::uint16_t b = weights[k];
        const auto sum = static_cast<std::uint16_t>(b * s[k] + (256 - b) * d[k] + 128);
        d[k] = static_cast<std::uint8_t>(sum >> 8);
    }
}

void weightedRun(std::uint8_t* d, const std::uint8_t* s, const std::uint16_t* weights, int n)
{
    simd::vectorLoop<weightedRunLoop>(d, s, weights, n);
}

#if defined(__x86_64__)
// Processors with 512-bit byte permutes take 32 pixels a step.
bool hasWidestVectors() { return simd::atLeast(simd::Level::Avx512); }

// The alpha index of each 16-bit lane of the three 32-byte parts of 32 RGB pixels
// (the odd bytes are cleared by the permute's mask).
constexpr std::array<std::array<std::uint8_t, 64>, 3> kWidestSpread = [] {
    std::array<std::array<std::uint8_t, 64>, 3> t{};
    for (int part = 0; part < 3; ++part)
        for (int lane = 0; lane < 32; ++lane)
            t[static_cast<std::size_t>(part)][static_cast<std::size_t>(2 * lane)] =
                static_cast<std::uint8_t>((32 * part + lane) / 3);
    return t;
}();

// weightedRgbWide's sums on 32 pixels a step; gives the pixels done (a multiple of 32).
// GCC 12's own header for the 16-to-8-bit narrowing trips its uninitialised-value
// warning (the undefined pass-through operand it passes is never read).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target("avx512bw,avx512vbmi"))) int weightedRgbWidest(std::uint8_t* d, const std::uint8_t* s,
                                                                      const std::uint8_t* alpha, int pixels)
{
    __m512i spread[3];
    for (int part = 0; part < 3; ++part)
        spread[part] = _mm512_loadu_si512(kWidestSpread[static_cast<std::size_t>(part)].data());
    const __m512i half = _mm512_set1_epi16(128);
    constexpr __mmask64 kLowBytes = 0x5555555555555555ULL;
    int p = 0;
    for (; p + 32 <= pixels; p += 32) {
        const __m512i a = _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(alpha + p)));
        for (int part = 0; part < 3; ++part) {
            std::uint8_t* dp = d + 3 * p + 32 * part;
            const std::uint8_t* sp = s + 3 * p + 32 * part;
            __m512i w = _mm512_maskz_permutexvar_epi8(kLowBytes, spread[part], a);
            w = _mm512_add_epi16(w, _mm512_srli_epi16(w, 7));
            const __m512i sv = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(sp)));
            const __m512i dv = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(dp)));
            // (s - d) b + 256 d + 128, exact modulo 2^16 as in the 16-pixel steps.
            __m512i sum = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_sub_epi16(sv, dv), w),
                                           _mm512_add_epi16(_mm512_slli_epi16(dv, 8), half));
            sum = _mm512_srli_epi16(sum, 8);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp), _mm512_cvtepi16_epi8(sum));
        }
    }
    return p;
}

// weightedRgbWidest's sums on a short row of 1 to 32 pixels in one step: bytes past
// the row are masked off both when loaded and when stored, so the row needs no
// copies and no second pass over a tail.
__attribute__((target("avx512bw,avx512vl,avx512vbmi"))) void weightedRgbShortWidest(std::uint8_t* d,
                                                                                     const std::uint8_t* s,
                                                                                     const std::uint8_t* alpha,
                                                                                     int pixels)
{
    const __m512i a = _mm512_castsi256_si512(
        _mm256_maskz_loadu_epi8(static_cast<__mmask32>(0xFFFFFFFFu >> (32 - pixels)), alpha));
    const __m512i half = _mm512_set1_epi16(128);
    constexpr __mmask64 kLowBytes = 0x5555555555555555ULL;
    const int bytes = 3 * pixels;
    for (int part = 0; part < 3 && 32 * part < bytes; ++part) {
        const int left = bytes - 32 * part;
        const auto keep = static_cast<__mmask32>(left >= 32 ? 0xFFFFFFFFu : 0xFFFFFFFFu >> (32 - left));
        std::uint8_t* dp = d + 32 * part;
        const std::uint8_t* sp = s + 32 * part;
        const __m512i spread = _mm512_loadu_si512(kWidestSpread[static_cast<std::size_t>(part)].data());
        __m512i w = _mm512_maskz_permutexvar_epi8(kLowBytes, spread, a);
        w = _mm512_add_epi16(w, _mm512_srli_epi16(w, 7));
        const __m512i sv = _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(keep, sp));
        const __m512i dv = _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(keep, dp));
        __m512i sum = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_sub_epi16(sv, dv), w),
                                       _mm512_add_epi16(_mm512_slli_epi16(dv, 8), half));
        sum = _mm512_srli_epi16(sum, 8);
        _mm256_mask_storeu_epi8(dp, keep, _mm512_cvtepi16_epi8(sum));
    }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// weighted() of NORMAL over RGB pixels, 16 at a time: each pixel's alpha is spread
// over its three bytes by byte shuffles, so no row of weights is built.
__attribute__((target("avx2"))) int weightedRgbWide(std::uint8_t* d, const std::uint8_t* s,
                                                    const std::uint8_t* alpha, int pixels)
{
    // Each pixel's alpha into the low byte of the 16-bit lanes of its three bytes
    // (an index with the top bit set gives 0).
    constexpr char z = static_cast<char>(0x80);
    const __m256i spread[3] = {
        _mm256_setr_epi8(0, z, 0, z, 0, z, 1, z, 1, z, 1, z, 2, z, 2, z, 2, z, 3, z, 3, z, 3, z, 4, z, 4, z, 4, z, 5, z),
        _mm256_setr_epi8(5, z, 5, z, 6, z, 6, z, 6, z, 7, z, 7, z, 7, z, 8, z, 8, z, 8, z, 9, z, 9, z, 9, z, 10, z, 10,
                         z),
        _mm256_setr_epi8(10, z, 11, z, 11, z, 11, z, 12, z, 12, z, 12, z, 13, z, 13, z, 13, z, 14, z, 14, z, 14, z, 15,
                         z, 15, z, 15, z),
    };
    const __m256i half = _mm256_set1_epi16(128);
    int p = hasWidestVectors() ? weightedRgbWidest(d, s, alpha, pixels) : 0;
    for (; p + 16 <= pixels; p += 16) {
        const __m256i a = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(alpha + p)));
        for (int part = 0; part < 3; ++part) {
            std::uint8_t* dp = d + 3 * p + 16 * part;
            const std::uint8_t* sp = s + 3 * p + 16 * part;
            __m256i w = _mm256_shuffle_epi8(a, spread[part]);
            w = _mm256_add_epi16(w, _mm256_srli_epi16(w, 7));
            const __m256i sv = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sp)));
            const __m256i dv = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dp)));
            // b s + (256 - b) d + 128 as (s - d) b + 256 d + 128: taken modulo 2^16 the
            // sum is still exact, since its true value lies in 0 .. 65408.
            __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(sv, dv), w),
                                           _mm256_add_epi16(_mm256_slli_epi16(dv, 8), half));
            sum = _mm256_srli_epi16(sum, 8);
            const __m128i packed = _mm_packus_epi16(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dp), packed);
        }
    }
    return p;
}

bool hasWideVectors() { return simd::atLeast(simd::Level::Avx2); }
#endif

// Runs of pixels are weighted through a flat row of per-byte weights, so that the
// byte loop has no stride and the compiler can vectorise it.
template <MergeMode M, int Channels, bool Light>
void mergeBytes(std::uint8_t* dest, const std::uint8_t* paint, const std::uint8_t* alpha, int count)
{
    constexpr int kRun = 64;
#if defined(__x86_64__)
    if constexpr (M == MergeMode::Normal && Channels == 3 && !Light) {
        // The short rows of strokes' tiles take one masked step.
        if (count > 0 && count <= 32 && hasWidestVectors()) {
            weightedRgbShortWidest(dest, paint, alpha, count);
            return;
        }
    }
#endif
    std::uint16_t weights[kRun * Channels];
    for (int i0 = 0; i0 < count; i0 += kRun) {
        const int n = count - i0 < kRun ? count - i0 : kRun;
        if constexpr (M == MergeMode::Normal) {
            // Weight 256 gives the paint byte and weight 0 the old one exactly, so
            // opaque and clear runs (most of every composed row) need no arithmetic.
            const std::uint8_t* a = alpha + i0;
            std::uint8_t every = 255, some = 0;
            for (int p = 0; p < n; ++p) {
                every &= a[p];
                some |= a[p];
            }
            if (every == 255) {
                std::memcpy(dest + static_cast<std::ptrdiff_t>(i0) * Channels,
                            paint + static_cast<std::ptrdiff_t>(i0) * Channels, static_cast<std::size_t>(n) * Channels);
                continue;
            }
            if (some == 0)
                continue;
        }
        std::uint8_t* d = dest + static_cast<std::ptrdiff_t>(i0) * Channels;
        const std::uint8_t* s = paint + static_cast<std::ptrdiff_t>(i0) * Channels;
#if defined(__x86_64__)
        if constexpr (M == MergeMode::Normal && Channels == 3 && !Light) {
            if (hasWideVectors() && n >= 16) {
                // The last 16 pixels are weighed again from their first bytes, so a run
                // of any length takes whole vectors only.
                if (n % 16 == 0) {
                    (void)weightedRgbWide(d, s, alpha + i0, n);
                    continue;
                }
                std::uint8_t* last = d + 3 * (n - 16);
                std::uint8_t before[48];
                std::memcpy(before, last, sizeof before);
                (void)weightedRgbWide(d, s, alpha + i0, n);
                std::memcpy(last, before, sizeof before);
                (void)weightedRgbWide(last, s + 3 * (n - 16), alpha + i0 + n - 16, 16);
                continue;
            }
            if (hasWideVectors()) {
                // Fewer than 16 pixels.
                if (n < 8) {
                    for (int p = 0; p < n; ++p)
                        for (int c = 0; c < 3; ++c)
                            d[3 * p + c] = weighted(alphaWeight(alpha[i0 + p]), s[3 * p + c], d[3 * p + c]);
                } else {
                    // 8 to 15 pixels go through the same vectors from copies, each
                    // made of two fixed-size pieces that overlap in the middle.
                    const int bytes = 3 * n;
                    std::uint8_t dd[48] = {}, ss[48] = {}, aa[16] = {};
                    std::memcpy(dd, d, 24);
                    std::memcpy(dd + bytes - 24, d + bytes - 24, 24);
                    std::memcpy(ss, s, 24);
                    std::memcpy(ss + bytes - 24, s + bytes - 24, 24);
                    std::memcpy(aa, alpha + i0, 8);
                    std::memcpy(aa + n - 8, alpha + i0 + n - 8, 8);
                    (void)weightedRgbWide(dd, ss, aa, 16);
                    std::memcpy(d, dd, 24);
                    std::memcpy(d + bytes - 24, dd + bytes - 24, 24);
                }
                continue;
            }
        }
#endif
        for (int p = 0; p < n; ++p)
            for (int c = 0; c < Channels; ++c)
                weights[p * Channels + c] = static_cast<std::uint16_t>(alphaWeight(alpha[i0 + p]));
        if constexpr (M == MergeMode::Normal && !Light) {
            weightedRun(d, s, weights, n * Channels);
            continue;
        }
        for (int k = 0; k < n * Channels; ++k) {
            int r = Light ? 255 - byteResult<M>(255 - s[k], 255 - d[k]) : byteResult<M>(s[k], d[k]);
            d[k] = weighted(weights[k], r, d[k]);
        }
    }
}

// ---- Modes that need the whole pixel. `pixelResult` fills r with the result for
// every channel and gives false when the mode leaves the pixel alone; `touched` is
// the set of channels the mode writes.

template <int Channels>
struct PixelOps;

// RGB: lightness (max + min) >> 1 of the three channels.
template <>
struct PixelOps<3> {
    static int light(const std::uint8_t* p) { return lightness(p[0], p[1], p[2]); }
    static Hsl toHsl(const std::uint8_t* p) { return rgbToHsl(p[0], p[1], p[2]); }
    static void fromHsl(const Hsl& v, int* r)
    {
        Rgb c = hslToRgb(v.h, v.s, v.l);
        r[0] = c.r;
        r[1] = c.g;
        r[2] = c.b;
    }
};

// CMYK: through the CMYK lightness and the CMYK-to-RGB conversion.
template <>
struct PixelOps<4> {
    static int light(const std::uint8_t* p) { return cmykLightness(p[0], p[1], p[2], p[3]); }
    static Hsl toHsl(const std::uint8_t* p)
    {
        Rgb c = cmykToRgb(p[0], p[1], p[2], p[3]);
        return rgbToHsl(c.r, c.g, c.b);
    }
    static void fromHsl(const Hsl& v, int* r)
    {
        Rgb c = hslToRgb(v.h, v.s, v.l);
        Cmyk k = rgbToCmyk(c.r, c.g, c.b);
        r[0] = k.c;
        r[1] = k.m;
        r[2] = k.y;
        r[3] = k.k;
    }
};

// Channels a channel mode writes, bit c for channel byte c.
template <MergeMode M, int Channels>
constexpr unsigned touchedChannels()
{
    constexpr bool rgb = Channels == 3;
    switch (M) {
    case MergeMode::Red: return rgb ? 0b001u : 0b1110u;
    case MergeMode::Green: return rgb ? 0b010u : 0b1101u;
    case MergeMode::Blue: return rgb ? 0b100u : 0b1011u;
    case MergeMode::Cyan: return rgb ? 0b110u : 0b0001u;
    case MergeMode::Magenta: return rgb ? 0b101u : 0b0010u;
    case MergeMode::Yellow: return rgb ? 0b011u : 0b0100u;
    case MergeMode::Black: return rgb ? 0b111u : 0b1000u;
    default: return (1u << Channels) - 1;
    }
}

template <MergeMode M, int Channels>
bool pixelResult(const std::uint8_t* s, const std::uint8_t* d, int* r)
{
    using Ops = PixelOps<Channels>;
    if constexpr (M == MergeMode::IfLighter || M == MergeMode::IfDarker) {
        int ls = Ops::light(s);
        int ld = Ops::light(d);
        if (M == MergeMode::IfLighter ? ls < ld : ls >= ld)
            return false;
        for (int c = 0; c < Channels; ++c)
            r[c] = s[c];
    } else if constexpr (M == MergeMode::Color || M == MergeMode::Hue || M == MergeMode::Saturation ||
                         M == MergeMode::Luminance) {
        Hsl p = Ops::toHsl(s);
        Hsl q = Ops::toHsl(d);
        Hsl v = M == MergeMode::Color        ? Hsl{p.h, p.s, q.l}
                : M == MergeMode::Hue        ? Hsl{p.h, q.s, q.l}
                : M == MergeMode::Saturation ? Hsl{q.h, p.s, q.l}
                                             : Hsl{q.h, q.s, p.l};
        Ops::fromHsl(v, r);
    } else if constexpr (M == MergeMode::Texturize) {
        int l = Ops::light(s);
        for (int c = 0; c < Channels; ++c)
            r[c] = Channels == 3 ? l * d[c] / 255 : 255 - ((255 - d[c]) * l / 255);
    } else {
        for (int c = 0; c < Channels; ++c)
            r[c] = s[c];
    }
    return true;
}

template <MergeMode M, int Channels>
void mergePixels(std::uint8_t* dest, const std::uint8_t* paint, const std::uint8_t* alpha, int count)
{
    constexpr unsigned touched = touchedChannels<M, Channels>();
    for (int i = 0; i < count; ++i) {
        int a = alpha[i];
        if (a == 0)
            continue;
        std::uint8_t* d = dest + i * Channels;
        int r[4];
        if (!pixelResult<M, Channels>(paint + i * Channels, d, r))
            continue;
        int b = alphaWeight(a);
        for (int c = 0; c < Channels; ++c)
            if (touched & (1u << c))
                d[c] = weighted(b, r[c], d[c]);
    }
}

// ---- GRAY: conditional modes compare the bytes themselves; TEXTURIZE is MULTIPLY;
// the colour and channel modes paint s.

template <MergeMode M>
void mergeGray(std::uint8_t* dest, const std::uint8_t* paint, const std::uint8_t* alpha, int count)
{
    if constexpr (M == MergeMode::IfLighter || M == MergeMode::IfDarker) {
        for (int i = 0; i < count; ++i) {
            int a = alpha[i];
            int s = paint[i];
            if (a == 0 || (M == MergeMode::IfLighter ? s < dest[i] : s >= dest[i]))
                continue;
            dest[i] = weighted(alphaWeight(a), s, dest[i]);
        }
    } else if constexpr (M == MergeMode::Texturize) {
        mergeBytes<MergeMode::Multiply, 1, false>(dest, paint, alpha, count);
    } else {
        mergeBytes<M, 1, false>(dest, paint, alpha, count);
    }
}

// Modes whose result for a channel depends on that channel's bytes alone.
constexpr bool isByteMode(MergeMode m)
{
    return m == MergeMode::Normal || m == MergeMode::Additive || m == MergeMode::Subtractive ||
           m == MergeMode::Filter || m == MergeMode::Multiply || m == MergeMode::Difference;
}

template <MergeMode M>
consteval MergeOperation rgbOperation()
{
    if constexpr (isByteMode(M) || M == MergeMode::Black)
        return mergeBytes<M == MergeMode::Black ? MergeMode::Normal : M, 3, false>;
    else
        return mergePixels<M, 3>;
}

template <MergeMode M>
consteval MergeOperation cmykOperation()
{
    // DIFFERENCE works on the ink bytes directly; the others on their light.
    if constexpr (M == MergeMode::Difference || M == MergeMode::Normal)
        return mergeBytes<M, 4, false>;
    else if constexpr (isByteMode(M))
        return mergeBytes<M, 4, true>;
    else
        return mergePixels<M, 4>;
}

struct MergeRow {
    MergeMode mode;
    std::array<MergeOperation, kPixelTypeCount> byType; // indexed by PixelType
};

template <int I>
consteval MergeRow mergeRow()
{
    constexpr auto m = static_cast<MergeMode>(I);
    return {m, {mergeReplace, mergeGray<m>, mergeReplace, rgbOperation<m>(), cmykOperation<m>()}};
}

template <std::size_t... I>
consteval std::array<MergeRow, kMergeModeCount> buildMergeTable(std::index_sequence<I...>)
{
    return {mergeRow<static_cast<int>(I)>()...};
}

// Every (mode, pixel type) pair, generated from the templates above.
constexpr std::array<MergeRow, kMergeModeCount> kMergeTable =
    buildMergeTable(std::make_index_sequence<kMergeModeCount>{});
static_assert(keyedInOrder(kMergeTable, [](const MergeRow& row) { return index(row.mode); }));

} // namespace

MergeOperation mergeOperation(MergeMode mode, PixelType type)
{
    return kMergeTable[static_cast<std::size_t>(index(mode))].byType[static_cast<std::size_t>(index(type))];
}

} // namespace image
