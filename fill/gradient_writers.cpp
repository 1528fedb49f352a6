#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>

#include "fill/gradient_math.h"
#include "fill/gradient_noise_cycle.h"
#include "fill/gradient_state.h"
#include "fill/noise.h"
#include "image/conversion.h"
#include "simd/loops.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace fill {

namespace {

std::uint8_t clampByte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Holds N to 0..D and gives the pixel's first noise: none outside the blend, else
// one register step.
int firstNoise(std::int64_t& n, std::int64_t d, std::uint32_t& reg)
{
    if (n < 0) {
        n = 0;
        return 0;
    }
    if (n > d) {
        n = d;
        return 0;
    }
    return nextNoise(reg);
}

// `channels` bytes of the entry with noise: unchanged when the first noise is 0,
// otherwise each byte after the first gets a fresh step of its own.
template <int channels>
void noisyEntry(const std::uint8_t* entry, int noise, std::uint32_t& reg, std::uint8_t* out)
{
    if (noise == 0) {
        for (int c = 0; c < channels; ++c)
            out[c] = entry[c];
        return;
    }
    out[0] = clampByte(entry[0] + noise);
    for (int c = 1; c < channels; ++c)
        out[c] = clampByte(entry[c] + nextNoise(reg));
}

// One pixel of the paint row: `emit` gets the table entry and the first noise.
template <typename Emit>
void writeRow(const GradientState& s, int n, Emit emit)
{
    std::uint32_t reg = gradientNoise().reg;
    const int* num = s.numerators.get();
    const int* den = s.denominators.get();
    const std::uint8_t* blend = s.blend.get();
    const std::uint16_t* indices = s.indexTable.get();
    for (int i = 0; i < n; ++i) {
        std::int64_t numerator = num[i];
        const std::int64_t d = den[i];
        const int noise = firstNoise(numerator, d, reg);
        const int index = indices != nullptr && d == s.indexTableLength
                              ? indices[numerator]
                              : blendIndex(numerator, d, s.repetitions, s.mirror);
        emit(i, blend + static_cast<std::ptrdiff_t>(index) * s.entryBytes, noise, reg);
    }
    gradientNoise().reg = reg;
}

// Pixels of `channels` noise bytes with the register on its cycle: `emit` gets each
// pixel's table entry and its noises, copied from the cycle inside the blend and 0
// outside. False, with nothing written, when the register is off the cycle.
template <int channels, typename Emit>
bool writeRowOnCycle(const GradientState& s, int n, Emit emit)
{
    const NoiseCycle& cycle = noiseCycle(channels);
    const std::uint32_t reg = gradientNoise().reg;
    const int start = cycleStart(cycle, reg);
    if (start < 0)
        return false;
    const int* num = s.numerators.get();
    const int* den = s.denominators.get();
    const std::uint8_t* blend = s.blend.get();
    const std::uint16_t* indices = s.indexTable.get();
    const std::int8_t* cycleNoise = cycle.noise.data();
    constexpr std::int8_t kQuiet[channels] = {};
    int at = start;
    std::int64_t taken = 0;
    for (int i = 0; i < n; ++i) {
        std::int64_t numerator = num[i];
        const std::int64_t d = den[i];
        const bool inside = numerator >= 0 && numerator <= d;
        numerator = numerator < 0 ? 0 : numerator > d ? d : numerator;
        const int index = indices != nullptr && d == s.indexTableLength
                              ? indices[numerator]
                              : blendIndex(numerator, d, s.repetitions, s.mirror);
        emit(i, blend + static_cast<std::ptrdiff_t>(index) * s.entryBytes,
             inside ? cycleNoise + static_cast<std::ptrdiff_t>(channels) * at : kQuiet);
        if (inside) {
            ++taken;
            if (++at == cycle.length)
                at = 0;
        }
    }
    gradientNoise().reg = finishOnCycle(cycle, reg, at, taken);
    return true;
}

// Gray pixels step the register once each inside the blend, as quick as copying the
// step from a cycle would be.
void writeGray(const GradientState& s, std::uint8_t* paint, int n)
{
    writeRow(s, n, [paint](int i, const std::uint8_t* e, int noise, std::uint32_t&) {
        paint[i] = clampByte(e[0] + noise);
    });
}

// What the register gives an RGB pixel inside the blend: one step, and two more when
// that step's noise is not 0. The three noises and the register after them depend
// on bits 0, 1, 15, 16 and 17 alone (bits 17, 16 and 15 are the taps of the three
// steps, and what a step XORs in never reaches bit 15 within three steps), so one
// table of the 32 cases gives them: the new register is (reg << shift) ^ mix.
struct PixelNoise {
    std::int8_t noise[3];
    std::uint8_t shift;
    std::uint32_t mix;
};

constexpr int noiseKey(std::uint32_t reg) { return static_cast<int>((reg & 3u) | ((reg >> 13) & 0x1Cu)); }

constexpr std::array<PixelNoise, 32> makePixelNoise()
{
    std::array<PixelNoise, 32> table{};
    for (std::uint32_t key = 0; key < 32; ++key) {
        std::uint32_t reg = (key & 3u) | (key & 0x1Cu) << 13;
        std::uint32_t r = reg;
        image::stepShiftRegister(r);
        PixelNoise& p = table[key];
        p.noise[0] = static_cast<std::int8_t>(static_cast<int>(r & 7u) - 3);
        p.shift = 1;
        if (p.noise[0] != 0) {
            for (int c = 1; c < 3; ++c) {
                image::stepShiftRegister(r);
                p.noise[c] = static_cast<std::int8_t>(static_cast<int>(r & 7u) - 3);
            }
            p.shift = 3;
        }
        p.mix = r ^ (reg << p.shift);
    }
    return table;
}

constexpr std::array<PixelNoise, 32> kPixelNoise = makePixelNoise();

// The table stands for the steps for registers of every other bit as well.
constexpr bool pixelNoiseHolds()
{
    std::uint32_t reg = image::kShiftRegisterStart;
    for (int i = 0; i < 5000; ++i) {
        std::uint32_t r = reg;
        image::stepShiftRegister(r);
        int n0 = static_cast<int>(r & 7u) - 3;
        const PixelNoise& p = kPixelNoise[noiseKey(reg)];
        if (p.noise[0] != n0)
            return false;
        if (n0 != 0) {
            for (int c = 1; c < 3; ++c) {
                image::stepShiftRegister(r);
                if (p.noise[c] != static_cast<int>(r & 7u) - 3)
                    return false;
            }
        }
        if (((reg << p.shift) ^ p.mix) != r)
            return false;
        reg = r * 2654435761u + static_cast<std::uint32_t>(i); // wander over other registers too
    }
    return true;
}
static_assert(pixelNoiseHolds());

// What the register gives three RGB pixels inside the blend in a row: the same as
// three lookups of the table above, in one. The nine steps at most read bits 17 down
// to 9 as taps (what a step XORs in reaches bit 13 at the most by then, and never
// the taps ahead of it) and the noises bits 0 and 1 besides, so the 2048 cases of
// those eleven bits give them all. The steps taken sit in the top byte of `mix`.
struct TripleNoise {
    std::int8_t noise[12]; // three for each pixel, then three zeros for 12-byte copies
    std::uint32_t mix;
};

constexpr int tripleKey(std::uint32_t reg) { return static_cast<int>((reg & 3u) | ((reg >> 7) & 0x7FCu)); }

constexpr std::array<TripleNoise, 2048> makeTripleNoise()
{
    std::array<TripleNoise, 2048> table{};
    for (std::uint32_t key = 0; key < 2048; ++key) {
        const std::uint32_t reg = (key & 3u) | (key >> 2) << 9;
        std::uint32_t r = reg;
        TripleNoise& p = table[key];
        int steps = 0;
        for (int k = 0; k < 3; ++k)
            steps += stepPixel<3>(r, p.noise + 3 * k);
        p.mix = (r ^ (reg << steps)) | static_cast<std::uint32_t>(steps) << 24;
    }
    return table;
}

constexpr std::array<TripleNoise, 2048> kTripleNoise = makeTripleNoise();

// The register after the three pixels of an entry.
constexpr std::uint32_t afterTriple(std::uint32_t reg, const TripleNoise& p)
{
    return (reg << (p.mix >> 24)) ^ (p.mix & 0xFFFFFFu);
}

// The triple table stands for three single steps for every register.
constexpr bool tripleNoiseHolds()
{
    std::uint32_t reg = image::kShiftRegisterStart;
    for (int i = 0; i < 5000; ++i) {
        std::uint32_t r = reg;
        std::int8_t expect[9] = {};
        for (int k = 0; k < 3; ++k)
            stepPixel<3>(r, expect + 3 * k);
        const TripleNoise& p = kTripleNoise[tripleKey(reg)];
        for (int c = 0; c < 9; ++c)
            if (p.noise[c] != expect[c])
                return false;
        if (p.noise[9] != 0 || p.noise[10] != 0 || p.noise[11] != 0 || afterTriple(reg, p) != r)
            return false;
        reg = r * 2654435761u + static_cast<std::uint32_t>(i);
    }
    return true;
}
static_assert(tripleNoiseHolds());

// One pixel of an RGB run: its colour (4 bytes are copied; `colours` has bytes to
// spare) and its noise, stepping the register when inside.
inline void rgbPixel(std::uint32_t colour, bool inside, std::uint32_t& reg, std::uint8_t* out, std::int8_t* noise)
{
    std::memcpy(out, &colour, 4);
    const PixelNoise& p = kPixelNoise[noiseKey(reg)];
    if (inside) {
        std::memcpy(noise, p.noise, 3);
        reg = (reg << p.shift) ^ p.mix;
    } else {
        noise[0] = noise[1] = noise[2] = 0;
    }
}

// The blend entry of index i as a little-endian word (the fourth byte 0).
std::uint32_t entryWord(const std::uint8_t* blend, int i)
{
    const std::uint8_t* e = blend + static_cast<std::ptrdiff_t>(i) * 3;
    return static_cast<std::uint32_t>(e[0]) | static_cast<std::uint32_t>(e[1]) << 8 |
           static_cast<std::uint32_t>(e[2]) << 16;
}

// bytes of colour with their noise, held to 0..255; compiled for AVX2 as well
// (simd/loops.h).
__attribute__((always_inline)) inline void addNoiseLoop(std::uint8_t* __restrict out,
                                                        const std::uint8_t* __restrict colours,
                                                        const std::int8_t* __restrict noise, int bytes)
{
    for (int k = 0; k < bytes; ++k)
        out[k] = clampByte(colours[k] + noise[k]);
}

void addNoise(std::uint8_t* out, const std::uint8_t* colours, const std::int8_t* noise, int bytes)
{
    simd::vectorLoop<addNoiseLoop>(out, colours, noise, bytes);
}

#if defined(__x86_64__)
// RGB pixels on the cycle path eight at a time, straight into `out`, for as long as
// every eight have the table's denominator (all of them when `den` is nullptr, for
// shapes of one denominator): their colours looked up in the table,
// those inside the blend given the noise of the next cycle positions from `at`, and
// each byte held to 0..255 as the noise is added. Gives how many pixels it wrote (a
// multiple of 8); `at` stays below the cycle's length and `taken` counts the
// positions passed.
__attribute__((target("avx2"))) int cycleRowWide(const int* num, const int* den, int n, int tableLength,
                                                 const std::uint32_t* table, const NoiseCycle& cycle, int& at,
                                                 std::int64_t& taken, std::uint8_t* out)
{
    const __m256i length = _mm256_set1_epi32(tableLength);
    const __m256i zero = _mm256_setzero_si256();
    // The three colour bytes of each word to the front of its lane, then both lanes'
    // twelve bytes together.
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                          9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i seven = _mm256_set1_epi32(7);
    const std::int8_t* noise = cycle.noise.data();
    const int cycleLength = cycle.length;
    const auto* words = reinterpret_cast<const int*>(table);
    int position = at;
    std::int64_t passed = 0;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        if (den != nullptr) {
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(den + i));
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(d, length)) != -1)
                break;
        }
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(num + i));
        const __m256i held = _mm256_min_epi32(_mm256_max_epi32(v, zero), length);
        const int inside = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(v, held)));
        // Neighbouring pixels mostly lie within 16 entries of each other: two loads
        // from the lowest and a permute give their words. Otherwise eight loads of the
        // table, which are quicker than a gather.
        __m256i low = _mm256_min_epi32(held, _mm256_permute2x128_si256(held, held, 1));
        low = _mm256_min_epi32(low, _mm256_shuffle_epi32(low, 0x4E));
        low = _mm256_min_epi32(low, _mm256_shuffle_epi32(low, 0xB1));
        __m256i high = _mm256_max_epi32(held, _mm256_permute2x128_si256(held, held, 1));
        high = _mm256_max_epi32(high, _mm256_shuffle_epi32(high, 0x4E));
        high = _mm256_max_epi32(high, _mm256_shuffle_epi32(high, 0xB1));
        const int first = _mm256_cvtsi256_si32(low);
        __m256i gathered;
        if (_mm256_cvtsi256_si32(high) - first < 16) {
            const __m256i offset = _mm256_sub_epi32(held, low);
            const __m256i near = _mm256_permutevar8x32_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + first)), offset);
            const __m256i far = _mm256_permutevar8x32_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + first + 8)), offset);
            gathered = _mm256_blendv_epi8(near, far, _mm256_cmpgt_epi32(offset, seven));
        } else {
            alignas(32) int h[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(h), held);
            gathered = _mm256_setr_epi32(words[h[0]], words[h[1]], words[h[2]], words[h[3]], words[h[4]], words[h[5]],
                                         words[h[6]], words[h[7]]);
        }
        const __m256i colours = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(gathered, pack), join);
        __m256i add = zero;
        if (inside == 0xFF) {
            add = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(noise + 3 * position));
            position += 8;
            passed += 8;
        } else if (inside != 0) {
            alignas(32) std::int8_t some[32] = {};
            for (int k = 0; k < 8; ++k) {
                if ((inside >> k & 1) == 0)
                    continue;
                std::memcpy(some + 3 * k, noise + 3 * position, 3);
                ++position;
                ++passed;
            }
            add = _mm256_load_si256(reinterpret_cast<const __m256i*>(some));
        }
        if (position >= cycleLength)
            position -= cycleLength;
        // Bytes moved to the signed range take the noise with signed saturation, which
        // holds them to 0..255 once moved back.
        const __m256i pixels = _mm256_xor_si256(_mm256_adds_epi8(_mm256_xor_si256(colours, flip), add), flip);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * i), _mm256_castsi256_si128(pixels));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * i + 16), _mm256_extracti128_si256(pixels, 1));
    }
    at = position;
    taken += passed;
    return i;
}

