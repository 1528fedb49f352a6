#pragma once
// Paths: vertices in document pixels with cubic curve segments stored inline, and
// shapes made of several of them. A curve is a marker entry followed by its two
// control points and its end point; it starts at the entry before the marker.

#include <cstddef>
#include <vector>

#include "image/rect.h"

namespace draw {

struct Point {
    int x;
    int y;
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

// Marker x values, in paths and in recorded point arrays.
constexpr int kCurveMarker = 0x7ffffffe;    // y 0; three entries follow
constexpr int kSubPathMarker = 0x7ffffffd;  // recorded arrays only: a new sub-path

// Flattening a curve gives at most this many points.
constexpr int kMaxCurvePoints = 26;

struct Path {
    std::vector<Point> entries;
    bool closed = false;
    // Iteration cursor: the vertex number and the entry it is at.
    int cursorVertex = 0;
    std::size_t cursorEntry = 0;
};

// Sub-paths in order, iterated from the first.
struct Shape {
    std::vector<Path> paths;
};

// x' = round(x m00 + y m10 + tx), y' = round(x m01 + y m11 + ty), halves away from 0.
struct Transform {
    double m00 = 1, m01 = 0, m10 = 0, m11 = 1, tx = 0, ty = 0;
};

// Both give 0 when the array cannot grow.
[[nodiscard]] int addPoint(Path* path, Point point);
[[nodiscard]] int addCurve(Path* path, Point control1, Point control2, Point end);

// Closes the path and appends the four corners clockwise from the top left; with
// inclusive, right and bottom are taken one larger, so the polygon covers exactly the
// pixels of the inclusive rectangle.
[[nodiscard]] int rectanglePath(Path* path, const image::Rect& rect, bool inclusive);

// Every point of the path with its curves flattened, in order; a closed path ends
// with its first point again.
std::vector<Point> pathPoints(const Path& path);

// The points of a curve from p0: p0, then up to 24 inner points, then p3, with
// repeats of the point before dropped (between 2 and 26 points).
std::vector<Point> flattenCurve(Point p0, Point p1, Point p2, Point p3);

// The rectangle spanned by all vertices and control points; empty for no entries.
image::Rect pathBounds(const Path& path);
image::Rect shapeBounds(const Shape& shape);

void transformPath(Path* path, const Transform& transform);

// Appends the paths of a recorded point array of (x, y) pairs: an x of
// kSubPathMarker starts a sub-path, an x of kCurveMarker is followed by three pairs
// forming a curve. Points are converted from resolution r to the document's R as
// trunc(R x / r + 0.4999999) when r is not 0 and differs from R. On failure the
// shape's paths are released and 0 is given.
[[nodiscard]] int shapeFromPoints(Shape* shape, const int* pairs, int count, int r, int R);

// The resolution conversion of recorded points.
int scalePointCoordinate(int v, int r, int R);

} // namespace draw
