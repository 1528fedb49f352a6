#include "brush/scatter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "simd/level.h"

namespace brush {

ScatterState& scatterState()
{
    // One per thread: each monitor's saver cycle plays on a thread of its own.
    static thread_local ScatterState state;
    return state;
}

void resetScatter() { scatterState().reg = kScatterSeed; }

namespace {

// Twelve draws at once: the feedback enters at bits 0..5 and needs twelve shifts to
// reach bit 17, so the next twelve draws are bits 17..6 of the register as it stands,
// and the register after them is (r << 12) xor the feedback of every set draw.
constexpr int kBatch = 12;

// The feedback of twelve draws: 0x27 shifted to every set draw's place, that is the
// carry-less product of the draws and 0x27.
constexpr std::uint32_t batchFeedback(std::uint32_t bits) { return bits ^ (bits << 1) ^ (bits << 2) ^ (bits << 5); }

// The draws of the register, taken from it twelve at a time: the scatter loop reads
// `batch` from bit left - 1 down.
struct DrawStream {
    std::uint32_t reg;        // after the batch in hand
    std::uint32_t batchStart; // before it
    std::uint32_t batch = 0;
    int left = 0;             // draws of the batch not taken yet

    explicit DrawStream(std::uint32_t r) : reg(r), batchStart(r) {}

    void refill()
    {
        batchStart = reg;
        batch = (reg >> 6) & ((1u << kBatch) - 1);
        reg = (reg << kBatch) ^ batchFeedback(batch);
        left = kBatch;
    }
    void skip(long long n)
    {
        for (; n > 0 && left > 0; --n)
            --left;
        std::uint32_t r = reg;
        for (; n >= kBatch; n -= kBatch) {
            batchStart = r;
            r = (r << kBatch) ^ batchFeedback((r >> 6) & ((1u << kBatch) - 1));
        }
        reg = r;
        if (n > 0) {
            refill();
            left -= static_cast<int>(n);
        }
    }
    // The register after exactly the draws taken.
    std::uint32_t finish() const
    {
        std::uint32_t r = batchStart;
        for (int i = 0; i < kBatch - left; ++i)
            (void)scatterDraw(r);
        return left == 0 ? reg : r;
    }
};

} // namespace


namespace {

// The scatter one pixel after another, as the rule reads: the portable loop, and the
// one the wide kernel must agree with.
void scatterPlain(std::uint8_t* alpha, int w, int stride, int density, std::int16_t* error, int usedWidth,
                  int usedHeight, DrawStream& draws)
{
    for (int y = 0; y < usedHeight; ++y) {
        std::uint8_t* row = alpha + static_cast<std::ptrdiff_t>(y) * stride;
        // The residual goes either to the next pixel of this row (carry) or stays in
        // error[i] for the pixel below, as the register decides.
        // Both decisions are random, so they are taken with masks rather than branches.
        int carry = 0;
        for (int i = 0; i < usedWidth;) {
            if (draws.left == 0)
                draws.refill();
            const int end = std::min(usedWidth, i + draws.left);
            const std::uint32_t batch = draws.batch;
            int left = draws.left;
            for (; i < end; ++i) {
                const int v = density + error[i] + carry;
                const int kept = -static_cast<int>(v > 127); // all ones: alpha kept
                const int residual = v - (255 & kept);
                row[i] = static_cast<std::uint8_t>(row[i] & kept);
                const int drawn = -static_cast<int>((batch >> --left) & 1u); // all ones: bit 17 set
                error[i] = static_cast<std::int16_t>(residual & ~drawn);
                carry = residual & drawn;
            }
            draws.left = left;
        }
        // Error to the right of the used part flows on only to the right and below it.
        draws.skip(w - usedWidth);
    }
}

#if defined(__x86_64__)

// Sixty-four draws at once. A register step is linear over the bits of the register
// (a shift and an exclusive or of 0x27 where bit 17 is set), so the next 64 draws
// and the register after them are the exclusive or of what each of its four bytes
// gives alone: four tables of 256 entries each.
struct LongDraws {
    std::array<std::array<std::uint64_t, 256>, 4> draws{}; // bit k: draw k
    std::array<std::array<std::uint32_t, 256>, 4> after{};