bool wideColours() { return simd::atLeast(simd::Level::Avx2); }
#endif

// RGB pixels. With the register on its cycle, the noise of every pixel inside is read
// from the cycle, eight pixels a step where the processor allows; off the cycle, in
// two passes: the colours and the register's noise for a run of pixels first, three
// pixels a step, then every colour with its noise, a loop without any dependence
// between pixels.
void writeRgb(const GradientState& s, std::uint8_t* paint, int n)
{
    const std::uint32_t* table = s.colourTable.get();
    const std::int64_t tableLength = s.indexTableLength;
    if (table == nullptr) {
        writeRow(s, n, [paint](int i, const std::uint8_t* e, int noise, std::uint32_t& reg) {
            noisyEntry<3>(e, noise, reg, paint + 3 * i);
        });
        return;
    }
    std::uint32_t reg = gradientNoise().reg;
    const int* num = s.numerators.get();
    const int* den = s.denominators.get();
    const std::uint8_t* blend = s.blend.get();
    // The colour of pixel i, and whether its N lies inside 0..D (only there it steps
    // the register).
    auto colourOf = [&](int i, bool& inside) {
        std::int64_t numerator = num[i];
        const std::int64_t d = den[i];
        inside = numerator >= 0 && numerator <= d;
        numerator = numerator < 0 ? 0 : numerator > d ? d : numerator;
        return d == tableLength ? table[numerator]
                                : entryWord(blend, blendIndex(numerator, d, s.repetitions, s.mirror));
    };
    constexpr int kRun = 256;
    std::uint8_t colours[3 * kRun + 16];
    std::int8_t noise[3 * kRun + 16];
    const NoiseCycle& cycle = noiseCycle(3);
    const int start = cycleStart(cycle, reg);
    if (start >= 0) {
        // The register stands on the cycle: every pixel inside takes the next
        // position's noise.
        const std::int8_t* cycleNoise = cycle.noise.data();
#if defined(__x86_64__)
        const bool wide = wideColours() && tableLength <= INT_MAX;
        const bool oneDenominator = s.oneDenominator && s.length == tableLength;
#endif
        int at = start;
        std::int64_t taken = 0;
        // Where a row wholly inside the blend ends: the whole register is read there
        // after the row.
        __builtin_prefetch(cycle.arrived.data() + (start + static_cast<std::int64_t>(n)) % cycle.length);
        // The noise of a pixel from the cycle into 4 bytes at `out`: none outside the
        // blend, where the register does not move.
        auto noiseOf = [&](bool in, std::int8_t* out) {
            std::uint32_t word = 0;
            std::memcpy(&word, cycleNoise + 3 * at, 4);
            word &= in ? 0xFFFFFFFFu : 0u;
            std::memcpy(out, &word, 4);
            if (in) {
                ++taken;
                if (++at == cycle.length)
                    at = 0;
            }
        };
#if defined(__x86_64__)
        if (wide) {
            int i = 0;
            while (i < n) {
                i += cycleRowWide(num + i, oneDenominator ? nullptr : den + i, n - i, static_cast<int>(tableLength),
                                  table, cycle, at, taken, paint + 3 * i);
                // Eight pixels the vector step would not take, or the rest of the row.
                for (const int end = std::min(n, i + 8); i < end; ++i) {
                    bool in = false;
                    const std::uint32_t c = colourOf(i, in);
                    std::int8_t add[4];
                    noiseOf(in, add);
                    for (int k = 0; k < 3; ++k)
                        paint[3 * i + k] = clampByte(static_cast<int>(c >> 8 * k & 0xFFu) + add[k]);
                }
            }
        } else
#endif
        {
            // Runs of pixels in two passes: their colours and noise, then every colour
            // with its noise.
            for (int i0 = 0; i0 < n; i0 += kRun) {
                const int m = std::min(kRun, n - i0);
                for (int i = 0; i < m; ++i) {
                    bool in = false;
                    const std::uint32_t c = colourOf(i0 + i, in);
                    std::memcpy(colours + 3 * i, &c, 4);
                    noiseOf(in, noise + 3 * i);
                }
                addNoise(paint + 3 * i0, colours, noise, 3 * m);
            }
        }
        gradientNoise().reg = finishOnCycle(cycle, reg, at, taken);
        return;
    }
    for (int i0 = 0; i0 < n; i0 += kRun) {
        const int m = std::min(kRun, n - i0);
        int i = 0;
        for (; i + 2 < m; i += 3) {
            bool in0 = false, in1 = false, in2 = false;
            const std::uint32_t c0 = colourOf(i0 + i, in0);
            const std::uint32_t c1 = colourOf(i0 + i + 1, in1);
            const std::uint32_t c2 = colourOf(i0 + i + 2, in2);
            if (in0 && in1 && in2) {
                std::memcpy(colours + 3 * i, &c0, 4);
                std::memcpy(colours + 3 * i + 3, &c1, 4);
                std::memcpy(colours + 3 * i + 6, &c2, 4);
                const TripleNoise& p = kTripleNoise[tripleKey(reg)];
                std::memcpy(noise + 3 * i, p.noise, 12);
                reg = afterTriple(reg, p);
            } else {
                rgbPixel(c0, in0, reg, colours + 3 * i, noise + 3 * i);
                rgbPixel(c1, in1, reg, colours + 3 * i + 3, noise + 3 * i + 3);
                rgbPixel(c2, in2, reg, colours + 3 * i + 6, noise + 3 * i + 6);
            }
        }
        for (; i < m; ++i) {
            bool in = false;
            const std::uint32_t c = colourOf(i0 + i, in);
            rgbPixel(c, in, reg, colours + 3 * i, noise + 3 * i);
        }
        addNoise(paint, colours, noise, 3 * m);
        paint += 3 * m;
    }
    gradientNoise().reg = reg;
}

