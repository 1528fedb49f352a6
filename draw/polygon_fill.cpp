// The even-odd polygon fill, aliased and anti-aliased.

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "draw/plane_fill.h"
#include "image/host_hooks.h"

namespace draw {

namespace {

// One edge of the polygon in plane-independent figure coordinates.
struct Edge {
    Point p;
    Point q;
};

// Sub-row offsets of the anti-aliased fill.
constexpr double kSubRows[5] = {0.1, 0.3, 0.5, 0.7, 0.9};

// The column where an edge meets row y (sampled at its middle); the caller has
// checked that the edge spans the row.
long long crossingColumn(const Edge& e, int y)
{
    if (e.p.x == e.q.x)
        return e.p.x;
    double dx = static_cast<double>(e.q.x) - e.p.x, dy = static_cast<double>(e.q.y) - e.p.y;
    double x = (y + 0.5 - e.p.y) * dx / dy + e.p.x + 0.5;
    return static_cast<long long>(std::trunc(std::clamp(x, -4e18, 4e18)));
}

bool spansRow(const Edge& e, int y)
{
    int lo = std::min(e.p.y, e.q.y), hi = std::max(e.p.y, e.q.y);
    return lo <= y && y < hi;
}

// Counts the crossings of each column in counts (width bytes, cleared here), gives
// the starting parity (crossings left of the row) and the last column crossed.
void countCrossings(const std::vector<Edge>& edges, int figureY, int left, int width, std::uint8_t* counts,
                    bool* inside, int* lastColumn)
{
    std::fill(counts, counts + width, 0);
    *inside = false;
    *lastColumn = -1;
    for (const Edge& e : edges) {
        if (!spansRow(e, figureY))
            continue;
        long long c = crossingColumn(e, figureY) - left;
        if (c < 0) {
            *inside = !*inside;
        } else if (c < width) {
            ++counts[c];
            *lastColumn = std::max(*lastColumn, static_cast<int>(c));
        }
    }
}

void fillAliasedRow(const std::vector<Edge>& edges, const FillPlane& plane, int y, const FigureModeInfo& info,
                    std::uint8_t* counts)
{
    int figureY = plane.top + y;
    bool inside = false;
    int last = -1;
    countCrossings(edges, figureY, plane.left, plane.width, counts, &inside, &last);
    if (!inside && last < 0)
        return;
    std::uint8_t* row = plane.row(plane.context, y);
    if (!row)
        return;
    // A column where the parity turns inside is filled, one where it turns outside
    // is not; runs are handed to the mode in one piece. Past the last crossing the
    // parity no longer changes.
    int end = plane.width;
    int runStart = -1;
    for (int x = 0; x < end; ++x) {
        if (x <= last && (counts[x] & 1))
            inside = !inside;
        if (x > last && !inside) {
            end = x;
            break;
        }
        if (inside && runStart < 0) {
            runStart = x;
        } else if (!inside && runStart >= 0) {
            info.fullSpan(row + runStart, x - runStart);
            runStart = -1;
        }
    }
    if (runStart >= 0)
        info.fullSpan(row + runStart, end - runStart);
}

// Adds the coverage of span [xa, xb) (plane columns, fractional) to one sub-row,
// each pixel at most 255.
void coverSpan(double xa, double xb, int width, std::vector<int>& sub)
{
    xa = std::max(xa, 0.0);
    xb = std::min(xb, static_cast<double>(width));
    if (xb <= xa)
        return;
    int first = static_cast<int>(xa), last = static_cast<int>(std::ceil(xb)) - 1;
    for (int c = first; c <= last && c < width; ++c) {
        double covered = std::min(xb, c + 1.0) - std::max(xa, static_cast<double>(c));
        int v = c > first && c < last ? 255 : static_cast<int>(covered * 255);
        sub[c] = std::min(255, sub[c] + v);
    }
}

// Sorts a sub-row's crossings by bucket (a column, or a part of one when there are
// more crossings than columns), then within each bucket: a row of a figure with
// thousands of edges is sorted in a time linear in their number. Crossings left and
// right of the plane are only counted, each put at the plane's edge, where
// coverSpan clamps them anyway.
struct CrossingSort {
    std::vector<int> starts;
    std::vector<double> sorted;

    void sort(std::vector<double>& crossings, int width)
    {
        const double perColumn = std::clamp(static_cast<double>(crossings.size() / std::max(width, 1)), 1.0, 64.0);
        const std::size_t inside = static_cast<std::size_t>(width) * static_cast<std::size_t>(perColumn);
        const std::size_t buckets = inside + 2; // left of the plane, inside, right of it
        starts.assign(buckets + 1, 0);
        auto bucketOf = [&](double x) -> std::size_t {
            if (x < 0)
                return 0;
            if (x >= width)
                return buckets - 1;
            return std::min(inside - 1, static_cast<std::size_t>(x * perColumn)) + 1;
        };
        for (double x : crossings)
            ++starts[bucketOf(x) + 1];
        for (std::size_t b = 1; b <= buckets; ++b)
            starts[b] += starts[b - 1];
        sorted.resize(crossings.size());
        for (double x : crossings) {
            const std::size_t b = bucketOf(x);
            sorted[static_cast<std::size_t>(starts[b]++)] = b == 0 ? -1.0 : b == buckets - 1 ? width : x;
        }
        // starts[b] is now the end of bucket b; a bucket holds a few crossings.
        std::size_t begin = 0;
        for (std::size_t b = 0; b < buckets; ++b) {
            const std::size_t end = static_cast<std::size_t>(starts[b]);
            if (b > 0 && b < buckets - 1)
                for (std::size_t i = begin + 1; i < end; ++i)
                    for (std::size_t j = i; j > begin && sorted[j] < sorted[j - 1]; --j)
                        std::swap(sorted[j], sorted[j - 1]);
            begin = end;
        }
        crossings.swap(sorted);
    }
};

// The edges that span one row, a column of numbers each, so that their crossings
// are worked out several at a time.
struct SpanningEdges {
    std::vector<double> py, px, dx, dy;

