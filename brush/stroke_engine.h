#pragma once
// The process-wide state of the stroke engine and the pieces its files share: row
// access to the target, the pre-stroke pixels and the source, the source fetches and
// the source functions. Only the brush folder includes this.

#include <array>
#include <cstdint>

#include "brush/style.h"
#include "image/mask.h"
#include "image/merge.h"
#include "image/pixel_buffer.h"
#include "image/pixel_store.h"
#include "image/rect.h"

namespace image {
struct Document;
}

namespace brush {

// Rows of one image in the byte-per-channel view: through a store's plane (with
// its copy-on-write rule) or straight from a buffer.
struct RowSource {
    image::PixelStore* store = nullptr;
    int plane = 0;
    image::PixelBuffer* buffer = nullptr; // used when store is nullptr
    int width = 0;
    int height = 0;
};

// Row y from column 0, or nullptr outside the image. For BILEVEL the row is an
// unpacked copy valid until the next row access of the same buffer.
const std::uint8_t* readRow(const RowSource& source, int y);

struct TileSlot {
    bool active = false;
    int column = 0;
    int row = 0;
    image::Rect tile{};
    image::Rect dirty = image::kEmptyRect;
};

// A work block kept from stroke to stroke and grown on demand, so that a stroke
// rarely allocates. Blocks of huge tips are dropped again when their stroke ends.
struct WorkBlock {
    BlockPtr block;
    long long capacity = 0;

    std::uint8_t* get() const { return block.get(); }
    explicit operator bool() const { return block != nullptr; }
    // At least `bytes` bytes (1 for 0), contents undefined; nullptr when out of memory.
    std::uint8_t* ensure(long long bytes);
    void release();
    void trim(long long keepBytes);
};

struct StrokeEngine;

// Fills the w x h block (bpp bytes per pixel) from the source at (x, y) in source
// coordinates; *valid gets the part that holds source pixels, block coordinates.
using FetchFunction = bool (*)(const StrokeEngine& e, int x, int y, int w, int h, std::uint8_t* block,
                               image::Rect* valid);

// One source function: start (0 when it cannot start), the paint step giving a
// w x h block (w pixels a row; the solid colour block is uniform) and the end step.
struct SourceFunctionRow {
    SourceFunction function;
    int (*start)(StrokeEngine& e);
    const std::uint8_t* (*paint)(StrokeEngine& e, int x, int y, int w, int h, int flags,
                                 const std::uint8_t* source);
    void (*end)(StrokeEngine& e);
};

const SourceFunctionRow& sourceFunctionRow(int sourceFunction);
FetchFunction fetchFunction(int flipMode);

// Dab flags: the first dab of a sub-stroke, later dabs.
constexpr int kDabFirst = 2;
constexpr int kDabLater = 4;

struct StrokeEngine {
    bool ready = false;
    bool open = false;

    BrushStyle* style = nullptr;
    bool show = false;
    image::Document* document = nullptr;
    image::PixelStore* target = nullptr;
    image::PixelBuffer* buffer = nullptr; // target->current
    image::PixelFormat format{};
    int originX = 0;
    int originY = 0;
    int width = 0;
    int height = 0;
    int bpp = 1; // bytes per pixel in the byte-per-channel view (BILEVEL: 1)
    bool coverageMode = false;
    int tileSize = 10;

    // Pre-stroke pixels: the target itself (build-up), its undo plane, or a private
    // copy-on-write store over the target's buffer.
    image::PixelStore privateStore{};
    bool usePrivate = false;
    image::PixelStore spareStore{}; // the last private store's undo plane, kept for reuse
    RowSource pre{};

    bool hasSource = false;
    RowSource source{};
    int sourceOriginX = 0;
    int sourceOriginY = 0;
    int dx = 0; // source offset
    int dy = 0;