void writePalette(const GradientState& s, std::uint8_t* paint, int n)
{
    const std::uint8_t* inverse = s.inverseTable.get();
    if (writeRowOnCycle<3>(s, n, [paint, inverse](int i, const std::uint8_t* e, const std::int8_t* noise) {
            paint[i] = inverse[image::inverseCell(clampByte(e[0] + noise[0]), clampByte(e[1] + noise[1]),
                                                  clampByte(e[2] + noise[2]))];
        }))
        return;
    writeRow(s, n, [paint, inverse](int i, const std::uint8_t* e, int noise, std::uint32_t& reg) {
        std::uint8_t rgb[3];
        noisyEntry<3>(e, noise, reg, rgb);
        paint[i] = inverse[image::inverseCell(rgb[0], rgb[1], rgb[2])];
    });
}

void writeCmyk(const GradientState& s, std::uint8_t* paint, int n)
{
    if (writeRowOnCycle<4>(s, n, [paint](int i, const std::uint8_t* e, const std::int8_t* noise) {
            for (int c = 0; c < 4; ++c)
                paint[4 * i + c] = clampByte(e[c] + noise[c]);
        }))
        return;
    writeRow(s, n, [paint](int i, const std::uint8_t* e, int noise, std::uint32_t& reg) {
        noisyEntry<4>(e, noise, reg, paint + 4 * i);
    });
}

