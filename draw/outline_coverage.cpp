// The outline plane: the stroke engine's path walk, spacing, fade and coverage
// accumulation without source, merge or scatter.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <new>

#include "brush/stroke_math.h"
#include "brush/style.h"
#include "brush/tip.h"
#include "draw/outline.h"
#include "image/host_hooks.h"

namespace draw {

namespace {

// Steps one outline may take where no dab of the stroke can reach the plane. A path
// that stays within the plane never takes one; a file whose points jump between
// the ends of the coordinate range would otherwise walk for hours, so the outline
// stops there, as the stroke engine stops a stroke that walks too far.
constexpr long long kFarStepBudget = 1LL << 27;

// Coverage only rises, and never past the limit a: c becomes c + (a / 2 + u t) / a
// with u = a - c, so a dab value t raises a pixel only where u t >= a - a / 2. Each
// row of the plane keeps, per chunk of kChunk pixels, the largest u in the chunk,
// and a bit for the chunks where it is not 0, so that a dab passes over the chunks
// it cannot change: a huge dab laid again and again where the outline is already
// whole costs a few steps a row instead of its whole area.
constexpr int kChunk = 64;

struct ChunkRooms {
    int chunks = 0;                  // per row
    int words = 0;                   // of `open`, per row
    int width = 0;
    std::vector<std::uint8_t> room;  // the largest a - c in each chunk
    std::vector<std::uint64_t> open; // bit per chunk: room above 0

    void start(int planeWidth, int planeHeight, int limit)
    {
        width = planeWidth;
        chunks = (planeWidth + kChunk - 1) / kChunk;
        words = (chunks + 63) / 64;
        room.assign(static_cast<std::size_t>(chunks) * planeHeight, static_cast<std::uint8_t>(limit));
        open.assign(static_cast<std::size_t>(words) * planeHeight, 0);
        for (int y = 0; y < planeHeight && limit > 0; ++y)
            for (int c = 0; c < chunks; ++c)
                open[static_cast<std::size_t>(y) * words + c / 64] |= std::uint64_t{1} << (c % 64);
    }
    // The lowest coverage in a chunk of a row.
    std::uint8_t lowest(const std::uint8_t* row, int chunk) const
    {
        std::uint8_t least = 255;
        for (int x = chunk * kChunk; x < std::min(width, chunk * kChunk + kChunk); ++x)
            least = std::min(least, row[x]);
        return least;
    }
};

// The stroke state of one outline.
struct CoverageStroke {
    brush::BrushStyle* style = nullptr;
    OutlinePlane* plane = nullptr;
    std::vector<std::uint8_t> dab;   // the dab coverage, size x size
    std::vector<std::uint8_t> dabMost; // per dab row, the largest value of each kChunk columns
    int dabChunks = 0;
    ChunkRooms rows;
    int limit = 0;                   // the coverage limit a
    int rise = 0;                    // a - a / 2: the least u t that raises a pixel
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
    unsigned walked = 0;
    bool stopped = false;

    void rebuildDab()
    {
        int s = style->size;
        if (s <= 0)
            return;
        brush::buildTip(*style);
        brush::buildDabCoverage(style->tipMask.get(), dab.data(), s * s, dabOpacity);
        dabChunks = (s + kChunk - 1) / kChunk;
        dabMost.assign(static_cast<std::size_t>(s) * dabChunks, 0);
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) {
                std::uint8_t& most = dabMost[static_cast<std::size_t>(y) * dabChunks + x / kChunk];
                most = std::max(most, dab[static_cast<std::size_t>(y) * s + x]);
            }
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
        if (fromX > toX)
            return;
        const brush::CoverageAccumulator accumulator(limit);
        const int firstChunk = fromX / kChunk, lastChunk = toX / kChunk;
        for (int y = fromY; y <= toY; ++y) {
            std::uint8_t* row = plane->values.data() + static_cast<std::size_t>(y) * plane->width;
            const std::uint8_t* dabRow = dab.data() + static_cast<std::size_t>(y - y0) * s;
            const std::uint8_t* dabRowMost = dabMost.data() + static_cast<std::size_t>(y - y0) * dabChunks;
            std::uint64_t* open = rows.open.data() + static_cast<std::size_t>(y) * rows.words;
            std::uint8_t* room = rows.room.data() + static_cast<std::size_t>(y) * rows.chunks;
            for (int word = firstChunk / 64; word <= lastChunk / 64; ++word) {
                std::uint64_t bits = open[word];
                if (word == firstChunk / 64)
                    bits &= ~std::uint64_t{0} << (firstChunk % 64);
                if (word == lastChunk / 64 && lastChunk % 64 != 63)
                    bits &= (std::uint64_t{1} << (lastChunk % 64 + 1)) - 1;
                while (bits) {
                    const int chunk = word * 64 + std::countr_zero(bits);
                    bits &= bits - 1;
                    const int from = std::max(fromX, chunk * kChunk);
                    const int to = std::min(toX, chunk * kChunk + kChunk - 1);
                    const int most = std::max(dabRowMost[(from - x0) / kChunk], dabRowMost[(to - x0) / kChunk]);
                    if (room[chunk] * most < rise)
                        continue; // no pixel of the chunk can rise under this dab
                    brush::accumulateCoverageBlock(accumulator, dabRow + (from - x0), s, row + from,
                                                   plane->width, 1, to - from + 1);
                    room[chunk] = static_cast<std::uint8_t>(limit - rows.lowest(row, chunk));
                    if (room[chunk] == 0)
                        open[word] &= ~(std::uint64_t{1} << (chunk % 64));
                }
            }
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
        // A huge dab works long: the window's messages are looked at between dabs,
        // and when they ask playback to stop the outline ends here.
        if (image::pumpWhenDue())
            stopped = true;
    }

    // From the last point to (x, y), stepping at every pixel, both ends included.
    void walkTo(int x1, int y1)
    {
        if (stopped)
            return;
        brush::walkLinePixels(last.x, last.y, x1, y1, [this](int x, int y) {
            // A walk of millions of pixels looks at the window now and then.
            if ((++walked & 4095) == 0 && image::pumpWhenDue())
                stopped = true;
            else if (sizeSettled() && outOfReach(x, y))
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
        stroke.rows.start(static_cast<int>(image::rectWidth(rect)), static_cast<int>(image::rectHeight(rect)),
                          brush::coverageLimit(*style));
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
    stroke.rise = stroke.limit - stroke.limit / 2;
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