    LongDraws()
    {
        for (int b = 0; b < 4; ++b)
            for (std::uint32_t v = 0; v < 256; ++v) {
                std::uint32_t r = v << (8 * b);
                std::uint64_t bits = 0;
                for (int k = 0; k < 64; ++k)
                    if (scatterDraw(r))
                        bits |= std::uint64_t{1} << k;
                draws[static_cast<std::size_t>(b)][v] = bits;
                after[static_cast<std::size_t>(b)][v] = r;
            }
    }
    std::uint64_t next(std::uint32_t& reg) const
    {
        std::uint64_t bits = 0;
        std::uint32_t r = 0;
        for (std::size_t b = 0; b < 4; ++b) {
            const std::uint32_t v = (reg >> (8 * b)) & 0xFF;
            bits ^= draws[b][v];
            r ^= after[b][v];
        }
        reg = r;
        return bits;
    }
};

const LongDraws& longDraws()
{
    static const LongDraws tables;
    return tables;
}

// Thirty-two draws as bytes, 0xFF where bit 17 was set, first draw first.
__attribute__((target("avx2"), always_inline)) inline __m256i drawBytes(std::uint32_t bits)
{
    const __m256i spread = _mm256_shuffle_epi8(
        _mm256_set1_epi32(static_cast<int>(bits)),
        _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
    const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
}

// The next n draws as bytes at `out`.
__attribute__((target("avx2"))) void takeDrawBytes(DrawStream& draws, std::uint8_t* out, int n)
{
    int i = 0;
    for (; i < n && draws.left > 0; ++i)
        out[i] = static_cast<std::uint8_t>(-static_cast<int>((draws.batch >> --draws.left) & 1u));
    const LongDraws& tables = longDraws();
    std::uint32_t reg = draws.reg;
    for (; i + 64 <= n; i += 64) {
        const std::uint64_t bits = tables.next(reg);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), drawBytes(static_cast<std::uint32_t>(bits)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 32), drawBytes(static_cast<std::uint32_t>(bits >> 32)));
    }
    draws.reg = reg;
    if (i < n) {
        // The rest from the draws of a whole 64, then the register moved on by as many.
        std::uint32_t ahead = reg;
        const std::uint64_t bits = tables.next(ahead);
        alignas(32) std::uint8_t bytes[64];
        _mm256_store_si256(reinterpret_cast<__m256i*>(bytes), drawBytes(static_cast<std::uint32_t>(bits)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(bytes + 32), drawBytes(static_cast<std::uint32_t>(bits >> 32)));
        std::memcpy(out + i, bytes, static_cast<std::size_t>(n - i));
        draws.skip(n - i);
    }
}

// Sixteen rows of sixteen bytes turned into sixteen columns.
__attribute__((target("avx2"))) void transpose16(const std::uint8_t* from, std::ptrdiff_t fromStride,
                                                  std::uint8_t* to, std::ptrdiff_t toStride)
{
    __m128i r[16];
    for (int k = 0; k < 16; ++k)
        r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k * fromStride));
    __m128i a[16];
    for (int k = 0; k < 8; ++k) {
        a[2 * k] = _mm_unpacklo_epi8(r[2 * k], r[2 * k + 1]);
        a[2 * k + 1] = _mm_unpackhi_epi8(r[2 * k], r[2 * k + 1]);
    }
    __m128i b[16];
    for (int k = 0; k < 4; ++k)
        for (int m = 0; m < 2; ++m) {
            b[4 * k + 2 * m] = _mm_unpacklo_epi16(a[4 * k + m], a[4 * k + m + 2]);
            b[4 * k + 2 * m + 1] = _mm_unpackhi_epi16(a[4 * k + m], a[4 * k + m + 2]);
        }
    __m128i c[16];
    for (int k = 0; k < 2; ++k)
        for (int m = 0; m < 4; ++m) {
            c[8 * k + 2 * m] = _mm_unpacklo_epi32(b[8 * k + m], b[8 * k + m + 4]);
            c[8 * k + 2 * m + 1] = _mm_unpackhi_epi32(b[8 * k + m], b[8 * k + m + 4]);
        }
    for (int m = 0; m < 8; ++m) {
        const __m128i lo = _mm_unpacklo_epi64(c[m], c[m + 8]);
        const __m128i hi = _mm_unpackhi_epi64(c[m], c[m + 8]);
        // c[m] holds columns 2m and 2m + 1 of rows 0..7, c[m + 8] those of rows 8..15.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * m * toStride), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + (2 * m + 1) * toStride), hi);
    }
}

