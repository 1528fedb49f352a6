#pragma once
// Region painting: one paint source laid over a rectangle of every object the
// painting enumeration visits, row by row, under the selection mask (or each
// object's own mask), the opacity, the scatter and the merge mode, exactly as
// brushes merge. Fills, gradients, figures and mask edits paint through it.

#include <cstdint>
#include <optional>

#include "image/color.h"
#include "image/merge.h"
#include "image/rect.h"

namespace image {
struct Document;
struct PixelBuffer;
} // namespace image

namespace brush {

// Computes or changes the paint row of document row y, columns firstX..lastX: `dest`
// is the target's row there (read only), `paint` the row to merge, both in the
// target's layout with bytesPerPixel bytes a pixel (1 for BILEVEL).
using RegionColorCallback = void (*)(int y, int firstX, int lastX, const std::uint8_t* dest, std::uint8_t* paint,
                                     int bytesPerPixel, void* user);
// Changes the alpha row (one byte a pixel) of document row y, columns firstX..lastX.
using RegionCoverageCallback = void (*)(int y, int firstX, int lastX, std::uint8_t* alpha, void* user);

// Which mask limits painting.
constexpr int kMaskModeNone = 0;      // any value but the two below
constexpr int kMaskModeDocument = 2;  // the document's selection mask
constexpr int kMaskModeObject = 3;    // each object's own mask

enum class TargetPlane : int { Pixels = 0, ObjectMasks = 1 };

// One paint operation, filled by the calling command.
struct RegionPaint {
    std::optional<image::Rect> region;          // none: every object whole
    std::optional<image::ColorSpec> solidColor; // painted everywhere
    image::PixelBuffer* texture = nullptr;       // read tiled at document coordinates (borrowed)
    bool textureFlipHorizontal = false;
    bool textureFlipVertical = false;
    RegionColorCallback colorCallback = nullptr;
    RegionCoverageCallback coverageCallback = nullptr;
    void* user = nullptr;                        // handed to both callbacks
    // The colour callback writes every pixel of the paint row without reading it or
    // `dest`: where the paint replaces the pixels outright, it is handed the target's
    // row itself as the paint row.
    bool callbackFillsRow = false;
    int opacity = 255;                           // 0..255
    image::MergeMode mergeMode = image::MergeMode::Normal;
    int maskMode = kMaskModeDocument;
    int scatterDensity = 255;                    // 255: no scatter
    TargetPlane targetPlane = TargetPlane::Pixels;
    bool noUndo = false;                         // write no undo records
    image::Rect changedRect = image::kEmptyRect; // filled by paintRegion, document coordinates
};

// Painting statuses.
constexpr int kPaintOk = 0;
constexpr int kPaintOutOfMemory = 1;
constexpr int kPaintStopped = 2;
constexpr int kPaintNothing = 6;

// A blank operation with the defaults above.
RegionPaint newRegionPaint();
RegionPaint regionPaintWithColor(const image::ColorSpec& color, int opacity, image::MergeMode mode);
RegionPaint regionPaintWithCallback(RegionColorCallback callback, int opacity, image::MergeMode mode);

// Paints every object of the painting enumeration that the working rectangle
// touches; 0 on success, or the first non-zero status of an object's painting.
// Fills paint.changedRect with the union of what was painted.
int paintRegion(image::Document* document, RegionPaint& paint, int commandId);

} // namespace brush
