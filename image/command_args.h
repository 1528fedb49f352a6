#pragma once
// The argument records that carry one command from the macro reader to its executor,
// and the per-document context the dispatcher fills after each command.
//
// Every record starts with the CommandArgs header; a command's own fields follow in
// a struct that extends it, so an executor static_casts the CommandArgs* it is given
// to the record of its row. Records are plain, trivially copyable data: the player
// allocates them zeroed, copies them byte for byte and frees them itself. Arrays
// attached by a reader are owned by the record and freed by its row's destroy
// function.

#include <cstdint>
#include <type_traits>

#include "image/color.h"
#include "image/rect.h"

namespace image {

struct Document;
struct ImageObject;

// Bits of CommandArgs::updateFlags and CommandContext::flags, set by executors.
constexpr int kUpdateRectFlag = 1 << 0;     // updateRect holds the changed rectangle
constexpr int kUpdateGeometryFlag = 1 << 1; // the picture's geometry changed; no rectangle is given
constexpr int kUpdateObjectsFlag = 1 << 2;  // the object list holds objects handed back
constexpr int kUpdatePaletteFlag = 1 << 3;  // the palette changed; no rectangle is given
constexpr int kUpdateMaskRectFlag = 1 << 4; // updateRect holds a changed mask rectangle
constexpr int kUpdateCloseFlag = 1 << 5;    // CloseImage: closing the document is left to the host

// True when the flags say that updateRect is to be repainted.
constexpr bool reportsRect(int updateFlags) { return (updateFlags & (kUpdateRectFlag | kUpdateMaskRectFlag)) != 0; }

// Objects handed back by an executor, linked through the objects' own next/previous.
struct ObjectListHead {
    ImageObject* first = nullptr;
    ImageObject* last = nullptr;
};

// Every string field of a record holds at most 31 characters and a terminating NUL.
constexpr int kArgStringSize = 32;

// The header common to all argument records.
struct CommandArgs {
    int id = 0;                 // the row's id number, set by the dispatcher
    int updateFlags = 0;        // kUpdate... bits, set by the executor
    Rect updateRect = kEmptyRect; // changed rectangle, document pixels, inclusive
    ObjectListHead objects;     // objects handed back (updateFlags & kUpdateObjectsFlag)
    int referenceCount = 0;     // nodes sharing the record (0 until one takes it); changed atomically
    int work1 = 0;              // executor's own; zeroed when the record is created
    int work2 = 0;              // executor's own (often its painting status); zeroed before each run
};

using CommandExecutor = int (*)(Document* document, CommandArgs* args);

// A transparency percentage t (0 opaque, 100 invisible) as an opacity:
// 255 + (-255 t - 50) / 100, truncating toward zero, held to 0..255 so that a
// percentage above 100 is invisible rather than wrapping to a nearly opaque byte.
constexpr int opacityFromTransparency(int percent)
{
    int opacity = 255 + (-255 * percent - 50) / 100;
    return opacity < 0 ? 0 : (opacity > 255 ? 255 : opacity);
}

// A percentage 0..100 as a byte 0..255: (p 255 + 50) / 100.
constexpr int percentToByte(int percent) { return (percent * 255 + 50) / 100; }

// Tip shape codes are stored as a byte offset from this number.
constexpr int kTipShapeBase = 11506;
// Gradient types are stored as a byte offset from this number (13001..13006).
constexpr int kGradientTypeBase = 13001;

// One point of a figure or mask outline, document pixels at the record's resolution.
struct ArgPoint {
    int x;
    int y;
};

// Gradient (byte 12).
struct GradientArgs : CommandArgs {
    int opacity = 255;      // 0..255, from the transparency percent
    int mergeMode = 0;      // 0..19 as read (not checked here)
    int resolution = 0;     // pixels per inch of the points; 0: the document's own
    int startX = 0;
    int startY = 0;
    int endX = 0;
    int endY = 0;
    ColorSpec startColor{};
    ColorSpec endColor{};
    int type = kGradientTypeBase; // 13001..13006 when valid: byte + 13001
    int repetitions = 1;    // as read; the executor counts values below 1 as 1
    int mirror = 0;         // non-zero: repetitions run back and forth
    int midpoint = 128;     // halfway colour position in 256ths of the blend
    int hslFlag = 0;        // non-zero: blend through hue, saturation and lightness
};

// TintFill (byte 13); also Clear (14) and Cut (15), whose readers fix the fields to
// opacity 255, merge mode 0 and white.
struct TintFillArgs : CommandArgs {
    int opacity = 255;  // 0..255
    int mergeMode = 0;
    ColorSpec color{};  // fill colour, all forms completed
};

// ShapeMask (byte 28).
struct ShapeMaskArgs : CommandArgs {
    int figure = 0;     // 0 rectangle, any other value ellipse
    int maskMode = 2;   // 2 adds the figure to the selection, 3 removes it
    int resolution = 0; // of the rectangle; 0: the document's own
    int x0 = 0;         // bounding rectangle, inclusive; words 0..65535 as read
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
};

// FreehandMask (byte 29).
struct FreehandMaskArgs : CommandArgs {
    int maskMode = 2;
    int option = 0;     // non-zero: anti-aliased edges
    int resolution = 0; // of the points; 0: the document's own
    int pointCount = 0;
    ArgPoint* points = nullptr; // pointCount points, signed 16-bit values as read; owned
};

// SmartMask (byte 30).
struct SmartMaskArgs : CommandArgs {
    int resolution = 0; // of the seed; 0: the document's own
    int seedX = 0;
    int seedY = 0;
    ColorSpec color{};  // reference colour
    int mode = 0;       // 3 removes, 2 adds and grows the bounds, else adds and recomputes
    int tolerance = 0;  // percent
    int softness = 0;   // percent of the tolerance band that fades out
    int colorModel = 0; // 1: hue and lightness; else channels
};

// FeatherMask (byte 46) and FeatherObject (byte 47).
struct FeatherArgs : CommandArgs {
    int kind = 0;       // 0 blurs the whole mask; else feathers the edge inward
    int resolution = 0; // of the width; 0: the document's own
    int width = 0;      // pixels at that resolution
    int level = 0;      // mask value at which the blur's reach ends (clamped by the executor)
};

// Brush kinds, set by the reader from the row (not stored in the file).
constexpr int kBrushKindPaint = 0;
constexpr int kBrushKindAir = 1;
constexpr int kBrushKindSmear = 4;
constexpr int kBrushKindEraser = 5;
constexpr int kBrushKindSharpen = 6;
constexpr int kBrushKindSmooth = 7;

// Which of the optional brush fields a command carries (BrushArgs::carried); the
// executor skips the style setters of the others.
constexpr int kCarriesOpacity = 1 << 0;
constexpr int kCarriesMergeMode = 1 << 1;
constexpr int kCarriesColor = 1 << 2;
constexpr int kCarriesPressure = 1 << 3;

// PaintBrush (59), AirBrush (60), SmearBrush (63), EraserBrush (64), SharpenBrush (65)
// and SmoothBrush (66).
struct BrushArgs : CommandArgs {
    int kind = 0;                           // kBrushKind...
    int carried = 0;                        // kCarries... bits
    char styleName[kArgStringSize] = {};    // display name, resolved from the file's index
    int shape = kTipShapeBase;              // TipShape code: byte + 11506
    char customShapeName[kArgStringSize] = {};
    int pointCount = 0;
    int hasPressure = 0;                    // 1 when every point carries a pressure value
    int size = 0;                           // tip size at the record's resolution
    int feather = 0;                        // percent
    int resolution = 0;                     // of the points and the size; 0: the document's own
    int opacity = 255;                      // 0..255, from the transparency percent
    int mergeMode = 0;
    ColorSpec color{};                      // paint colour
    int pressure = 0;                       // SharpenBrush and SmoothBrush
    // pointCount records of x, y (and the pressure when hasPressure), signed 16-bit
    // values exactly as stored in the file; owned.
    std::int16_t* points = nullptr;
};

// Values per point record of a brush's point array.
constexpr int brushPointStride(const BrushArgs& args) { return args.hasPressure ? 3 : 2; }

// DrawFreehand (72) and DrawPencil (73).
struct DrawArgs : CommandArgs {
    int fillMode = 0;                       // 0 outline, 1 fill, 2 fill and outline
    char styleName[kArgStringSize] = {};    // "Solid", "Scatter" or "Dotted"
    int shape = kTipShapeBase;              // TipShape code: byte + 11506
    char customShapeName[kArgStringSize] = {};
    int size = 0;
    int feather = 0;                        // percent
    int opacity = 255;                      // 0..255
    int mergeMode = 0;
    ColorSpec fillColor{};                  // also the line colour of DrawPencil
    ColorSpec outlineColor{};
    int resolution = 0;                     // of the points and the size
    int pointCount = 0;
    ArgPoint* points = nullptr;             // pointCount points, signed 16-bit values; owned
    int closed = 0;                         // 1 DrawFreehand, 0 DrawPencil (set by the reader)
};

// Rotate90 (0), Rotate180 (1), Rotate270 (2); fixed by the reader.
constexpr double kAngleUnitsPerDegree = 65536.0;
struct RotateArgs : CommandArgs {
    double angle = 0.0; // 1/65536 degree: 5898240.0 is 90 degrees
    int option = 0;
};

// MirrorHorizontally (8), MirrorVertically (9), MirrorDiagonally (10); fixed by the reader.
struct MirrorArgs : CommandArgs {
    int horizontal = 0;
    int vertical = 0;
};

// OrderObjectsUp (36), OrderObjectsDown (77), OrderObjectsToTop (78),
// OrderObjectsToBottom (79); fixed by the reader.
struct OrderObjectsArgs : CommandArgs {
    int towardTop = 0; // 1: toward the last (topmost) object
    int oneStep = 0;   // 1: one place; 0: all the way
};

static_assert(std::is_trivially_copyable_v<BrushArgs> && std::is_trivially_copyable_v<DrawArgs> &&
              std::is_trivially_copyable_v<GradientArgs> && std::is_trivially_copyable_v<RotateArgs>);

// What the dispatcher keeps for one document: the effect of the command executed last.
struct CommandContext {
    Document* document = nullptr;
    int flags = 0;                // or of the update flags the last command reported
    Rect updateRect = kEmptyRect; // to repaint for the last command
    ObjectListHead objects;       // objects handed back by the last command
};

// A new context that points at `document` (which may be set later), or nullptr when
// memory runs out.
[[nodiscard]] CommandContext* createCommandContext(Document* document);
// Frees the context; the objects on its list belong to the document and are left alone.
void releaseCommandContext(CommandContext* context);

} // namespace image