// Thirty-two rows at once, one per 16-bit lane of two registers, along a slanted
// front: at step t lane j works on column t - 2j of its row, so the counter it needs
// from the row above was made by lane j - 1 two steps before, and only the carry
// from the left waits on the step before; the two registers' carries run side by
// side. The draws go in and the kept flags come out through blocks turned so that a
// step reads and writes one row of them.
constexpr int kLanes = 32;
constexpr int kSlant = 2;
constexpr int kKeptSpan = 1024;

struct SlantWork {
    std::vector<std::uint8_t> rows;    // kLanes rows of `span` bytes: row j starts kSlant j bytes in
    std::vector<std::uint8_t> steps;   // span rows of kLanes bytes
    std::vector<std::int16_t> lastRow; // the counters both registers leave, per step
    std::vector<std::uint8_t> linear;  // the draws of a band as they come
    int span = 0;

    void reserve(int columns)
    {
        const int need = (columns + kSlant * (kLanes - 1) + 15) / 16 * 16;
        if (span >= need)
            return;
        span = need;
        rows.assign(static_cast<std::size_t>(kLanes) * span, 0);
        steps.assign(static_cast<std::size_t>(span) * kLanes, 0);
        lastRow.assign(static_cast<std::size_t>(span) * kLanes, 0);
    }
};

// One step of sixteen lanes: the counters from the row above come in, the carry
// goes on, the counters for the row below and the kept flags come out.
struct SlantLanes {
    __m256i carry, below, earlier; // `earlier`: what the lanes left two steps ago
};

__attribute__((target("avx2"), always_inline)) inline __m256i slantStep(SlantLanes& l, __m256i counter,
                                                                        __m256i drawn, __m256i density)
{
    const __m256i v = _mm256_add_epi16(_mm256_add_epi16(density, counter), l.carry);
    const __m256i kept = _mm256_cmpgt_epi16(v, _mm256_set1_epi16(127));
    const __m256i residual = _mm256_sub_epi16(v, _mm256_and_si256(kept, _mm256_set1_epi16(255)));
    l.earlier = l.below;
    l.below = _mm256_andnot_si256(drawn, residual);
    l.carry = _mm256_and_si256(drawn, residual);
    return kept;
}

