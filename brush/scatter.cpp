#include "brush/scatter.h"

#include <algorithm>
#include <array>
#include <cstring>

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

constexpr std::array<std::uint32_t, 1 << kBatch> makeBatchFeedback()
{
    std::array<std::uint32_t, 1 << kBatch> table{};
    for (std::uint32_t bits = 0; bits < table.size(); ++bits)
        for (int j = 0; j < kBatch; ++j)
            if (bits & (1u << (kBatch - 1 - j)))
                table[bits] ^= 0x27u << (kBatch - 1 - j);
    return table;
}
constexpr auto kBatchFeedback = makeBatchFeedback();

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
        reg = (reg << kBatch) ^ kBatchFeedback[batch];
        left = kBatch;
    }
    void skip(long long n)
    {
        for (; n > 0 && left > 0; --n)
            --left;
        const std::uint32_t* feedback = kBatchFeedback.data();
        std::uint32_t r = reg;
        for (; n >= kBatch; n -= kBatch) {
            batchStart = r;
            r = (r << kBatch) ^ feedback[(r >> 6) & ((1u << kBatch) - 1)];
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
    draws.skip(static_cast<long long>(h - usedHeight) * w);
    scatterState().reg = draws.finish();
}

} // namespace brush
