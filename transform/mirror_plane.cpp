#include <algorithm>
#include <array>
#include <cstring>

#include "image/mask.h"
#include "image/memory.h"
#include "image/merge.h"
#include "image/pixel_buffer.h"
#include "transform/planes.h"

namespace transform {

namespace {

using image::PixelBuffer;
using image::PixelType;

// Reverses the order of n pixels of Bytes bytes each in place.
template <int Bytes>
void reversePixels(std::uint8_t* row, int n)
{
    for (int i = 0, j = n - 1; i < j; ++i, --j)
        for (int b = 0; b < Bytes; ++b)
            std::swap(row[i * Bytes + b], row[j * Bytes + b]);
}

// Rows are read in the byte-per-pixel view, so 1-bit rows reverse as one byte per pixel.
struct RowReverser {
    PixelType type;
    int bytes;
    void (*reverse)(std::uint8_t* row, int n);
};

constexpr std::array<RowReverser, image::kPixelTypeCount> kReversers{{
    {PixelType::Bilevel, 1, reversePixels<1>},
    {PixelType::Gray, 1, reversePixels<1>},
    {PixelType::Palette, 1, reversePixels<1>},
    {PixelType::Rgb, 3, reversePixels<3>},
    {PixelType::Cmyk, 4, reversePixels<4>},
}};
static_assert(image::keyedInOrder(kReversers, [](const RowReverser& r) { return image::index(r.type); }));

// The work rows of one flip, carved from one block.
struct MirrorRows {
    std::uint8_t* first;
    std::uint8_t* second;
    std::uint8_t* old;
    std::uint8_t* alpha;
};

struct Mirror {
    PixelBuffer* plane;
    const image::Mask* limit;
    int originX;
    int originY;
    int left;
    int n;
    const RowReverser* reverser;
    image::MergeOperation merge;
    MirrorRows rows;
};

[[nodiscard]] int readRow(const Mirror& m, int y, std::uint8_t* row, bool reverse)
{
    if (!image::readSpan(m.plane, m.left, y, m.n, row, m.n))
        return 0;
    if (reverse)
        m.reverser->reverse(row, m.n);
    return 1;
}

// Without a limit the row replaces the old one; with one, the limit's values for the
// destination row are the coverage with which the new row is merged onto the old.
[[nodiscard]] int writeRow(const Mirror& m, int y, const std::uint8_t* row)
{
    if (m.limit == nullptr)
        return image::writeSpan(m.plane, m.left, y, m.n, row, m.n);
    if (!image::readSpan(m.plane, m.left, y, m.n, m.rows.old, m.n) ||
        !image::readMaskRun(m.limit, m.originX + m.left, m.originY + y, m.n, m.rows.alpha, false,
                            image::MaskCombine::Replace))
        return 0;
    m.merge(m.rows.old, row, m.rows.alpha, m.n);
    return image::writeSpan(m.plane, m.left, y, m.n, m.rows.old, m.n);
}

} // namespace

int mirrorPlane(PixelBuffer* plane, const image::Rect& rect, const image::Mask* limit, int originX, int originY,
                bool horizontal, bool vertical)
{
    if (plane == nullptr)
        return 0;
    image::Rect area{};
    if (!image::intersect(rect, image::rectOfSize(0, 0, plane->width, plane->height), &area))
        return 1;
    Mirror m{plane, limit, originX, originY, area.left, static_cast<int>(image::rectWidth(area)),
             &kReversers[image::index(plane->type)], image::mergeOperation(image::MergeMode::Normal, plane->type),
             {}};
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(m.n) * m.reverser->bytes;
    auto* block = static_cast<std::uint8_t*>(image::allocateBlock(3 * rowBytes + static_cast<std::uint64_t>(m.n)));
    if (block == nullptr)
        return 0;
    m.rows = {block, block + rowBytes, block + 2 * rowBytes, block + 3 * rowBytes};

    int ok = 1;
    if (!vertical) {
        for (int y = area.top; ok && y <= area.bottom; ++y)
            ok = readRow(m, y, m.rows.first, horizontal) && writeRow(m, y, m.rows.first);
    } else {
        // Rows pair from the outside in; a middle row is written onto itself.
        const int rows = static_cast<int>(image::rectHeight(area));
        for (int i = 0; ok && i < (rows + 1) / 2; ++i) {
            const int y = area.top + i;
            const int mirrored = area.bottom - i;
            ok = readRow(m, y, m.rows.first, horizontal) && readRow(m, mirrored, m.rows.second, horizontal) &&
                 writeRow(m, mirrored, m.rows.first) && writeRow(m, y, m.rows.second);
        }
    }
    image::flushUnpackedRow(plane);
    image::freeBlock(block);
    return ok;
}

} // namespace transform
