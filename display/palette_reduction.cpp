#include "display/palette_reduction.h"

#include <algorithm>
#include <array>

#include "image/color.h"
#include "image/conversion.h"

namespace display {

namespace {

constexpr int kLevels = 32;

// A box of the colour cube: a range of 5-bit levels per channel (red, green, blue),
// with the number of its occupied cells and the sum of their counts.
struct Box {
    std::array<int, 3> low{0, 0, 0};
    std::array<int, 3> high{kLevels - 1, kLevels - 1, kLevels - 1};
    int occupied = 0;
    long long sum = 0;
};

constexpr int cellIndex(int r, int g, int b) { return b * 1024 + g * 32 + r; }

long long volume(const Box& box)
{
    long long v = 1;
    for (int c = 0; c < 3; ++c)
        v *= box.high[c] - box.low[c] + 1;
    return v;
}

bool splittable(const Box& box)
{
    return box.high[0] > box.low[0] || box.high[1] > box.low[1] || box.high[2] > box.low[2];
}

// Counts the box's occupied cells and shrinks each range to the levels they use when
// those span two levels or more.
void computeStatistics(const ColourHistogram& histogram, Box& box)
{
    std::array<int, 3> lo{kLevels, kLevels, kLevels};
    std::array<int, 3> hi{-1, -1, -1};
    box.occupied = 0;
    box.sum = 0;
    for (int b = box.low[2]; b <= box.high[2]; ++b)
        for (int g = box.low[1]; g <= box.high[1]; ++g)
            for (int r = box.low[0]; r <= box.high[0]; ++r) {
                int count = histogram.counts[cellIndex(r, g, b)];
                if (count == 0)
                    continue;
                ++box.occupied;
                box.sum += count;
                std::array<int, 3> at{r, g, b};
                for (int c = 0; c < 3; ++c) {
                    lo[c] = std::min(lo[c], at[c]);
                    hi[c] = std::max(hi[c], at[c]);
                }
            }
    for (int c = 0; c < 3; ++c)
        if (hi[c] > lo[c]) {
            box.low[c] = lo[c];
            box.high[c] = hi[c];
        }
}

// The box to split next: the splittable one with the most occupied cells (then the
// larger volume, then the earlier box); failing that the largest splittable one.
int chooseBox(const std::vector<Box>& boxes)
{
    int best = -1;
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
        const Box& box = boxes[i];
        if (!splittable(box) || box.occupied == 0)
            continue;
        if (best < 0 || box.occupied > boxes[best].occupied ||
            (box.occupied == boxes[best].occupied && volume(box) > volume(boxes[best])))
            best = i;
    }
    if (best >= 0)
        return best;
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i)
        if (splittable(boxes[i]) && (best < 0 || volume(boxes[i]) > volume(boxes[best])))
            best = i;
    return best;
}

// Splits along the widest range (red before green before blue on a tie): the new box
// takes low..m, the old one keeps m + 1..high.
void splitBox(const ColourHistogram& histogram, std::vector<Box>& boxes, int index)
{
    Box& old = boxes[index];
    int channel = 0;
    for (int c = 1; c < 3; ++c)
        if (old.high[c] - old.low[c] > old.high[channel] - old.low[channel])
            channel = c;
    int m = (old.low[channel] + old.high[channel]) / 2;
    Box added = old;
    added.high[channel] = m;
    old.low[channel] = m + 1;
    computeStatistics(histogram, old);
    computeStatistics(histogram, added);
    boxes.push_back(added);
}

constexpr int levelValue(int level) { return level == kLevels - 1 ? 255 : 8 * level; }

// Each channel: the sum over occupied cells of value(level) x count / box sum, every
// term rounded half up, then clamped to the values of the box's range.
image::PaletteEntry boxColour(const ColourHistogram& histogram, const Box& box)
{
    std::array<long long, 3> total{0, 0, 0};
    if (box.sum > 0) {
        for (int b = box.low[2]; b <= box.high[2]; ++b)
            for (int g = box.low[1]; g <= box.high[1]; ++g)
                for (int r = box.low[0]; r <= box.high[0]; ++r) {
                    long long count = histogram.counts[cellIndex(r, g, b)];
                    if (count == 0)
                        continue;
                    std::array<int, 3> at{r, g, b};
                    for (int c = 0; c < 3; ++c)
                        total[c] += (2 * levelValue(at[c]) * count + box.sum) / (2 * box.sum);
                }
    }
    std::array<std::uint8_t, 3> v{};
    for (int c = 0; c < 3; ++c)
        v[c] = static_cast<std::uint8_t>(
            std::clamp<long long>(total[c], levelValue(box.low[c]), levelValue(box.high[c])));
    return {v[0], v[1], v[2]};
}

long long sortKey(const image::PaletteEntry& e)
{
    image::Hsl hsl = image::rgbToHsl(e.r, e.g, e.b);
    return static_cast<long long>(hsl.h) * 65536 + hsl.s * 256 + hsl.l;
}

} // namespace

void countColour(ColourHistogram& histogram, int r, int g, int b)
{
    std::uint16_t& cell = histogram.counts[image::inverseCell(r & 255, g & 255, b & 255)];
    if (cell < 65535)
        ++cell;
}

void countPaletteEntries(ColourHistogram& histogram, const image::Palette& palette)
{
    int count = std::clamp(palette.count, 0, 256);
    for (int i = 0; i < count; ++i)
        countColour(histogram, palette.entries[i].r, palette.entries[i].g, palette.entries[i].b);
}

int reducePalette(const ColourHistogram& histogram, int target, image::Palette* out)
{
    if (!out || target < 1 || target > 256 || histogram.counts.size() != 32 * 32 * 32)
        return 0;
    std::vector<Box> boxes(1);
    boxes.reserve(static_cast<std::size_t>(target) + 2);
    computeStatistics(histogram, boxes[0]);
    if (target == 256) {
        for (int level : {kLevels - 1, 0}) {
            Box single;
            single.low = single.high = {level, level, level};
            computeStatistics(histogram, single);
            boxes.push_back(single);
        }
    }
    while (static_cast<int>(boxes.size()) < target) {
        int index = chooseBox(boxes);
        if (index < 0)
            break;
        splitBox(histogram, boxes, index);
    }

    std::vector<image::PaletteEntry> colours;
    std::vector<long long> keys;
    for (const Box& box : boxes) {
        colours.push_back(boxColour(histogram, box));
        keys.push_back(sortKey(colours.back()));
    }
    // The smallest remaining key moves to the front, one position at a time.
    for (std::size_t i = 0; i < colours.size(); ++i) {
        std::size_t smallest = i;
        for (std::size_t j = i + 1; j < colours.size(); ++j)
            if (keys[j] < keys[smallest])
                smallest = j;
        std::swap(colours[i], colours[smallest]);
        std::swap(keys[i], keys[smallest]);
    }

    *out = image::Palette{};
    out->count = static_cast<int>(colours.size());
    std::copy(colours.begin(), colours.end(), out->entries.begin());
    out->cachedColor = out->entries[0];
    out->cachedIndex = 0;
    return 1;
}

} // namespace display
