// Laying one dab (build-up mode), accumulating one dab into the coverage plane, and
// recomputing a region of a coverage-mode stroke from its pre-stroke pixels.

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "brush/scatter.h"
#include "brush/stroke_engine.h"
#include "brush/stroke_math.h"
#include "image/host_hooks.h"
#include "image/undo.h"
#include "simd/level.h"
#include "simd/loops.h"

namespace brush {

namespace {

// Mask values of n pixels from object position (x, y): 255 where the plane says so,
// 0 outside the mask's area (outsideValue) or the plane's value.
void readMaskValues(const StrokeEngine& e, int x, int y, int n, std::uint8_t* out, int outsideValue)
{
    const long long dxDoc = static_cast<long long>(x) + e.originX;
    const long long dyDoc = static_cast<long long>(y) + e.originY;
    const image::PixelBuffer* plane = e.mask->pixels.current;
    const int mw = plane ? plane->width : 0;
    const int mh = plane ? plane->height : 0;
    // The part of the run inside the plane, in run positions.
    const long long lo = std::clamp<long long>(-dxDoc, 0, n);
    const long long hi = std::clamp<long long>(mw - dxDoc, lo, n);
    if (dyDoc < 0 || dyDoc >= mh || lo == hi ||
        !image::readMaskRun(e.mask, static_cast<int>(dxDoc + lo), static_cast<int>(dyDoc), static_cast<int>(hi - lo),
                            out + lo, false, image::MaskCombine::Replace)) {
        std::memset(out, outsideValue, static_cast<std::size_t>(n));
        return;
    }
    std::memset(out, outsideValue, static_cast<std::size_t>(lo));
    std::memset(out + hi, outsideValue, static_cast<std::size_t>(n - hi));
}

// alpha = m x (coverage + 1) / 256 over a row of mask values m, in place; the
// product stays below 2^16. The loop the compiler widens (simd/loops.h).
__attribute__((always_inline)) inline void maskCoverageLoop(std::uint8_t* row, const std::uint8_t* cov, int n)
{
    for (int i = 0; i < n; ++i)
        row[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(row[i] * (cov[i] + 1)) >> 8);
}

void maskCoverage(std::uint8_t* row, const std::uint8_t* cov, int n) { simd::vectorLoop<maskCoverageLoop>(row, cov, n); }

void addChanged(StrokeEngine& e, const image::Rect& r)
{
    // The stroke keeps its own union of changes besides the one recorded on the target; both are
    // in object coordinates.
    e.strokeRect = image::unite(e.strokeRect, r);
    image::addChangedRect(e.target, r);
}

// Fills the smear buffer outside the merged part by repeating its edge pixels.
void repeatSmearEdges(StrokeEngine& e, int size, const image::Rect& part)
{
    const int bpp = e.bpp;
    std::uint8_t* buffer = e.smearBuffer.get();
    // The buffer is a packed square of size by size pixels, with no padding between rows.
    auto pixel = [&](int c, int r) { return buffer + (static_cast<std::size_t>(r) * size + c) * bpp; };
    // count copies of the pixel at `from`, doubling what is already filled.
    auto repeat = [&](std::uint8_t* to, const std::uint8_t* from, int count) {
        if (count <= 0)
            return;
        if (bpp == 1) {
            std::memset(to, *from, static_cast<std::size_t>(count));
            return;
        }
        const std::size_t total = static_cast<std::size_t>(count) * bpp;
        std::memcpy(to, from, static_cast<std::size_t>(bpp));
        // Each copy doubles the filled length and never overlaps its source. Five pixels of 3
        // bytes grow from 3 to 6 to 12 bytes, and the last copy is cut to the 3 that remain.
        for (std::size_t filled = static_cast<std::size_t>(bpp); filled < total; filled *= 2)
            std::memcpy(to + filled, to, std::min(filled, total - filled));
    };
    // Sideways first: the rows above and below are copied from whole rows of the part, which must
    // already be filled out to both edges.
    for (int r = part.top; r <= part.bottom; ++r) {
        repeat(pixel(0, r), pixel(part.left, r), part.left);
        repeat(pixel(part.right + 1, r), pixel(part.right, r), size - 1 - part.right);
    }
    const std::size_t rowBytes = static_cast<std::size_t>(size) * bpp;
    for (int r = 0; r < part.top; ++r)
        std::memcpy(pixel(0, r), pixel(0, part.top), rowBytes);
    for (int r = part.bottom + 1; r < size; ++r)
        std::memcpy(pixel(0, r), pixel(0, part.bottom), rowBytes);
}

// Eight pixels of accumulateCoverage's float steps in one vector: the same
// integer numerator, the same float sum and product and the same truncation as
// CoverageAccumulator, lane by lane; the low byte of each lane is kept.
#if defined(__x86_64__)
__attribute__((target("avx2"), always_inline)) inline void accumulateEight(const std::uint8_t* t, const std::uint8_t* c,
                                                                            std::uint8_t* out, __m256i limit,
                                                                            __m256i halfLimit, __m256 inverse)
{
    // Both inputs are loaded before anything is stored, so out may be the same address as c.
    const __m256i tv = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t)));
    const __m256i cv = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c)));
    // The result is t + c * (limit - t) / limit, with limit / 2 added for rounding. For limit 200,
    // t 100 and c 100, n is 100 + 100 * 100 = 10100; times 1/200 that truncates to 50, and the new
    // coverage is 150. If c is 0 the result is t, and if t equals limit it stays at limit. A t
    // above limit makes the difference negative, which is why the sign matters below.
    const __m256i n = _mm256_add_epi32(halfLimit, _mm256_mullo_epi32(cv, _mm256_sub_epi32(limit, tv)));
    // -0.5 where n is negative (its sign bit set), +0.5 elsewhere.
    const __m256 half = _mm256_blendv_ps(_mm256_set1_ps(0.5f), _mm256_set1_ps(-0.5f), _mm256_castsi256_ps(n));
    // The half is added to the numerator, before the product, so it barely moves the quotient. It
    // keeps an exact quotient from falling to the next integer towards zero when the float product
    // comes out slightly short.
    const __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_add_ps(_mm256_cvtepi32_ps(n), half), inverse));
    const __m256i r = _mm256_add_epi32(tv, q);
    // The shuffle works within each 128-bit half, so the four low bytes gather at the bottom of
    // either half and are joined into eight bytes afterwards.
    const __m256i lowBytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12,
                                              -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i packed = _mm256_shuffle_epi8(r, lowBytes);
    const auto lo = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(packed)));
    const auto hi = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(packed, 1)));
    const std::uint64_t bytes = lo | (static_cast<std::uint64_t>(hi) << 32);
    std::memcpy(out, &bytes, sizeof bytes);
}

