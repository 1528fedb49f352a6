/*
 * Draws a document, scaled, into its window rectangle on a surface. A first step checks the view
 * and records formats, rectangles, scales and row buffers in a per-thread state; a second draws
 * from that record, so the two must run in that order on one thread. Each window row is mapped to
 * a document row, composed, turned into RGB and tinted where a mask overlay asks for it, stretched
 * sideways and converted. Rows go straight into the surface's pixels when it allows that,
 * otherwise through the band writer.
 */
#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include <new>
#include <vector>

#include "display/band_writer.h"
#include "display/device_rows.h"
#include "display/overlay_tint.h"
#include "display/view.h"
#include "image/compose.h"
#include "image/document.h"
#include "image/mask.h"
#include "image/pixel_buffer.h"

namespace display {

namespace {

// What the last prepareRender chose; composeAndBlit draws from it.
struct RenderState {
    bool prepared = false;
    // The pointers are borrowed from the view, so the document and display must outlive every
    // composeAndBlit that uses them.
    image::Document* document = nullptr;
    DisplayInfo* display = nullptr;
    image::ImageObject* shown = nullptr;
    image::ImageObject* overlay = nullptr;   // mask-overlay mode only
    image::PixelType sourceType = image::PixelType::Rgb;
    int sourceBytes = 3;
    image::Palette* sourcePalette = nullptr;
    image::PixelType outputType = image::PixelType::Rgb;
    int outputBytes = 3;
    image::Rect windowRect{};
    image::Rect documentRect{};
    int offsetX = 0;
    int offsetY = 0;
    void (*overlayRoutine)(int x, int y, int n, std::uint8_t* row, const image::PixelFormat& format) = nullptr;
    // Document pixels per window pixel: 100 rows shown on 200 give 0.5.
    double verticalScale = 1.0;
    double horizontalScale = 1.0;
    bool horizontallyScaled = false;
    // Kept between renders and only grown.
    std::vector<std::uint8_t> composed;
    std::vector<std::uint8_t> maskRow;
    std::vector<std::uint8_t> stretched;
    std::vector<std::uint8_t> converted;
    std::vector<std::uint8_t> shownRgb; // CMYK rows as RGB
};

RenderState& renderState()
{
    // One per thread: each monitor's saver cycle plays on a thread of its own.
    static thread_local RenderState state;
    return state;
}

// Grows a buffer to at least size bytes. The old contents are lost when it grows, so this belongs
// before composing, never between two steps of a row.
bool ensureSize(std::vector<std::uint8_t>& buffer, long long size)
{
    if (size < 0 || size > INT_MAX)
        return false;
    if (static_cast<long long>(buffer.size()) >= size)
        return true;
    try {
        // The old block is given up before the new one is requested, so that both need not fit in
        // memory together.
        buffer.clear();
        buffer.shrink_to_fit();
        buffer.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void releaseRows(RenderState& s)
{
    for (auto* buffer : {&s.composed, &s.maskRow, &s.stretched, &s.converted, &s.shownRgb}) {
        buffer->clear();
        buffer->shrink_to_fit();
    }
}

// The object that holds the normal list's base: aside while the mask channel is edited.
image::ImageObject* normalBase(const image::Document* d)
{
    return d->savedObjects.first ? d->savedObjects.first : d->objects.first;
}

// One-byte rows as RGB, as the nearest-colour conversion gives them: grays (g, g, g),
// palette indices their entry.
void oneByteRowToRgb(const RenderState& s, const std::uint8_t* src, int n, std::uint8_t* rgb)
{
    for (int i = 0; i < n; ++i, rgb += 3) {
        image::PaletteEntry e{src[i], src[i], src[i]};
        // Gray rows have no palette, and the byte itself becomes the level: 7 gives (7, 7, 7).
        if (s.sourceType == image::PixelType::Palette && s.sourcePalette)
            e = s.sourcePalette->entries[src[i]];
        rgb[0] = e.r;
        rgb[1] = e.g;
        rgb[2] = e.b;
    }
}

// An inclusive rectangle as the surface's exclusive one, kept inside the int range.
platform::Rect exclusiveRect(const image::Rect& r)
{
    auto past = [](int v) { return v == INT_MAX ? v : v + 1; };
    return {r.left, r.top, past(r.right), past(r.bottom)};
}

// Samples at pixel centres, hence the 0.5. At scale 0.5 offsets 0, 1, 2, 3 give 0, 0, 1, 1; at
// scale 2 offsets 0 and 1 give 1 and 3.
int floorScaled(long long offset, double scale)
{
    double v = std::floor((static_cast<double>(offset) + 0.5) * scale);
    // Converting a double outside the int range is undefined, so it is clamped first.
    return static_cast<int>(std::clamp(v, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}


// The window column of each visible pixel maps to a composed index (0..count - 1)
// exactly as the band rows stretch it.
int stretchedIndex(const RenderState& s, int windowX, int first, int count)
{
    // The parameter first is the document column of composed index 0. With documentRect.left and
    // first both 10 and scale 0.5, the fourth window column gives column 11, index 1.
    int column = s.documentRect.left + floorScaled(1LL * windowX - s.windowRect.left, s.horizontalScale);
    return std::clamp(column - first, 0, std::max(0, count - 1));
}

// Draws the rows of r straight into the surface: only the rows and columns the
// surface shows are composed, and each lands converted in the surface's own row.
// Damage is reported band by band, as the band writer reports it.
void blitVisible(RenderState& s, BandWriter& writer, DeviceRows& direct, const image::Rect& r, int first, int count)
{
    platform::Surface& dc = *writer.dc;
    const image::Rect& win = s.windowRect;
    const image::Rect& doc = s.documentRect;
    const bool converting = s.outputBytes != s.sourceBytes;
    const bool cmyk = s.outputType == image::PixelType::Cmyk;
    // At 24 bits a row's pixels do not depend on where it lands: a row shown again
    // is copied from the one above.
    const bool trueColour = direct.bits == 24;
    const int outputBytes = s.outputBytes;
    // No int row equals this value, so the first visible row is composed.
    long long composedRow = LLONG_MIN;
    int composedFrom = 0, composedTo = 0;
    int lastDeviceY = -1;
    const int bandRows = writer.rowsPerBand;
    int bandTop = writer.originY;
    int inBand = 0;
    for (int y = r.top; y <= r.bottom; ++y) {
        // Computed in 64 bits because the origin plus the row may pass the int range. Rows off the
        // surface keep an empty span: they are not composed but still count in their band.
        long long deviceY = 1LL * writer.originY + (y - r.top);
        int left = 0, right = 0;
        if (deviceY >= 0 && deviceY < dc.height)
            (void)platform::visibleSpan(dc, static_cast<int>(deviceY), writer.originX,
                                        1LL * writer.originX + writer.width, &left, &right);
        if (left < right) {
            // Columns cut off at the left are skipped: with originX -20 and left 0 the span starts
            // at index 20.
            int i0 = static_cast<int>(left - 1LL * writer.originX);
            int n = right - left;
            int documentRow =
                std::clamp(doc.top + floorScaled(1LL * y - win.top, s.verticalScale), doc.top, doc.bottom);
            platform::Pixel* out = platform::surfaceRow(dc, static_cast<int>(deviceY)) + left;
            // The span must match as well as the row, since a row clipped differently would lack
            // some of the pixels. With fewer colours the dither follows the device position, so
            // the row is converted again instead.
            if (documentRow == composedRow && i0 == composedFrom && i0 + n == composedTo && lastDeviceY >= 0 &&
                trueColour) {
                std::memcpy(out, platform::surfaceRow(dc, lastDeviceY) + left, sizeof(platform::Pixel) * n);
            } else {
                // The composed indices this span needs.
                int c0 = s.horizontallyScaled ? stretchedIndex(s, r.left + i0, first, count) : i0;
                // The index never falls as the window column grows, so the two ends bound all
                // those between, and m is at least 1.
                int c1 = s.horizontallyScaled ? stretchedIndex(s, r.left + i0 + n - 1, first, count) : i0 + n - 1;
                int m = c1 - c0 + 1;
                std::uint8_t* row = converting ? s.converted.data() : s.composed.data();
                // When only the device row has changed, the buffers still hold the finished row
                // and just the conversion below is repeated.
                if (documentRow != composedRow || i0 != composedFrom || i0 + n != composedTo) {
                    (void)image::composeRow(s.document, s.shown, first + c0, documentRow, m, s.composed.data(), nullptr,
                                            false);
                    if (converting)
                        oneByteRowToRgb(s, s.composed.data(), m, s.converted.data());
                    if (s.overlay) {
                        image::Mask* mask = s.overlay->mask;
                        // The mask is addressed relative to its object's rectangle. When it cannot
                        // be read, 255 stands for fully selected, which leaves a channel of 200 at
                        // 199.
                        if (!image::readMaskRun(mask, first + c0 - s.overlay->rect.left,
                                                documentRow - s.overlay->rect.top, m, s.maskRow.data(), false,
                                                image::MaskCombine::Replace))
                            std::fill_n(s.maskRow.begin(), m, std::uint8_t{255});
                        // The mask has one value per document column, so the tint must come before
                        // the stretch.
                        tintRow(s.outputType, row, s.maskRow.data(), m);
                    }
                    if (s.horizontallyScaled) {
                        std::uint8_t* stretched = s.stretched.data();
                        // The composed row starts at index c0 rather than 0, so c0 is taken off
                        // each source index.
                        for (int i = i0; i < i0 + n; ++i, stretched += outputBytes)
                            std::copy_n(row + static_cast<std::size_t>(stretchedIndex(s, r.left + i, first, count) - c0) *
                                                  outputBytes,
                                        outputBytes, stretched);
                    }
                    // Comes last because the tint works on CMYK inks, while writeDeviceRow expects
                    // CMYK rows as RGB.
                    if (cmyk) {
                        const std::uint8_t* from = s.horizontallyScaled ? s.stretched.data() : row;
                        cmykRowToRgb(from, n, s.shownRgb.data());
                    }
                }
                const std::uint8_t* shown = cmyk ? s.shownRgb.data() : s.horizontallyScaled ? s.stretched.data() : row;
                writeDeviceRow(direct, shown, n, left, static_cast<int>(deviceY), out);
            }
            // Hidden rows leave this record alone, so it describes the last visible row, which is
            // the one a copy is taken from.
            composedRow = documentRow;
            composedFrom = i0;
            composedTo = i0 + n;
            lastDeviceY = static_cast<int>(deviceY);
        }
        // Closes a band when it is full or the rectangle ends: 10 rows at 4 per band are reported
        // as 4, 4 and 2.
        if (++inBand == bandRows || y == r.bottom) {
            platform::markDamaged(dc, {writer.originX, bandTop,
                                       static_cast<int>(std::min<long long>(INT_MAX, 1LL * writer.originX + writer.width)),
                                       static_cast<int>(std::min<long long>(INT_MAX, 1LL * bandTop + inBand))});
            bandTop = static_cast<int>(std::min<long long>(INT_MAX, 1LL * bandTop + inBand));
            inBand = 0;
            // No row passes through putRow on this path, so the band count is kept here.
            ++writer.bandsWritten;
        }
    }
}

} // namespace

// Reaches the calling thread's state only; a later composeAndBlit there returns 0 until
// prepareRender succeeds again.
void releaseRenderState()
{
    RenderState& s = renderState();
    releaseRows(s);
    s = RenderState{};
}

int prepareRender(View& view, int /*flag*/)
{
    RenderState& s = renderState();
    // Cleared first and set last, so that an early return cannot leave composeAndBlit drawing from
    // a half-filled record.
    s.prepared = false;
    image::Document* document = view.document;
    if (!document || !view.display)
        return 0;
    image::ImageObject* shown = document->objects.first;
    if (!shown || shown->hidden || !shown->pixels.current)
        return 0;
    image::PixelBuffer* buffer = shown->pixels.current;
    s.document = document;
    s.display = view.display;
    s.shown = shown;
    s.overlay = document->maskViewMode == 1 ? normalBase(document) : nullptr;
    s.sourceType = buffer->type;
    // A size of 0 counts as 1, which keeps the row buffers from being empty.
    s.sourceBytes = std::max(1, buffer->bytesPerPixel);
    s.sourcePalette = buffer->type == image::PixelType::Palette ? buffer->palette : nullptr;
    s.outputType = s.sourceType;
    s.outputBytes = s.sourceBytes;
    // A single byte cannot hold a red tint, and tinting a palette index would pick an unrelated
    // colour, so these rows are widened to RGB first.
    if (s.overlay && s.sourceBytes == 1) {
        s.outputType = image::PixelType::Rgb;
        s.outputBytes = 3;
    }
    // BILEVEL rows are composed one byte per pixel and shown as grays.
    if (s.outputType == image::PixelType::Bilevel)
        s.outputType = image::PixelType::Gray;

    const ViewMapping& m = view.mapping;
    s.windowRect = m.windowRect;
    s.documentRect = m.documentRect;
    s.offsetX = m.outputOffsetX;
    s.offsetY = m.outputOffsetY;
    s.overlayRoutine = m.overlay;
    // The rectangles are inclusive, so 0 to 99 is 100 columns, and a wide one can exceed an int.
    long long docColumns = image::rectWidth(s.documentRect);
    long long docRows = image::rectHeight(s.documentRect);
    long long winColumns = image::rectWidth(s.windowRect);
    long long winRows = image::rectHeight(s.windowRect);
    // Also keeps the scale divisions below from dividing by zero.
    if (docColumns < 1 || docRows < 1 || winColumns < 1 || winRows < 1)
        return 0;
    // Rows before the stretch are sized by document columns, those after it by window columns: an
    // RGB document 1000 wide in a window 500 wide needs 3000 bytes composed and 1500 stretched.
    bool rowsReady = ensureSize(s.composed, docColumns * s.sourceBytes) && ensureSize(s.maskRow, docColumns) &&
                     ensureSize(s.stretched, winColumns * s.outputBytes) &&
                     (s.outputBytes == s.sourceBytes || ensureSize(s.converted, docColumns * s.outputBytes)) &&
                     (s.outputType != image::PixelType::Cmyk || ensureSize(s.shownRgb, winColumns * 3));
    if (!rowsReady) {
        releaseRows(s);
        return 0;
    }
    s.verticalScale = static_cast<double>(docRows) / static_cast<double>(winRows);
    s.horizontalScale = static_cast<double>(docColumns) / static_cast<double>(winColumns);
    // Only the width needs a flag, since rows are mapped one at a time whatever the height.
    s.horizontallyScaled = docColumns != winColumns;
    s.prepared = true;
    return 1;
}

// May be called repeatedly after one prepareRender with different rectangles; a null rect means
// the whole window.
int composeAndBlit(View& /*view*/, platform::Surface& dc, const image::Rect* rect, const image::Rect* /*exclusion*/)
{
    RenderState& s = renderState();
    if (!s.prepared)
        return 0;
    image::Rect r{};
    if (!image::intersect(rect ? *rect : s.windowRect, s.windowRect, &r))
        return 1; // nothing of it lies in the window
    if (image::rectWidth(r) > INT_MAX || image::rectHeight(r) > INT_MAX)
        return 0;
    const image::Rect& win = s.windowRect;
    const image::Rect& doc = s.documentRect;
    // The document columns under both ends of r. With window columns 0 to 199 showing document
    // columns 0 to 99, an r of 50 to 149 gives first 25, last 74 and count 50.
    int first = doc.left + floorScaled(1LL * r.left - win.left, s.horizontalScale);
    int last = std::min(doc.right, doc.left + floorScaled(1LL * r.right - win.left, s.horizontalScale));
    first = std::clamp(first, doc.left, doc.right);
    int count = std::max(0, last - first + 1);

    BandSource source;
    source.type = s.outputType;
    source.sourcePalette = s.sourcePalette;
    // The kind follows the output type, so a gray picture under the mask overlay asks for colour.
    source.shown = documentShownPalette(*s.display, s.document, sourceKindOf(s.outputType));
    BandWriter writer;
    if (!beginBands(writer, dc, *s.display, r, s.offsetX, s.offsetY, source, kRowsPerBandLimit))
        return 0;
    DeviceRows direct;
    // The direct path never calls the overlay routine, so a view that has one must take the loop
    // below.
    if (count > 0 && !s.overlayRoutine && !writer.failed && beginDeviceRows(direct, writer)) {
        blitVisible(s, writer, direct, r, first, count);
        endBands(writer);
        return 1;
    }

    bool converting = s.outputBytes != s.sourceBytes;
    std::uint8_t* row = converting ? s.converted.data() : s.composed.data();
    long long composedRow = LLONG_MIN;
    for (int y = r.top; y <= r.bottom; ++y) {
        int documentRow = std::clamp(doc.top + floorScaled(1LL * y - win.top, s.verticalScale), doc.top, doc.bottom);
        // Window rows that fall on the same document row reuse the finished buffers, yet each is
        // still handed to the writer.
        if (documentRow != composedRow) {
            composedRow = documentRow;
            if (count > 0)
                (void)image::composeRow(s.document, s.shown, first, documentRow, count, s.composed.data(), nullptr,
                                        false);
            if (converting)
                oneByteRowToRgb(s, s.composed.data(), count, s.converted.data());
            if (s.overlay && count > 0) {
                // Runs before the tint and on the unstretched row, so it sees document
                // coordinates.
                if (s.overlayRoutine)
                    s.overlayRoutine(first, documentRow, count, row,
                                     image::PixelFormat{s.outputType, s.sourcePalette});
                image::Mask* mask = s.overlay->mask;
                if (!image::readMaskRun(mask, first - s.overlay->rect.left, documentRow - s.overlay->rect.top, count,
                                        s.maskRow.data(), false, image::MaskCombine::Replace))
                    std::fill_n(s.maskRow.begin(), count, std::uint8_t{255});
                tintRow(s.outputType, row, s.maskRow.data(), count);
            }
            if (s.horizontallyScaled) {
                std::uint8_t* out = s.stretched.data();
                for (int x = r.left; x <= r.right; ++x, out += s.outputBytes) {
                    // The same mapping as stretchedIndex; the two must change together, or the
                    // picture would shift between the two paths.
                    int column = doc.left + floorScaled(1LL * x - win.left, s.horizontalScale);
                    int i = std::clamp(column - first, 0, std::max(0, count - 1));
                    std::copy_n(row + static_cast<std::size_t>(i) * s.outputBytes, s.outputBytes, out);
                }
            }
        }
        putRow(writer, s.horizontallyScaled ? s.stretched.data() : row);
    }
    endBands(writer);
    return 1;
}

int renderRect(View& view, platform::Surface& dc, const image::Rect* rect, const image::Rect* exclusion)
{
    // The window rectangle, and after the drawing the exclusion, clip this paint and
    // its after-render hook only. The surface's own clip comes back afterwards, as a
    // device context's is restored around a paint; left in place it would cut later
    // drawing on the window to the picture (the logo lies below a picture that is
    // shorter than the screen).
    const platform::ClipRegion saved = platform::saveClipRegion(dc);
    const image::Rect& w = view.mapping.windowRect;
    platform::Rect clip = exclusiveRect(w);
    platform::selectClipRect(dc, &clip);
    // Composing is skipped when preparation fails, and the hook below then does not run either.
    int ok = prepareRender(view, 0) && composeAndBlit(view, dc, rect, exclusion);
    if (ok) {
        // Excluded only now, so the picture does cover this area and just the hook is kept out of
        // it. A right edge before the left means no exclusion.
        if (exclusion && exclusion->right >= exclusion->left)
            platform::excludeClipRect(dc, exclusiveRect(*exclusion));
        if (view.mapping.afterRender)
            view.mapping.afterRender(view.window, dc, rect ? *rect : w);
    }
    // Reached on failure too, so the caller's clip returns either way.
    platform::restoreClipRegion(dc, saved);
    return ok;
}

} // namespace display