__attribute__((target("avx2"))) void scatterSlanted(std::uint8_t* alpha, int w, int stride, int density,
                                                     std::int16_t* error, int usedWidth, int usedHeight,
                                                     DrawStream& draws)
{
    thread_local SlantWork work;
    work.reserve(usedWidth);
    const int span = work.span;
    std::uint8_t* rows = work.rows.data();
    std::uint8_t* steps = work.steps.data();
    std::int16_t* lastRow = work.lastRow.data();
    const __m256i densityV = _mm256_set1_epi16(static_cast<short>(density));
    for (int top = 0; top < usedHeight; top += kLanes) {
        const int lanes = std::min(kLanes, usedHeight - top);
        const int stepCount = usedWidth + kSlant * (lanes - 1);
        const int blocks = (stepCount + 15) / 16;
        // The band's rows draw one after the other, the columns right of the used
        // part included.
        const std::size_t bandDraws = static_cast<std::size_t>(lanes) * w;
        if (work.linear.size() < bandDraws)
            work.linear.resize(bandDraws);
        takeDrawBytes(draws, work.linear.data(), static_cast<int>(bandDraws));
        std::memset(rows, 0, static_cast<std::size_t>(kLanes) * span);
        for (int j = 0; j < lanes; ++j)
            std::memcpy(rows + static_cast<std::ptrdiff_t>(j) * span + kSlant * j,
                        work.linear.data() + static_cast<std::size_t>(j) * w, static_cast<std::size_t>(usedWidth));
        for (int g = 0; g < kLanes / 16; ++g)
            for (int b = 0; b < blocks; ++b)
                transpose16(rows + static_cast<std::ptrdiff_t>(16 * g) * span + 16 * b, span,
                            steps + kLanes * 16 * b + 16 * g, kLanes);

        SlantLanes low{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
        SlantLanes high = low;
        for (int t = 0; t < stepCount; ++t) {
            const __m256i fromAbove = _mm256_set1_epi16(t < usedWidth ? error[t] : 0);
            // Lanes move up by one: lane 0 takes the counter of the band above, lane
            // 16 that of lane 15.
            const __m256i lowCounter =
                _mm256_alignr_epi8(low.earlier, _mm256_permute2x128_si256(low.earlier, fromAbove, 0x02), 14);
            const __m256i highCounter =
                _mm256_alignr_epi8(high.earlier, _mm256_permute2x128_si256(high.earlier, low.earlier, 0x03), 14);
            std::uint8_t* at = steps + kLanes * t;
            const __m256i lowKept = slantStep(
                low, lowCounter, _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))),
                densityV);
            const __m256i highKept = slantStep(
                high, highCounter, _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16))),
                densityV);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at),
                                _mm256_permute4x64_epi64(_mm256_packs_epi16(lowKept, highKept), 0xD8));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(lastRow + kLanes * t), low.below);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(lastRow + kLanes * t + 16), high.below);
        }
        const int lastLane = lanes - 1;
        for (int i = 0; i < usedWidth; ++i)
            error[i] = lastRow[kLanes * (i + kSlant * lastLane) + lastLane];

        for (int g = 0; g < kLanes / 16; ++g)
            for (int b = 0; b < blocks; ++b)
                transpose16(steps + kLanes * 16 * b + 16 * g, kLanes,
                            rows + static_cast<std::ptrdiff_t>(16 * g) * span + 16 * b, span);
        for (int j = 0; j < lanes; ++j) {
            std::uint8_t* row = alpha + static_cast<std::ptrdiff_t>(top + j) * stride;
            const std::uint8_t* kept = rows + static_cast<std::ptrdiff_t>(j) * span + kSlant * j;
            for (int i = 0; i < usedWidth; ++i)
                row[i] &= kept[i];
        }
    }
    // The work rows of a huge dab are not kept for the next one.
    if (work.span > kKeptSpan)
        work = SlantWork{};
}

#endif

} // namespace

void scatterBlock(std::uint8_t* alpha, int w, int h, int stride, int density, std::int16_t* error)
{
    scatterBlockTopLeft(alpha, w, h, stride, density, error, w, h);
}

void scatterBlockTopLeft(std::uint8_t* alpha, int w, int h, int stride, int density, std::int16_t* error,
                         int usedWidth, int usedHeight)
{
    if (w <= 0 || h <= 0)
        return;
    usedWidth = std::clamp(usedWidth, 0, w);
    usedHeight = std::clamp(usedHeight, 0, h);
    std::memset(error, 0, (static_cast<std::size_t>(w) + 1) * sizeof(std::int16_t));
    DrawStream draws(scatterState().reg);
#if defined(__x86_64__)
    // A slanted front pays for its ramp and its turned blocks from a few rows up.
    if (simd::atLeast(simd::Level::Avx2) && usedHeight >= 8 && usedWidth >= 16)
        scatterSlanted(alpha, w, stride, density, error, usedWidth, usedHeight, draws);
    else
#endif
        scatterPlain(alpha, w, stride, density, error, usedWidth, usedHeight, draws);
    draws.skip(static_cast<long long>(h - usedHeight) * w);
    scatterState().reg = draws.finish();
}

} // namespace brush
