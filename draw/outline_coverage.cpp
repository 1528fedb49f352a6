// The outline plane: the stroke engine's path walk, spacing, fade and coverage
// accumulation without source, merge or scatter.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "brush/style.h"
#include "brush/tip.h"
#include "draw/outline.h"

namespace draw {

namespace {

// The stroke state of one outline.
struct CoverageStroke {
    brush::BrushStyle* style = nullptr;
    OutlinePlane* plane = nullptr;
    std::vector<std::uint8_t> dab;   // the dab coverage, size x size
    int limit = 0;                   // the coverage limit a
    int dabOpacity = 0;
    int spacing = 1;
    // Fade: the running size and its decrement per step.
    double runningSize = 0;
    double sizeStep = 0;
    int startSize = 0;
    Point last{0, 0};
    // The first step of a sub-stroke always lays its dab, as in the stroke engine.
    bool noDabYet = true;
    int lastDabX = 0;
    int lastDabY = 0;

    void rebuildDab()
    {
        int s = style->size;
        if (s <= 0)
            return;
        brush::buildTip(*style);
        brush::buildDabCoverage(style->tipMask.get(), dab.data(), s * s, dabOpacity);
    }

    void fadeStep()
    {
        if (sizeStep == 0)
            return;
        runningSize -= sizeStep;
        if (runningSize <= 0)
            return;
        int size = std::clamp(static_cast<int>(std::round(runningSize)), 0, startSize);
        if (size != style->size) {
            style->size = size;
            rebuildDab();
        }
    }

    // c = t + (a / 2 + c (a - t)) / a, kept as its low byte; a = 0 changes nothing.
    void accumulate(int x0, int y0)
    {
        int s = style->size;
        if (limit == 0)
            return;
        int fromX = std::max(0, x0), toX = std::min(plane->width - 1, x0 + s - 1);
        int fromY = std::max(0, y0), toY = std::min(plane->height - 1, y0 + s - 1);
        for (int y = fromY; y <= toY; ++y) {
            std::uint8_t* row = plane->values.data() + static_cast<std::size_t>(y) * plane->width;
            const std::uint8_t* dabRow = dab.data() + static_cast<std::size_t>(y - y0) * s;
            for (int x = fromX; x <= toX; ++x) {
                int c = row[x], t = dabRow[x - x0];
                row[x] = static_cast<std::uint8_t>(t + (limit / 2 + c * (limit - t)) / limit);
            }
        }
    }

    void step(int x, int y)
    {
        auto distance = [](int a, int b) {
            return static_cast<std::uint16_t>(std::llabs(static_cast<long long>(a) - b));
        };
        if (!noDabYet && distance(lastDabX, x) < spacing && distance(lastDabY, y) < spacing) {
            fadeStep();
            return;
        }
        noDabYet = false;
        lastDabX = x;
        lastDabY = y;
        int s = style->size;
        if (s > 0)
            accumulate(x - s / 2, y - s / 2);
        fadeStep();
    }

    // From the last point to (x, y), stepping at every pixel, both ends included.
    void walkTo(int x1, int y1)
    {
        int x = last.x, y = last.y;
        long long e = std::llabs(static_cast<long long>(x1) - x), f = std::llabs(static_cast<long long>(y1) - y);
        double gx = e < f ? static_cast<double>(e) / f : 1.0;
        double gy = e < f ? 1.0 : static_cast<double>(f) / e;
        double ax = 0.5, ay = 0.5;
        int sx = x1 > x ? 1 : -1, sy = y1 > y ? 1 : -1;
        for (long long guard = e + f + 2; guard > 0; --guard) {
            step(x, y);
            if (x == x1 && y == y1)
                break;
            ax += gx;
            if (ax > 1) {
                if (x != x1)
                    x += sx;
                ax -= 1;
            }
            ay += gy;
            if (ay > 1) {
                if (y != y1)
                    y += sy;
                ay -= 1;
            }
        }
    }

    void connectedPoint(Point p, bool first)
    {
        if (first) {
            last = p;
            noDabYet = true;
            step(p.x, p.y);
            return;
        }
        if (p == last)
            return;
        if (std::llabs(static_cast<long long>(p.x) - last.x) <= 1 &&
            std::llabs(static_cast<long long>(p.y) - last.y) <= 1) {
            step(last.x, last.y);
            step(p.x, p.y);
        } else {
            walkTo(p.x, p.y);
        }
        last = p;
    }
};

// (size x spacing + 50) / 100 in 16-bit unsigned arithmetic, at least 1.
int spacingDistance(int size, int spacing)
{
    std::uint16_t v = static_cast<std::uint16_t>(size * spacing);
    v = static_cast<std::uint16_t>(v + 50);
    v = static_cast<std::uint16_t>(v / 100);
    return std::max(1, static_cast<int>(v));
}

} // namespace

int strokePathCoverage(const Path& path, brush::BrushStyle* style, const image::Rect& allowed, OutlinePlane* out)
{
    *out = OutlinePlane{};
    image::Rect bounds = pathBounds(path);
    if (!style || image::isEmpty(bounds))
        return 0;
    const int size = std::max(0, style->size);
    const bool fading = style->fade != 0 && style->tipShape != brush::kTipCustom;
    const int grow = fading ? 999 : size / 2;
    image::Rect wanted{bounds.left - grow, bounds.top - grow, bounds.right + grow, bounds.bottom + grow};
    image::Rect rect;
    if (!image::intersect(wanted, allowed, &rect))
        return 1;  // nothing of the outline lies where it could be painted

    CoverageStroke stroke;
    stroke.style = style;
    stroke.plane = out;
    try {
        out->values.assign(static_cast<std::size_t>(image::rectWidth(rect) * image::rectHeight(rect)), 0);
        stroke.dab.assign(static_cast<std::size_t>(size) * size, 0);
    } catch (const std::bad_alloc&) {
        *out = OutlinePlane{};
        return 0;
    }
    out->rect = rect;
    out->width = static_cast<int>(image::rectWidth(rect));
    out->height = static_cast<int>(image::rectHeight(rect));

    const int startOpacity = style->opacity, startDensity = style->scatterDensity;
    stroke.startSize = size;
    stroke.runningSize = size;
    if (fading) {
        int f = style->fade;
        stroke.sizeStep = (f > 0 ? size : 1000 - size) / (500.0 - 5.0 * std::abs(f));
        if (f < 0)
            stroke.sizeStep = -stroke.sizeStep;
    }
    if (size > 0 && !brush::reserveTip(*style, size)) {
        *out = OutlinePlane{};
        return 0;
    }
    stroke.dabOpacity = brush::strokeOpacity(*style, image::PixelType::Gray);
    stroke.limit = brush::coverageLimit(*style);
    stroke.spacing = spacingDistance(size, style->spacing);
    stroke.rebuildDab();

    bool first = true;
    for (Point p : pathPoints(path)) {
        Point q{p.x - rect.left, p.y - rect.top};
        if (style->unconnected)
            stroke.step(q.x, q.y);
        else
            stroke.connectedPoint(q, first);
        first = false;
    }

    if (fading) {
        style->size = size;
        style->opacity = startOpacity;
        style->scatterDensity = startDensity;
    }
    return 1;
}

} // namespace draw