    void assign(const std::vector<Edge>& edges)
    {
        py.clear();
        px.clear();
        dx.clear();
        dy.clear();
        for (const Edge& e : edges) {
            py.push_back(e.p.y);
            px.push_back(e.p.x);
            dx.push_back(static_cast<double>(e.q.x) - e.p.x);
            dy.push_back(static_cast<double>(e.q.y) - e.p.y);
        }
    }
};

// `edges` holds exactly the edges that span the row, which then span each of its
// sub-rows as well.
bool fillAntiAliasedRow(const SpanningEdges& edges, const FillPlane& plane, int y, const FigureModeInfo& info,
                        std::vector<double>& crossings, CrossingSort& order, std::vector<int>& sum,
                        std::vector<int>& sub)
{
    int figureY = plane.top + y;
    std::fill(sum.begin(), sum.end(), 0);
    bool any = false;
    for (double offset : kSubRows) {
        double sy = figureY + offset;
        try {
            crossings.resize(edges.py.size());
        } catch (const std::bad_alloc&) {
            return false;
        }
        const double left = plane.left;
        for (std::size_t i = 0; i < crossings.size(); ++i)
            crossings[i] = (sy - edges.py[i]) * edges.dx[i] / edges.dy[i] + edges.px[i] - left;
        if (crossings.size() < 2)
            continue;
        try {
            order.sort(crossings, plane.width);
        } catch (const std::bad_alloc&) {
            return false;
        }
        std::fill(sub.begin(), sub.end(), 0);
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
            coverSpan(crossings[i], crossings[i + 1], plane.width, sub);
        for (int x = 0; x < plane.width; ++x)
            sum[x] += sub[x];
        any = true;
    }
    if (!any)
        return true;
    std::uint8_t* row = plane.row(plane.context, y);
    if (!row)
        return true;
    for (int x = 0; x < plane.width; ++x) {
        int k = sum[x] / 5;
        if (k == 255) {
            int run = x;
            while (run < plane.width && sum[run] / 5 == 255)
                ++run;
            info.fullSpan(row + x, run - x);
            x = run - 1;
        } else if (k > 0) {
            row[x] = info.partial(row[x], static_cast<std::uint8_t>(k));
        }
    }
    return true;
}

} // namespace

void fillPolygon(const FillPlane& plane, std::span<const Point> points, const image::Rect& pathBounds,
                 FigureMode mode, bool antiAlias, image::Rect* bounds)
{
    if (points.empty() || image::isEmpty(pathBounds))
        return;
    image::Rect b = pathBounds;
    b.right -= 1;
    b.bottom -= 1;
    if (bounds)
        *bounds = image::unite(*bounds, b);
    image::Rect rows;
    image::Rect planeRect = image::rectOfSize(plane.left, plane.top, plane.width, plane.height);
    if (plane.width < 1 || plane.height < 1 || !image::intersect(b, planeRect, &rows))
        return;

    // Edges by their first row: each row looks only at the edges that span it, so a
    // polygon of tens of thousands of short edges costs its crossings, not its edges
    // on every row. Horizontal edges span no row.
    std::vector<Edge> edges;
    std::vector<Edge> active;
    std::vector<std::uint8_t> counts;
    std::vector<double> crossings;
    CrossingSort order;
    SpanningEdges spanning;
    std::vector<int> sum, sub;
    try {
        edges.reserve(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Edge e{points[i], points[(i + 1) % points.size()]};
            if (e.p.y != e.q.y)
                edges.push_back(e);
        }
        std::sort(edges.begin(), edges.end(),
                  [](const Edge& e, const Edge& f) { return std::min(e.p.y, e.q.y) < std::min(f.p.y, f.q.y); });
        active.reserve(edges.size());
        if (antiAlias) {
            sum.resize(plane.width);
            sub.resize(plane.width);
        } else {
            counts.resize(plane.width);
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    const FigureModeInfo& info = figureModeInfo(mode);
    std::size_t next = 0;
    for (int y = rows.top - plane.top; y <= rows.bottom - plane.top; ++y) {
        const int figureY = plane.top + y;
        while (next < edges.size() && std::min(edges[next].p.y, edges[next].q.y) <= figureY)
            active.push_back(edges[next++]);
        std::erase_if(active, [figureY](const Edge& e) { return std::max(e.p.y, e.q.y) <= figureY; });
        if (antiAlias)
        {
            try {
                spanning.assign(active);
            } catch (const std::bad_alloc&) {
                return;
            }
            (void)fillAntiAliasedRow(spanning, plane, y, info, crossings, order, sum, sub);
        }
        else
            fillAliasedRow(active, plane, y, info, counts.data());
        // A figure of many edges over many rows looks at the window between rows.
        if (image::pumpWhenDue())
            break;
    }
}

} // namespace draw
