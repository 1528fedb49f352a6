// The Gaussian kernel and the two-pass fixed-point blur.

#include "mask/blur.h"

#include <algorithm>
#include <cmath>
#include <new>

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

constexpr std::uint8_t toByte(long long v) { return static_cast<std::uint8_t>(std::clamp(v, 0LL, 255LL)); }

} // namespace

bool buildBlurKernel(int radius, int level, BlurKernel* kernel)
{
    int o = std::clamp(radius == 0 ? 1 : radius, 1, 51);
    int v = std::clamp(level, 1, std::max(1, 255 / (2 * o)));
    std::vector<double> half;  // w(0) .. w(o)
    if (o == 1) {
        half = {0.5, 0.25};
    } else {
        double s = deviationFor(o, v);
        half.resize(o + 1);
        int kept = o;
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
    double sum = half[0];
    for (int n = 1; n <= o; ++n)
        sum += 2 * half[n];
    kernel->radius = o;
    kernel->weights.assign(2 * o + 1, 0);
    kernel->fixed.assign(2 * o + 1, 0);
    kernel->products.assign(2 * o + 1, {});
    for (int i = -o; i <= o; ++i) {
        double w = half[std::abs(i)] / sum;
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

    std::vector<std::vector<std::uint8_t>> ring;
    std::vector<std::uint8_t> vertical;
    std::vector<std::int32_t> acc;
    try {
        ring.assign(n, std::vector<std::uint8_t>(rowBytes));
        vertical.resize(rowBytes);
        acc.resize(rowBytes);
    } catch (const std::bad_alloc&) {
        return Status::OutOfMemory;
    }
    auto slot = [&](int y) -> std::uint8_t* { return ring[((y % n) + n) % n].data(); };
    auto load = [&](int y) {
        const std::uint8_t* src = plane.rows[y] + static_cast<std::size_t>(work.left) * bpp;
        std::copy(src, src + rowBytes, slot(y));
    };
    for (int y = work.top; y <= std::min(work.bottom, work.top + o - 1); ++y)
        load(y);

    // The columns whose horizontal taps all lie inside the work area.
    const int innerFirst = o, innerLast = columns - 1 - o;
    for (int y = work.top; y <= work.bottom; ++y) {
        // A plane of many rows keeps the window answering; a stop asked now ends the
        // macro after this command, whose pixels stay whole.
        (void)image::pumpWhenDue();
        if (y + o <= work.bottom)
            load(y + o);
        // Vertical pass: the kernel rows inside the work area take part.
        int first = std::max(-o, work.top - y), last = std::min(o, work.bottom - y);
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
