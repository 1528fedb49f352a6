// The outline plane: the stroke engine's path walk, spacing, fade and coverage
// accumulation without source, merge or scatter.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "brush/stroke_math.h"
#include "brush/style.h"
#include "brush/tip.h"
#include "draw/outline.h"

namespace draw {

namespace {

// Steps one outline may take where no dab of the stroke can reach the plane. A path
// that stays within the plane never takes one; a file whose points jump between
// the ends of the coordinate range would otherwise walk for hours, so the outline
// stops there, as the stroke engine stops a stroke that walks too far.
constexpr long long kFarStepBudget = 1LL << 27;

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
    long long farSteps = kFarStepBudget;
    bool stopped = false;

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
            return;  // the size keeps its last value
        int size = brush::fadedSize(runningSize, startSize);
        if (size != style->size) {
            style->size = size;
            rebuildDab();
        }
    }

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
            for (int x = fromX; x <= toX; ++x)
                row[x] = brush::accumulateCoverage(dabRow[x - x0], row[x], limit);
        }
    }

    // No dab of the starting size (the size never grows past it) laid here can
    // touch the plane.
    bool outOfReach(int x, int y) const
    {
        return x < -startSize || y < -startSize || x >= plane->width + startSize || y >= plane->height + startSize;
    }

    // Once the size can no longer change, a step that no dab can bring to the plane
    // only moves the last dab: this is step() for that case, kept lean because a
    // path may walk millions of pixels outside the picture.
    bool sizeSettled() const { return sizeStep <= 0 || runningSize <= 0; }

    void farStep(int x, int y)
    {
        if (--farSteps < 0) {
            stopped = true;
            return;
        }
        if (noDabYet || !brush::withinSpacing(lastDabX, lastDabY, x, y, spacing)) {
            noDabYet = false;
            lastDabX = x;
            lastDabY = y;
        }
    }

    void step(int x, int y)
    {
        if (stopped)
            return;
        if (outOfReach(x, y) && --farSteps < 0) {
            stopped = true;
            return;
        }
        if (!noDabYet && brush::withinSpacing(lastDabX, lastDabY, x, y, spacing)) {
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
        if (stopped)
            return;
        brush::walkLinePixels(last.x, last.y, x1, y1, [this](int x, int y) {
            if (sizeSettled() && outOfReach(x, y))
                farStep(x, y);
            else
                step(x, y);
            return !stopped;
        });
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
    stroke.sizeStep = brush::fadeDecrement(*style, size);
    if (size > 0 && !brush::reserveTip(*style, size)) {
        *out = OutlinePlane{};
        return 0;
    }
    stroke.dabOpacity = brush::strokeOpacity(*style, image::PixelType::Gray);
    stroke.limit = brush::coverageLimit(*style);
    stroke.spacing = brush::spacingDistance(size, style->spacing);
    stroke.rebuildDab();

    bool first = true;
    for (Point p : pathPoints(path)) {
        if (stroke.stopped)
            break;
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