// Rows of eight or more pixels take whole vectors: the last eight of a row are
// accumulated again from their first values.
__attribute__((target("avx2"))) void accumulateBlockWide(const CoverageAccumulator& a, const std::uint8_t* dab,
                                                         int dabStride, std::uint8_t* plane, int planeStride, int rows,
                                                         int n)
{
    const __m256i limit = _mm256_set1_epi32(a.a);
    const __m256i halfLimit = _mm256_set1_epi32(a.a / 2);
    const __m256 inverse = _mm256_set1_ps(a.inverse);
    for (int r = 0; r < rows; ++r) {
        const std::uint8_t* t = dab + static_cast<std::ptrdiff_t>(r) * dabStride;
        std::uint8_t* c = plane + static_cast<std::ptrdiff_t>(r) * planeStride;
        // The row's last eight plane values are saved before the loop can overwrite them;
        // accumulating onto an already updated value would count the dab twice.
        std::uint8_t before[8];
        std::memcpy(before, c + n - 8, sizeof before);
        int i = 0;
        for (; i + 8 <= n; i += 8)
            accumulateEight(t + i, c + i, c + i, limit, halfLimit, inverse);
        // With n = 11 the loop handles pixels 0 to 7 and this vector handles 3 to 10. Pixels 3 to
        // 7 are computed again from the saved values and get the same result.
        if (i < n)
            accumulateEight(t + n - 8, before, c + n - 8, limit, halfLimit, inverse);
    }
}
#endif

} // namespace

void accumulateCoverageBlock(const CoverageAccumulator& accumulate, const std::uint8_t* dab, int dabStride,
                             std::uint8_t* plane, int planeStride, int rows, int n)
{
#if defined(__x86_64__)
    if (simd::atLeast(simd::Level::Avx2) && n >= 8) {
        accumulateBlockWide(accumulate, dab, dabStride, plane, planeStride, rows, n);
        return;
    }
#endif
    const CoverageAccumulator a = accumulate;
    for (int r = 0; r < rows; ++r) {
        const std::uint8_t* t = dab + static_cast<std::ptrdiff_t>(r) * dabStride;
        std::uint8_t* c = plane + static_cast<std::ptrdiff_t>(r) * planeStride;
        for (int i = 0; i < n; ++i)
            c[i] = a(t[i], c[i]);
    }
}

