// The border seed fills of RemoveHoles.

#include "mask/hole_fill.h"

#include <new>
#include <vector>

#include "image/host_hooks.h"

namespace mask {

namespace {

// Unselected and not reached from the border yet.
constexpr std::uint8_t kUnreached = 1;

struct Seed {
    int x;
    int y;
};

// Pushes the start of every run of unreached pixels of row y within [left, right].
void pushRuns(const PlaneRows& plane, int y, int left, int right, std::vector<Seed>& stack)
{
    if (y < 0 || y >= plane.height)
        return;
    const std::uint8_t* row = plane.rows[y];
    for (int x = left; x <= right; ++x) {
        if (row[x] != kUnreached)
            continue;
        stack.push_back({x, y});
        while (x <= right && row[x] == kUnreached)
            ++x;
    }
}

// A 4-connected scanline fill from (x, y) that sets every reached unreached pixel to
// 0. The stack grows as needed, so no branch is ever abandoned.
Status clearFrom(const PlaneRows& plane, int x, int y, std::vector<Seed>& stack)
{
    stack.clear();
    stack.push_back({x, y});
    while (!stack.empty()) {
        Seed s = stack.back();
        stack.pop_back();
        std::uint8_t* row = plane.rows[s.y];
        if (row[s.x] != kUnreached)
            continue;
        if (image::escapePressed())
            return Status::Stopped;
        int left = s.x, right = s.x;
        while (left > 0 && row[left - 1] == kUnreached)
            --left;
        while (right + 1 < plane.width && row[right + 1] == kUnreached)
            ++right;
        for (int i = left; i <= right; ++i)
            row[i] = 0;
        pushRuns(plane, s.y - 1, left, right, stack);
        pushRuns(plane, s.y + 1, left, right, stack);
    }
    return Status::Ok;
}

} // namespace

Status fillHoles(const PlaneRows& plane)
{
    if (plane.width < 1 || plane.height < 1)
        return Status::Ok;
    for (int y = 0; y < plane.height; ++y)
        for (int x = 0; x < plane.width; ++x)
            plane.rows[y][x] = plane.rows[y][x] >= 128 ? 255 : kUnreached;

    std::vector<Seed> stack;
    try {
        auto seedAt = [&](int x, int y) {
            return plane.rows[y][x] == kUnreached ? clearFrom(plane, x, y, stack) : Status::Ok;
        };
        // First and last row from left to right, then the first and last column of
        // the rows between; a one-pixel plane has the same pixels on both sides.
        for (int y : {0, plane.height - 1}) {
            for (int x = 0; x < plane.width; ++x)
                if (seedAt(x, y) == Status::Stopped)
                    return Status::Stopped;
            if (plane.height == 1)
                break;
        }
        for (int y = 1; y < plane.height - 1; ++y)
            for (int x : {0, plane.width - 1}) {
                if (seedAt(x, y) == Status::Stopped)
                    return Status::Stopped;
                if (plane.width == 1)
                    break;
            }
    } catch (const std::bad_alloc&) {
        return Status::OutOfMemory;
    }

    for (int y = 0; y < plane.height; ++y) {
        if (image::escapePressed())
            return Status::Stopped;
        std::uint8_t* row = plane.rows[y];
        for (int x = 0; x < plane.width; ++x)
            if (row[x] != 0)
                row[x] = 255;
    }
    return Status::Ok;
}

} // namespace mask