    WorkBlock coveragePlane; // width x height
    // The coverage plane is kept from stroke to stroke, all 0 outside coverageDirty,
    // for a target of coverageWidth x coverageHeight (0 x 0: nothing known of it).
    image::Rect coverageDirty = image::kEmptyRect;
    int coverageWidth = 0;
    int coverageHeight = 0;
    int limit = 0;          // coverage limit

    WorkBlock dabCoverage; // startSize x startSize
    int dabOpacity = 255;

    WorkBlock paintBlock;  // T x T pixels of the paint colour
    WorkBlock alphaBlock;  // T x T
    WorkBlock sourceBlock; // T x T pixels
    WorkBlock maskRow;     // T bytes
    WorkBlock scatterError; // T + 1 counters
    WorkBlock columnMap;   // T ints for the tile fetch
    WorkBlock smearBuffer; // startSize x startSize pixels
    WorkBlock borderBlock; // (T + 2) x (T + 2) pixels (sharpen, smooth)
    // Per row of the dab coverage its first and last non-zero column (first past last
    // for a row of zeros), when the dab keeps its size for the whole stroke: a laid
    // dab merges, and the smear pulls and carries, only there.
    WorkBlock tipSpans;    // 2 x startSize ints
    bool spans = false;
    std::uint8_t paintColor[4] = {};

    int lastX = 0;
    int lastY = 0;
    bool subStrokeStart = true;
    bool lastDabNone = true;
    int lastDabX = 0;
    int lastDabY = 0;
    int spacing = 1;
    long long walkBudget = 0; // steps left before the stroke stops walking
    long long dabBudget = 0;  // dab pixels left before the stroke stops laying dabs
    int moveDx = 1;
    int moveDy = 1;

    bool fadeActive = false;
    double runningSize = 0;
    double sizeDecrement = 0;
    int startSize = 0;
    int startOpacity = 0;
    int startDensity = 0;

    int dabFlags = 0;
    std::array<TileSlot, 4> slots{};
    image::Rect strokeRect = image::kEmptyRect;
    image::Rect screenRect = image::kEmptyRect;

    image::MergeOperation merge = nullptr;
    FetchFunction fetch = nullptr;
    const SourceFunctionRow* function = nullptr;
    bool scattered = false;
    image::Mask* mask = nullptr;

    // Block part of the dab being laid that will be merged: the smear pulls only
    // there, as the rest of its buffer is refilled from the edges after the merge.
    image::Rect paintPart{};
    int smearWeight = 0;  // 0..256
    int filterLevel = 0;  // sharpen or smooth kernel level
};

StrokeEngine& strokeEngine();

// Writable row of the target at (x, y) for n pixels, after the copy-on-write rules;
// finishRowWrite packs a BILEVEL row back at once.
std::uint8_t* targetRowForWriting(StrokeEngine& e, int x, int y, int n);
void finishRowWrite(StrokeEngine& e);

// Reads the pre-stroke pixels of the w x h block at (x, y) with edge pixels repeated
// outside the target, `border` pixels wider on every side.
void readPreStrokeBlock(const StrokeEngine& e, int x, int y, int w, int h, int border, std::uint8_t* block);

// The columns of dab row r that `spans` lets take part, within first..last; empty
// when last < first. Without spans: first..last.
inline void tipSpan(const StrokeEngine& e, int r, int* first, int* last)
{
    if (!e.spans)
        return;
    const int* span = reinterpret_cast<const int*>(e.tipSpans.get()) + 2 * r;
    *first = span[0] > *first ? span[0] : *first;
    *last = span[1] < *last ? span[1] : *last;
}

// Laying and recomputing (dab.cpp).
void layDab(StrokeEngine& e, int x0, int y0, int size);
void accumulateDab(StrokeEngine& e, int x0, int y0, int size, const image::Rect& clipped);
void recomputeRegion(StrokeEngine& e, const image::Rect& region);
void showRegion(StrokeEngine& e, const image::Rect& region);

} // namespace brush
