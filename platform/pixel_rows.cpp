// Rows of three-byte colours to and from the surface's pixel words, with one byte
// shuffle per four or eight pixels at vector level avx2 (the level check also
// demands the little-endian pixel words the shuffles assume).

#include "platform/surface.h"

#include "simd/level.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform {

namespace {

// Three bytes per pixel, red first (RGB) or blue first (BGR).
template <bool RedFirst>
void bytesToPixelsPlain(const std::uint8_t* in, Pixel* out, int count)
{
    for (int i = 0; i < count; ++i, in += 3) {
        const std::uint8_t r = RedFirst ? in[0] : in[2];
        const std::uint8_t b = RedFirst ? in[2] : in[0];
        out[i] = static_cast<Pixel>(r) << 16 | static_cast<Pixel>(in[1]) << 8 | b;
    }
}

void pixelsToRgbPlain(const Pixel* in, std::uint8_t* out, int count)
{
    for (int i = 0; i < count; ++i, out += 3) {
        out[0] = static_cast<std::uint8_t>(in[i] >> 16);
        out[1] = static_cast<std::uint8_t>(in[i] >> 8);
        out[2] = static_cast<std::uint8_t>(in[i]);
    }
}

#if defined(__x86_64__)
// A pixel word is B, G, R, 0 in memory on this processor. Each 16-byte load uses 12
// bytes, so the vector loops run while at least 16 source bytes are left.

// Eight pixels at a time from two 12-byte halves, one per 16-byte lane.
template <bool RedFirst>
__attribute__((target("avx2"))) void bytesToPixelsWide(const std::uint8_t* in, Pixel* out, int count)
{
    const __m256i order =
        RedFirst ? _mm256_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1, 2, 1, 0, -1, 5, 4, 3, -1, 8,
                                    7, 6, -1, 11, 10, 9, -1)
                 : _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5, -1, 6,
                                    7, 8, -1, 9, 10, 11, -1);
    int i = 0;
    for (; i + 10 <= count; i += 8, in += 24) {
        __m256i both =
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12)), 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_shuffle_epi8(both, order));
    }
    bytesToPixelsPlain<RedFirst>(in, out + i, count - i);
}

// Four pixels' twelve colour bytes per 16-byte store; the store's last four bytes
// are overwritten by the next one, so the loop keeps them inside the row.
__attribute__((target("ssse3"))) void pixelsToRgbShuffle(const Pixel* in, std::uint8_t* out, int count)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    int i = 0;
    for (; i + 6 <= count; i += 4, out += 12)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), order));
    pixelsToRgbPlain(in + i, out, count - i);
}
#endif

} // namespace

void rgbToPixels(const std::uint8_t* rgb, Pixel* out, int count)
{
#if defined(__x86_64__)
    if (simd::atLeast(simd::Level::Avx2))
        return bytesToPixelsWide<true>(rgb, out, count);
#endif
    bytesToPixelsPlain<true>(rgb, out, count);
}

void bgrToPixels(const std::uint8_t* bgr, Pixel* out, int count)
{
#if defined(__x86_64__)
    if (simd::atLeast(simd::Level::Avx2))
        return bytesToPixelsWide<false>(bgr, out, count);
#endif
    bytesToPixelsPlain<false>(bgr, out, count);
}

void pixelsToRgb(const Pixel* pixels, std::uint8_t* rgb, int count)
{
#if defined(__x86_64__)
    if (simd::atLeast(simd::Level::Avx2))
        return pixelsToRgbShuffle(pixels, rgb, count);
#endif
    pixelsToRgbPlain(pixels, rgb, count);
}

} // namespace platform
