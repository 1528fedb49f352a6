/*
 * Turns 8-bit pictures into float ones and filters them. The blur and the running maximum are
 * separable: each works along rows and then along columns, so a square window costs two line
 * passes. Point reads go through the bilinear sampler, which clamps at the edges, and the
 * brightness gradient is built from eight such reads. No state is kept between calls.
 */
#include "paint/filters.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace paint {
namespace {

// One box pass of half-width r along rows (horizontal) or columns, edges clamped.
void boxPass(const FloatPicture& in, FloatPicture& out, int r, bool horizontal)
{
    const int n = horizontal ? in.width : in.height;
    const int lines = horizontal ? in.height : in.width;
    const float scale = 1.0f / static_cast<float>(2 * r + 1);
    // The line is copied out before anything is written, so the running sum reads only unblurred
    // values.
    std::vector<float> line(static_cast<std::size_t>(n) * 3);
    for (int l = 0; l < lines; ++l) {
        auto src = [&](int i) { return horizontal ? in.at(i, l) : in.at(l, i); };
        for (int i = 0; i < n; ++i)
            std::copy_n(src(i), 3, line.data() + static_cast<std::size_t>(i) * 3);
        float sum[3] = {};
        // The first window is centred on pixel 0 and repeats the edge pixel: with r = 2 it adds
        // pixels 0, 0, 0, 1, 2.
        for (int i = -r; i <= r; ++i) {
            const float* p = line.data() + static_cast<std::size_t>(std::clamp(i, 0, n - 1)) * 3;
            for (int c = 0; c < 3; ++c)
                sum[c] += p[c];
        }
        for (int i = 0; i < n; ++i) {
            float* dst = horizontal ? out.at(i, l) : out.at(l, i);
            for (int c = 0; c < 3; ++c)
                dst[c] = sum[c] * scale;
            // Slides the window one pixel on. With r = 2, going from i = 0 to 1 adds pixel 3 and
            // drops one of the repeated 0s.
            const float* add = line.data() + static_cast<std::size_t>(std::min(i + r + 1, n - 1)) * 3;
            const float* drop = line.data() + static_cast<std::size_t>(std::max(i - r, 0)) * 3;
            for (int c = 0; c < 3; ++c)
                sum[c] += add[c] - drop[c];
        }
    }
}

float brightness(const float* p) { return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]; }

} // namespace

void FloatPicture::sample(float x, float y, float out[3]) const
{
    // Clamping comes first because the casts below truncate toward zero, which equals floor only
    // for values that are not negative.
    x = std::clamp(x, 0.0f, static_cast<float>(width - 1));
    y = std::clamp(y, 0.0f, static_cast<float>(height - 1));
    const int x0 = static_cast<int>(x);
    const int y0 = static_cast<int>(y);
    // On the last column x1 equals x0 and fx is 0, so nothing is read past the row.
    const int x1 = std::min(x0 + 1, width - 1);
    const int y1 = std::min(y0 + 1, height - 1);
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    const float *a = at(x0, y0), *b = at(x1, y0), *c = at(x0, y1), *d = at(x1, y1);
    for (int k = 0; k < 3; ++k)
        out[k] = (a[k] * (1 - fx) + b[k] * fx) * (1 - fy) + (c[k] * (1 - fx) + d[k] * fx) * fy;
}

FloatPicture toFloat(const image::RgbPicture& picture)
{
    FloatPicture out{picture.width, picture.height, std::vector<float>(picture.pixels.size())};
    std::transform(picture.pixels.begin(), picture.pixels.end(), out.data.begin(),
                   [](std::uint8_t v) { return static_cast<float>(v); });
    return out;
}

FloatPicture blurred(const FloatPicture& picture, float sigma)
{
    // Three boxes of width w have the variance of a Gaussian when 3 (w^2 - 1) / 12 = sigma^2.
    const int r = std::max(0, static_cast<int>(std::lround((std::sqrt(4.0f * sigma * sigma + 1.0f) - 1.0f) / 2.0f)));
    FloatPicture a = picture;
    // Sigmas below about 0.87 round to r = 0 and give an unchanged copy.
    if (r == 0)
        return a;
    FloatPicture b = picture;
    // Each turn goes from a to b and back, so the result ends in a.
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(a, b, r, true);
        boxPass(b, a, r, false);
    }
    return a;
}

FloatPicture lightest(const FloatPicture& picture, int radius)
{
    // Running maxima over a window, rows then columns, with a monotonic queue.
    auto pass = [&](const FloatPicture& in, bool horizontal) {
        FloatPicture out = in;
        const int n = horizontal ? in.width : in.height;
        const int lines = horizontal ? in.height : in.width;
        for (int l = 0; l < lines; ++l)
            for (int c = 0; c < 3; ++c) {
                auto value = [&](int i) { return (horizontal ? in.at(i, l) : in.at(l, i))[c]; };
                // Holds indices whose values fall from front to back, so the front is the window's
                // maximum. For 3, 5, 4, 1 and radius 1 the output is 5, 5, 5, 4.
                std::deque<int> q;
                int next = 0;
                for (int i = 0; i < n; ++i) {
                    for (; next < n && next <= i + radius; ++next) {
                        while (!q.empty() && value(q.back()) <= value(next))
                            q.pop_back();
                        q.push_back(next);
                    }
                    // The queue holds at least one index here as long as radius is not negative.
                    while (q.front() < i - radius)
                        q.pop_front();
                    (horizontal ? out.at(i, l) : out.at(l, i))[c] = value(q.front());
                }
            }
        return out;
    };
    return pass(pass(picture, true), false);
}

// The sums are not normalised: brightness rising by 1 per pixel to the right gives gx = 8 x step.
void brightnessGradient(const FloatPicture& picture, float x, float y, float step, float* gx, float* gy)
{
    auto lum = [&](float dx, float dy) {
        float v[3];
        picture.sample(x + dx * step, y + dy * step, v);
        return brightness(v);
    };
    const float tl = lum(-1, -1), t = lum(0, -1), tr = lum(1, -1);
    const float l = lum(-1, 0), r = lum(1, 0);
    const float bl = lum(-1, 1), b = lum(0, 1), br = lum(1, 1);
    *gx = (tr + 2 * r + br) - (tl + 2 * l + bl);
    *gy = (bl + 2 * b + br) - (tl + 2 * t + tr);
}

} // namespace paint
