// RemoveHoles' border seed fills over a plain plane.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/host_hooks.h"
#include "mask/hole_fill.h"

namespace {

// '#' 255, '.' 0, digits 1..9 as value x 14 (so '9' is 126 and '*' is 128).
struct Plane {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t*> rowTable;

    // The first string sets the width for the whole plane, so the list must not be empty and the
    // strings must be equally long; bytes is one run of pixels without row padding.
    explicit Plane(const std::vector<std::string>& lines)
        : width(static_cast<int>(lines[0].size())), height(static_cast<int>(lines.size()))
    {
        for (const std::string& line : lines)
            for (char c : line)
                bytes.push_back(c == '#' ? 255 : c == '.' ? 0 : c == '*' ? 128 : (c - '0') * 14);
    }
    mask::PlaneRows rows()
    {
        // The returned rows borrow rowTable, and its entries point into bytes, so the plane must
        // outlive them and bytes must not be resized meanwhile. Clearing first keeps a second call
        // from appending the rows again.
        rowTable.clear();
        for (int y = 0; y < height; ++y)
            rowTable.push_back(bytes.data() + static_cast<std::size_t>(y) * width);
        return {rowTable.data(), width, height, 1};
    }
    std::vector<std::string> picture() const
    {
        std::vector<std::string> out;
        for (int y = 0; y < height; ++y) {
            std::string s;
            for (int x = 0; x < width; ++x) {
                std::uint8_t v = bytes[static_cast<std::size_t>(y) * width + x];
                // A value left between 0 and 255, such as a fill mark of 1, shows as '?' and so
                // fails the comparison with a case's after picture.
                s += v == 255 ? '#' : v == 0 ? '.' : '?';
            }
            out.push_back(s);
        }
        return out;
    }
};

struct HoleCase {
    const char* name;
    std::vector<std::string> before;
    std::vector<std::string> after;
};

// The lone 128 in "thresholds" has no wall around it, so only the threshold can turn it into 255.
// In "snake" the corridor meets the border just at the bottom row, and the fill has to follow it
// through (1, 4), (7, 3) and (7, 1) back to (1, 1) to keep it empty.
const HoleCase kHoleCases[] = {
    {"ring", {".......", ".#####.", ".#...#.", ".#.9.#.", ".#...#.", ".#####.", "......."},
     {".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "......."}},
    {"notch open to the border", {"###.###", "##...##", "##...##", "#######"},
     {"###.###", "##...##", "##...##", "#######"}},
    {"thresholds", {"...", ".*.", "..."}, {"...", ".#.", "..."}},
    {"127 enclosed", {"###", "#9#", "###"}, {"###", "###", "###"}},
    {"diagonal gaps do not connect", {"#.###", "#.#.#", "#####"}, {"#.###", "#.###", "#####"}},
    {"one row", {"..#.#.."}, {"..#.#.."}},
    {"one column", {".", "#", ".", "#"}, {".", "#", ".", "#"}},
    {"snake", {"#########", "#.......#", "#######.#", "#.......#", "#.#######", "#........"},
     {"#########", "#.......#", "#######.#", "#.......#", "#.#######", "#........"}},
};

TEST(FillHoles, EnclosedAreasBecomeSelected)
{
    for (const HoleCase& c : kHoleCases) {
        SCOPED_TRACE(c.name);
        Plane plane(c.before);
        EXPECT_EQ(mask::fillHoles(plane.rows()), mask::Status::Ok);
        EXPECT_EQ(plane.picture(), c.after);
    }
}

TEST(FillHoles, EscapeStopsAndLeavesTheMarks)
{
    // The hooks are global, so a copy is put back right after the call; otherwise later tests
    // would be stopped too.
    image::HostHooks saved = image::hostHooks();
    image::hostHooks().escapePressed = [] { return true; };
    Plane plane({".....", ".###.", "....."});
    EXPECT_EQ(mask::fillHoles(plane.rows()), mask::Status::Stopped);
    image::hostHooks() = saved;
    // Thresholded, and the first border pixel not reached yet.
    EXPECT_EQ(plane.bytes[0], 1);
    // Index 6 is pixel (1, 1) of a plane 5 wide, the first '#'.
    EXPECT_EQ(plane.bytes[6], 255);
}

} // namespace
