// The two feathers of an object's mask.

#include "mask/feather.h"

#include <algorithm>
#include <new>
#include <vector>

#include "brush/style.h"
#include "brush/tip.h"
#include "image/document.h"
#include "image/mask.h"
#include "image/merge.h"
#include "image/undo.h"
#include "mask/blur.h"
#include "mask/plane_rows.h"

namespace mask {

namespace {

// Half the width, rounded up and held to 0 .. 24: 9 and 10 both give 5, and 49 gives 24. The sum
// is 64-bit so that the largest int does not overflow.
int featherRadius(int width) { return static_cast<int>(std::clamp((static_cast<long long>(width) + 1) / 2, 0LL, 24LL)); }

// A plane of one byte a pixel over `rect` (mask coordinates), all 0.
struct Band {
    image::Rect rect = image::kEmptyRect;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> values;
    // Pointers into values that let blurPlane treat the band as a plane. They go stale if values
    // is resized, so they are filled after it has its final size.
    std::vector<std::uint8_t*> rowTable;

    // Takes a row of the band, not of the mask: callers subtract rect.top first.
    std::uint8_t* row(int y) { return values.data() + static_cast<std::size_t>(y) * width; }
};

bool isEdge(const PlaneRows& mask, int x, int y)
{
    // Only the four side neighbours count, not the diagonals, and any non-zero value counts as
    // selected. Neighbours beyond the plane are skipped, so a selection running up to the plane's
    // border has no edge there.
    if (mask.rows[y][x] != 0)
        return false;
    return (x > 0 && mask.rows[y][x - 1]) || (x + 1 < mask.width && mask.rows[y][x + 1]) ||
           (y > 0 && mask.rows[y - 1][x]) || (y + 1 < mask.height && mask.rows[y + 1][x]);
}

// Lays the round gray-level brush of diameter 2r + 1 at every pixel outside the
// selection that touches it. The brush is hard and paints 255 at full opacity, so
// laying it keeps the larger of band and tip.
Status stampEdges(const PlaneRows& mask, int r, Band* band)
{
    brush::BrushStylePtr style = brush::newGrayBrushStyle(2 * r + 1, 255);
    // The tip's storage must be reserved before buildTip fills it.
    if (!style || !brush::reserveTip(*style, style->size))
        return Status::OutOfMemory;
    brush::buildTip(*style);
    const int size = style->size, half = size / 2;
    const std::uint8_t* tip = style->tipMask.get();
    // The band may stick out of the plane, and isEdge reads the mask unchecked at x and y, so only
    // the shared part is scanned.
    image::Rect examined;
    if (!image::intersect(band->rect, image::rectOfSize(0, 0, mask.width, mask.height), &examined))
        return Status::Ok;
    for (int y = examined.top; y <= examined.bottom; ++y) {
        for (int x = examined.left; x <= examined.right; ++x) {
            if (!isEdge(mask, x, y))
                continue;
            // The tip's top left corner in band coordinates, possibly negative. With size 11, an
            // edge at x = 10 and a band starting at 8, x0 is 10 - 5 - 8 = -3, so the loop starts
            // at tip column 3.
            int x0 = x - half - band->rect.left, y0 = y - half - band->rect.top;
            for (int j = std::max(0, -y0); j < size && y0 + j < band->height; ++j) {
                std::uint8_t* out = band->row(y0 + j);
                const std::uint8_t* t = tip + static_cast<std::size_t>(j) * size;
                for (int i = std::max(0, -x0); i < size && x0 + i < band->width; ++i)
                    out[x0 + i] = std::max(out[x0 + i], t[i]);
            }
        }
    }
    return Status::Ok;
}

// Pulls the mask toward 0 through the band: where the mask (read as a limiting
// mask) is not 0 the alpha is (255 (b + 1)) >> 8 for band value b, and gray level 0
// is merged with it.
image::Rect darkenThroughBand(image::Mask* mask, const PlaneRows& plane, Band& band)
{
    image::Rect rect;
    if (!image::intersect(band.rect, image::rectOfSize(0, 0, plane.width, plane.height), &rect))
        return image::kEmptyRect;
    const int n = rect.right - rect.left + 1;
    // paint stays 0 throughout: it is the gray level merged in, and alpha alone decides how
    // strongly.
    std::vector<std::uint8_t> alpha(n), paint(n, 0);
    image::MergeOperation merge = image::mergeOperation(image::MergeMode::Normal, image::PixelType::Gray);
    for (int y = rect.top; y <= rect.bottom; ++y) {
        if (!image::readMaskRun(mask, rect.left, y, n, alpha.data(), false, image::MaskCombine::Replace))
            continue;
        const std::uint8_t* b = band.row(y - band.rect.top) + (rect.left - band.rect.left);
        for (int i = 0; i < n; ++i) {
            int c = alpha[i] ? 255 : 0;
            // Adding 1 before the shift gives back b itself where the mask is set: 255 gives 255,
            // 128 gives 32895 >> 8 = 128, and 0 gives 0.
            alpha[i] = static_cast<std::uint8_t>((c * (b[i] + 1)) >> 8);
        }
        merge(plane.rows[y] + rect.left, paint.data(), alpha.data(), n);
    }
    return rect;
}

} // namespace

// Kind 0 blurs the mask itself; any other kind stamps a brush along the selection's edge into a
// separate band, blurs that band and darkens the mask through it. Work is done in mask
// coordinates, and the rectangle reported is moved by the object's position.
Status featherObjectMask(image::Document* document, image::ImageObject* object, int kind, int width, int level,
                         bool noUndo, image::Rect* changed)
{
    *changed = image::kEmptyRect;
    image::Mask* mask = object ? object->mask : nullptr;
    if (!mask || !mask->pixels.current)
        return Status::NothingToDo;
    image::Rect area;
    image::maskBoundsOf(mask, &area);
    const int r = featherRadius(width);
    std::vector<std::uint8_t*> rows;
    PlaneRows plane;
    if (!maskPlaneRows(mask, &rows, &plane))
        return Status::OutOfMemory;
    const int ox = object->rect.left, oy = object->rect.top;

    if (kind == 0) {
        Status status = blurPlane(plane, level, r, area);
        if (status != Status::Ok)
            return status;
        *changed = image::rectOfSize(ox, oy, plane.width, plane.height);
        // Recorded once the pixels have changed. The whole object is reported, even where the blur
        // touched less.
        if (!noUndo)
            image::recordChange(document, object, kFeatherCommandId, &object->rect);
        return Status::Ok;
    }

    if (image::isEmpty(area))
        return Status::Ok;
    Band band;
    // Two pixels of margin on each side: bounds 10 .. 19 give a band 8 .. 21, 14 wide. Brush parts
    // beyond it are cut off.
    band.rect = {area.left - 2, area.top - 2, area.right + 2, area.bottom + 2};
    band.width = static_cast<int>(image::rectWidth(band.rect));
    band.height = static_cast<int>(image::rectHeight(band.rect));
    try {
        band.values.assign(static_cast<std::size_t>(band.width) * band.height, 0);
        for (int y = 0; y < band.height; ++y)
            band.rowTable.push_back(band.row(y));
    } catch (const std::bad_alloc&) {
        return Status::OutOfMemory;
    }
    if (stampEdges(plane, r, &band) != Status::Ok)
        return Status::OutOfMemory;
    // The band has its own origin, hence the rectangle from 0, 0. Radius 0 still blurs, because
    // the kernel treats it as 1.
    Status status = blurPlane({band.rowTable.data(), band.width, band.height, 1}, level, r,
                              image::rectOfSize(0, 0, band.width, band.height));
    if (status != Status::Ok)
        return status;
    image::Rect painted;
    // The function's row buffers are allocated before its first merge, so running out of memory
    // there leaves the mask unchanged.
    try {
        painted = darkenThroughBand(mask, plane, band);
    } catch (const std::bad_alloc&) {
        return Status::OutOfMemory;
    }
    if (image::isEmpty(painted))
        return Status::Ok;
    *changed = image::offsetRect(painted, ox, oy);
    if (!noUndo)
        image::recordChange(document, object, kFeatherCommandId, changed);
    return Status::Ok;
}

} // namespace mask