// Takes a region in object coordinates and shows it in document coordinates; screenRect gathers
// what has been shown. Without show or a document neither happens.
void showRegion(StrokeEngine& e, const image::Rect& region)
{
    if (!e.show || !e.document || image::isEmpty(region))
        return;
    image::Rect doc = image::offsetRect(region, e.originX, e.originY);
    e.screenRect = image::unite(e.screenRect, doc);
    image::showDocumentRect(e.document, doc);
}

void accumulateDab(StrokeEngine& e, int x0, int y0, int size, const image::Rect& clipped)
{
    if (e.limit == 0)
        return; // nothing can be painted under a zero limit
    const std::uint8_t* dab = e.dabCoverage.get() + static_cast<std::size_t>(clipped.top - y0) * size + (clipped.left - x0);
    e.coverageDirty = image::unite(e.coverageDirty, clipped);
    std::uint8_t* plane = e.coveragePlane.get() + static_cast<std::size_t>(clipped.top) * e.width + clipped.left;
    accumulateCoverageBlock(CoverageAccumulator(e.limit), dab, size, plane, e.width,
                            clipped.bottom - clipped.top + 1, clipped.right - clipped.left + 1);
}

void layDab(StrokeEngine& e, int x0, int y0, int size)
{
    const image::Rect rect = image::rectOfSize(x0, y0, size, size);
    image::Rect inside;
    if (!image::intersect(rect, image::rectOfSize(0, 0, e.width, e.height), &inside))
        return;
    const image::Rect insideBlock = image::offsetRect(inside, -x0, -y0);
    const image::Rect whole = image::rectOfSize(0, 0, size, size);

    image::Rect valid = insideBlock;
    const std::uint8_t* source = e.sourceBlock.get();
    if (e.hasSource && !e.fetch(e, x0 + e.dx, y0 + e.dy, size, size, e.sourceBlock.get(), &valid))
        return;
    // Only the part where source and target overlap is merged; the alpha and paint
    // outside it are never read (the smear buffer there is refilled from its edges).
    image::Rect part;
    const bool merges = image::intersect(valid, insideBlock, &part);
    e.paintPart = merges ? part : whole;
    const int flags = e.dabFlags ? e.dabFlags : kDabLater;
    const std::uint8_t* paint = e.function->paint(e, x0, y0, size, size, flags, source);
    e.dabFlags = 0;

    // Alpha is 0 outside the tip's span of a row: only the span is merged, and alpha
    // is made there alone.
    const std::uint8_t* alpha = e.dabCoverage.get();
    if (e.mask || e.scattered) {
        std::uint8_t* a = e.alphaBlock.get();
        for (int r = part.top; merges && r <= part.bottom; ++r) {
            int first = part.left, last = part.right;
            tipSpan(e, r, &first, &last);
            if (last < first)
                continue;
            const int n = last - first + 1;
            std::uint8_t* row = a + static_cast<std::size_t>(r) * size + first;
            const std::uint8_t* cov = alpha + static_cast<std::size_t>(r) * size + first;
            if (e.mask) {
                readMaskValues(e, x0 + first, y0 + r, n, row, 0);
                maskCoverage(row, cov, n);
            } else {
                std::memcpy(row, cov, static_cast<std::size_t>(n)); // the scatter works on a copy
            }
        }
        alpha = a;
    }
    if (e.scattered)
        scatterBlockTopLeft(e.alphaBlock.get(), size, size, size, e.style->scatterDensity,
                            reinterpret_cast<std::int16_t*>(e.scatterError.get()), merges ? part.right + 1 : 0,
                            merges ? part.bottom + 1 : 0);
    if (!merges)
        return;

    const int bpp = e.bpp;
    const bool smear = e.function->function == SourceFunction::SmearImage;
    // The smear carries only the spans to the next dab when the whole dab lies in the
    // target: with the same spans it reads nothing else. A dab cut by the edge fills
    // its buffer around the merged part from that part's edges, so it carries all.
    const bool carryAll = part != whole;
    const int n = part.right - part.left + 1;
    for (int r = part.top; r <= part.bottom; ++r) {
        int first = part.left, last = part.right;
        tipSpan(e, r, &first, &last);
        if (last < first && !(smear && carryAll))
            continue;
        std::uint8_t* dest = targetRowForWriting(e, x0 + part.left, y0 + r, n);
        if (!dest)
            continue;
        const std::size_t at = static_cast<std::size_t>(r) * size;
        if (last >= first)
            e.merge(dest + static_cast<std::size_t>(first - part.left) * bpp, paint + (at + first) * bpp,
                    alpha + at + first, last - first + 1);
        if (smear && carryAll)
            std::memcpy(e.smearBuffer.get() + (at + part.left) * bpp, dest, static_cast<std::size_t>(n) * bpp);
        else if (smear)
            std::memcpy(e.smearBuffer.get() + (at + first) * bpp, dest + static_cast<std::size_t>(first - part.left) * bpp,
                        static_cast<std::size_t>(last - first + 1) * bpp);
        finishRowWrite(e);
    }
    if (smear && part != whole)
        repeatSmearEdges(e, size, part);
    addChanged(e, image::offsetRect(part, x0, y0));
}

