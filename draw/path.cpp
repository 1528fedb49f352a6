// Building, flattening, measuring and moving paths.

#include "draw/path.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <stdexcept>

namespace draw {

namespace {

// Keeps converted and transformed coordinates well inside int and away from the
// marker values, so that no vertex can read as a marker.
constexpr double kCoordinateLimit = 1 << 30;

int toCoordinate(double v)
{
    return static_cast<int>(std::clamp(v, -kCoordinateLimit, kCoordinateLimit));
}

// The array grows by at least half its size, at most 2048 entries at a time, and
// always by what is needed.
[[nodiscard]] int reserveFor(Path* path, std::size_t needed)
{
    std::vector<Point>& entries = path->entries;
    if (entries.size() + needed <= entries.capacity())
        return 1;
    std::size_t grow = std::min<std::size_t>(entries.capacity() / 2, 2048);
    grow = std::max(grow, entries.size() + needed - entries.capacity());
    try {
        entries.reserve(entries.capacity() + grow);
    } catch (const std::bad_alloc&) {
        return 0;
    } catch (const std::length_error&) {
        return 0;
    }
    return 1;
}

// Rounds a curve coordinate down; a negative value v becomes trunc(v - 1), which
// for a whole negative number is one below it.
int roundDown(double v)
{
    return toCoordinate(std::trunc(v < 0 ? v - 1 : v));
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

Point cubicAt(Point p0, Point p1, Point p2, Point p3, double t)
{
    auto axis = [t](double a, double b, double c, double d) {
        double ab = lerp(a, b, t), bc = lerp(b, c, t), cd = lerp(c, d, t);
        double abc = lerp(ab, bc, t), bcd = lerp(bc, cd, t);
        return lerp(abc, bcd, t);
    };
    return {roundDown(axis(p0.x, p1.x, p2.x, p3.x)), roundDown(axis(p0.y, p1.y, p2.y, p3.y))};
}

int curveSegments(Point p0, Point p1, Point p2, Point p3)
{
    long long minX = std::min({p0.x, p1.x, p2.x, p3.x}), maxX = std::max({p0.x, p1.x, p2.x, p3.x});
    long long minY = std::min({p0.y, p1.y, p2.y, p3.y}), maxY = std::max({p0.y, p1.y, p2.y, p3.y});
    return static_cast<int>(std::clamp((maxX + maxY - minX - minY) / 4, 5LL, 25LL));
}

bool isVertex(const Point& p) { return p.x != kCurveMarker; }

} // namespace

int addPoint(Path* path, Point point)
{
    if (!reserveFor(path, 1))
        return 0;
    path->entries.push_back(point);
    return 1;
}

int addCurve(Path* path, Point control1, Point control2, Point end)
{
    if (!reserveFor(path, 4))
        return 0;
    path->entries.push_back({kCurveMarker, 0});
    path->entries.push_back(control1);
    path->entries.push_back(control2);
    path->entries.push_back(end);
    return 1;
}

int rectanglePath(Path* path, const image::Rect& rect, bool inclusive)
{
    path->closed = true;
    int x1 = rect.right, y1 = rect.bottom;
    if (inclusive) {
        x1 = x1 == INT_MAX ? x1 : x1 + 1;
        y1 = y1 == INT_MAX ? y1 : y1 + 1;
    }
    if (!reserveFor(path, 4))
        return 0;
    path->entries.push_back({rect.left, rect.top});
    path->entries.push_back({x1, rect.top});
    path->entries.push_back({x1, y1});
    path->entries.push_back({rect.left, y1});
    return 1;
}

std::vector<Point> flattenCurve(Point p0, Point p1, Point p2, Point p3)
{
    std::vector<Point> out;
    int n = curveSegments(p0, p1, p2, p3);
    out.reserve(n + 1);
    out.push_back(p0);
    double step = 1.0 / n, t = 0;
    for (int i = 1; i < n; ++i) {
        t += step;
        Point q = cubicAt(p0, p1, p2, p3, t);
        if (q != out.back())
            out.push_back(q);
    }
    Point end{roundDown(p3.x), roundDown(p3.y)};
    if (end != out.back())
        out.push_back(end);
    return out;
}

std::vector<Point> pathPoints(const Path& path)
{
    const std::vector<Point>& e = path.entries;
    std::size_t curves = std::count_if(e.begin(), e.end(), [](const Point& p) { return !isVertex(p); });
    // Room for every entry, a full curve per marker and the closing point.
    std::size_t capacity = e.size() + kMaxCurvePoints * curves + 1;
    std::vector<Point> out;
    out.reserve(std::min<std::size_t>(capacity, 1 << 20));
    bool havePrevious = false;
    Point previous{0, 0};

    // Emits the entry at i (a vertex, or the curve that starts there) and gives the
    // index of the next entry.
    auto emitAt = [&](std::size_t i) -> std::size_t {
        if (isVertex(e[i])) {
            if (out.size() < capacity)
                out.push_back(e[i]);
            previous = e[i];
            havePrevious = true;
            return i + 1;
        }
        if (i + 3 >= e.size())
            return e.size();  // a marker without its three entries ends the walk
        Point c1 = e[i + 1], c2 = e[i + 2], end = e[i + 3];
        if (!havePrevious) {
            // No vertex before the curve: it contributes its end point only.
            if (out.size() < capacity)
                out.push_back(end);
        } else {
            std::vector<Point> curve = flattenCurve(previous, c1, c2, end);
            for (std::size_t k = 1; k < curve.size() && out.size() < capacity; ++k)
                out.push_back(curve[k]);
        }
        previous = end;
        havePrevious = true;
        return i + 4;
    };

    for (std::size_t i = 0; i < e.size();)
        i = emitAt(i);
    if (path.closed && !e.empty() && out.size() < capacity) {
        // The closing point: the first vertex, or the end of a curve the path starts with.
        if (isVertex(e[0]))
            out.push_back(e[0]);
        else if (e.size() >= 4)
            out.push_back(e[3]);
    }
    return out;
}

image::Rect pathBounds(const Path& path)
{
    image::Rect r = image::kEmptyRect;
    for (const Point& p : path.entries)
        if (isVertex(p))
            r = image::unite(r, {p.x, p.y, p.x, p.y});
    return r;
}

image::Rect shapeBounds(const Shape& shape)
{
    image::Rect r = image::kEmptyRect;
    for (const Path& p : shape.paths)
        r = image::unite(r, pathBounds(p));
    return r;
}

void transformPath(Path* path, const Transform& m)
{
    for (Point& p : path->entries) {
        if (!isVertex(p))
            continue;
        double x = p.x, y = p.y;
        p = {toCoordinate(std::round(x * m.m00 + y * m.m10 + m.tx)),
             toCoordinate(std::round(x * m.m01 + y * m.m11 + m.ty))};
    }
}

int scalePointCoordinate(int v, int r, int R)
{
    if (r == 0 || r == R)
        return v;
    return toCoordinate(std::trunc(static_cast<double>(R) * v / r + 0.4999999));
}

int shapeFromPoints(Shape* shape, const int* pairs, int count, int r, int R)
{
    auto fail = [&]() {
        shape->paths.clear();
        return 0;
    };
    auto point = [&](int i) {
        return Point{scalePointCoordinate(pairs[2 * i], r, R), scalePointCoordinate(pairs[2 * i + 1], r, R)};
    };
    try {
        shape->paths.emplace_back();
        for (int i = 0; i < count; ++i) {
            int x = pairs[2 * i];
            if (x == kSubPathMarker) {
                shape->paths.emplace_back();
            } else if (x == kCurveMarker) {
                if (count - i <= 3)
                    return fail();  // a curve needs its three pairs
                if (!addCurve(&shape->paths.back(), point(i + 1), point(i + 2), point(i + 3)))
                    return fail();
                i += 3;
            } else if (!addPoint(&shape->paths.back(), point(i))) {
                return fail();
            }
        }
    } catch (const std::bad_alloc&) {
        return fail();
    }
    return 1;
}

} // namespace draw
