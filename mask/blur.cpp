// The Gaussian kernel and the two-pass fixed-point blur.

#include "mask/blur.h"

#include <algorithm>
#include <cmath>
#include <new>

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

    std::vector<std::vector<std::uint8_t>> ring;
    std::vector<std::uint8_t> vertical;
    try {
        ring.assign(n, std::vector<std::uint8_t>(rowBytes));
        vertical.resize(rowBytes);
    } catch (const std::bad_alloc&) {
        return Status::OutOfMemory;
    }
    auto slot = [&](int y) -> std::vector<std::uint8_t>& { return ring[((y % n) + n) % n]; };
    auto load = [&](int y) {
        const std::uint8_t* src = plane.rows[y] + static_cast<std::size_t>(work.left) * bpp;
        std::copy(src, src + rowBytes, slot(y).begin());
    };
    for (int y = work.top; y <= std::min(work.bottom, work.top + o - 1); ++y)
        load(y);

    for (int y = work.top; y <= work.bottom; ++y) {
        if (y + o <= work.bottom)
            load(y + o);
        // Vertical pass: the kernel rows inside the work area take part.
        int first = std::max(-o, work.top - y), last = std::min(o, work.bottom - y);
        long long weightSum = 0;
        for (int i = first; i <= last; ++i)
            weightSum += kernel.fixed[i + o];
        for (int b = 0; b < rowBytes; ++b) {
            long long acc = 32768;
            for (int i = first; i <= last; ++i)
                acc += kernel.products[i + o][slot(y + i)[b]];
            long long out;
            if (weightSum >= 65534 && weightSum <= 65538)
                out = acc >> 16;
            else if (weightSum <= 0)
                out = 0;
            else
                out = acc / weightSum;
            vertical[b] = toByte(out);
        }
        // Horizontal pass, written straight back into the plane.
        std::uint8_t* dest = plane.rows[y] + static_cast<std::size_t>(work.left) * bpp;
        for (int x = 0; x < columns; ++x) {
            int from = std::max(-o, -x), to = std::min(o, columns - 1 - x);
            bool whole = from == -o && to == o;
            long long fixedSum = 0;
            if (!whole)
                for (int i = from; i <= to; ++i)
                    fixedSum += kernel.fixed[i + o];
            for (int c = 0; c < bpp; ++c) {
                long long acc = 32768;
                for (int i = from; i <= to; ++i)
                    acc += kernel.products[i + o][vertical[(x + i) * bpp + c]];
                long long out = whole ? acc >> 16 : (fixedSum > 0 ? acc / fixedSum : 0);
                dest[x * bpp + c] = toByte(out);
            }
        }
    }
    return Status::Ok;
}

} // namespace mask