// Every pixel of the region is merged afresh from its pre-stroke value, so the result
// depends only on the pre-stroke pixels, the coverage and the source.
void recomputeRegion(StrokeEngine& e, const image::Rect& region)
{
    if (image::isEmpty(region))
        return;
    const int w = region.right - region.left + 1;
    const int h = region.bottom - region.top + 1;
    const int bpp = e.bpp;

    // Without a source the whole region counts as valid; a fetch may shrink it, and only valid
    // rows and columns are rewritten below.
    image::Rect valid = image::rectOfSize(0, 0, w, h);
    const std::uint8_t* source = e.sourceBlock.get();
    if (e.hasSource && !e.fetch(e, region.left + e.dx, region.top + e.dy, w, h, e.sourceBlock.get(), &valid))
        return;
    const int flags = e.dabFlags ? e.dabFlags : kDabLater;
    e.paintPart = image::rectOfSize(0, 0, w, h);
    const std::uint8_t* paint = e.function->paint(e, region.left, region.top, w, h, flags, source);
    e.dabFlags = 0;

    // The coverage serves as alpha in place unless the mask or the scatter change it.
    const std::uint8_t* alpha = e.coveragePlane.get() + static_cast<std::size_t>(region.top) * e.width + region.left;
    // In place, alpha has the plane's stride, e.width; once copied to the block, its stride is w.
    // The merge loop relies on pointer and stride changing together.
    std::size_t alphaStride = static_cast<std::size_t>(e.width);
    if (e.mask || e.scattered) {
        std::uint8_t* block = e.alphaBlock.get();
        // The plane must keep the stroke's raw coverage, since a later recompute starts from it
        // again; masking it in place would apply the mask repeatedly.
        for (int r = 0; r < h; ++r)
            std::memcpy(block + static_cast<std::size_t>(r) * w, alpha + r * alphaStride, static_cast<std::size_t>(w));
        if (e.mask) {
            std::uint8_t* m = e.maskRow.get();
            for (int r = 0; r < h; ++r) {
                readMaskValues(e, region.left, region.top + r, w, m, 255);
                std::uint8_t* c = block + static_cast<std::size_t>(r) * w;
                // m / 128 stretches 255 to 256, so a full mask leaves coverage unchanged: (256 *
                // 200 + 128) / 256 = 200. A mask of 128 becomes 129 and turns 200 into 101.
                for (int i = 0; i < w; ++i)
                    c[i] = static_cast<std::uint8_t>(((m[i] + m[i] / 128) * c[i] + 128) / 256);
            }
        }
        if (e.scattered)
            scatterBlock(block, w, h, w, e.style->scatterDensity, reinterpret_cast<std::int16_t*>(e.scatterError.get()));
        alpha = block;
        alphaStride = static_cast<std::size_t>(w);
    }

    const int n = valid.right - valid.left + 1;
    for (int r = valid.top; r <= valid.bottom; ++r) {
        const int y = region.top + r;
        const int x = region.left + valid.left;
        // Pre-stroke rows are read whole, from column 0, hence the offset by x in the copy below.
        const std::uint8_t* pre = readRow(e.pre, y);
        std::uint8_t* dest = pre ? targetRowForWriting(e, x, y, n) : nullptr;
        if (!dest)
            continue;
        // The pre-stroke pixels go back first, since merge blends into what dest holds. Without
        // this, each recompute would paint over the previous one and the stroke would darken
        // wherever dabs overlap.
        std::memcpy(dest, pre + static_cast<std::size_t>(x) * bpp, static_cast<std::size_t>(n) * bpp);
        e.merge(dest, paint + (static_cast<std::size_t>(r) * w + valid.left) * bpp, alpha + r * alphaStride + valid.left,
                n);
        finishRowWrite(e);
    }
    // The whole region is reported, even if the source covered only part of it.
    addChanged(e, region);
    showRegion(e, region);
}

} // namespace brush