struct WriterRow {
    image::PixelType type;
    GradientRowWriter writer;
};

constexpr std::array<WriterRow, image::kPixelTypeCount> kWriters{{
    {image::PixelType::Bilevel, nullptr},
    {image::PixelType::Gray, writeGray},
    {image::PixelType::Palette, writePalette},
    {image::PixelType::Rgb, writeRgb},
    {image::PixelType::Cmyk, writeCmyk},
}};
static_assert(image::keyedInOrder(kWriters, [](const WriterRow& r) { return image::index(r.type); }));

} // namespace

int blendIndex(std::int64_t n, std::int64_t d, int repetitions, bool mirror)
{
    if (repetitions <= 1)
        return static_cast<int>(static_cast<double>(n) / static_cast<double>(d) * kBlendTop);
    const double p = static_cast<double>(n * repetitions) / static_cast<double>(d);
    double f = p;
    if (p > 1) {
        const double h = p - 1;
        const double whole = std::trunc(h);
        if (mirror && (static_cast<std::int64_t>(whole) & 1) != 0)
            f = 1 - (h - whole); // falling back toward the start colour
        else
            f = h - std::ceil(h) + 1;
    }
    return static_cast<int>(f * kBlendTop);
}

void buildIndexTable(GradientState& s)
{
    constexpr std::int64_t kLongestTable = 1 << 20;
    if (s.type == kGradientEllipse || s.length < 1 || s.length > kLongestTable)
        return;
    s.indexTable.reset(static_cast<std::uint16_t*>(
        image::allocateBlock(static_cast<std::uint64_t>(s.length + 1) * sizeof(std::uint16_t))));
    if (!s.indexTable)
        return; // the writer divides instead
    for (std::int64_t n = 0; n <= s.length; ++n)
        s.indexTable.get()[n] = static_cast<std::uint16_t>(blendIndex(n, s.length, s.repetitions, s.mirror));
    s.indexTableLength = s.length;
}

void buildColourTable(GradientState& s)
{
    if (s.entryBytes != 3 || !s.indexTable || s.inverseTable)
        return;
    s.colourTable.reset(static_cast<std::uint32_t*>(image::allocateBlock(
        static_cast<std::uint64_t>(s.indexTableLength + 1 + kColourTableSpare) * sizeof(std::uint32_t))));
    if (!s.colourTable)
        return; // the writer looks the entries up one by one
    for (std::int64_t n = 0; n <= s.indexTableLength; ++n)
        s.colourTable.get()[n] = entryWord(s.blend.get(), s.indexTable.get()[n]);
    std::fill(s.colourTable.get() + s.indexTableLength + 1, s.colourTable.get() + s.indexTableLength + 1 + kColourTableSpare,
              0u);
}

GradientRowWriter gradientWriter(image::PixelType type) { return kWriters[image::index(type)].writer; }

} // namespace fill
