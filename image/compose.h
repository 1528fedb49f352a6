#pragma once
// Composition of a document's objects, one row at a time: the floating objects are
// laid over the start object (the base object unless told otherwise) through their
// masks, opacities and merge modes. The picture is never stored flattened; the
// screen, the export and the object commands all compose through here.

#include <cstdint>

#include "image/rect.h"

namespace image {

struct ColorSpec;
struct Document;
struct ImageObject;
struct Mask;
struct PixelBuffer;
struct PixelFormat;

// Called for the start object and for every later object of the painting
// enumeration before it is merged; may change the pixels it is given (n pixels of
// the format at document position (x, y)). It must not compose.
using ComposeHook = void (*)(int x, int y, int n, const PixelFormat& format, std::uint8_t* scratch,
                             std::uint8_t* pixels, std::uint8_t* alpha, Mask* selectionMask);

// Composes document row y, columns x .. x + n - 1, into out in the start object's
// layout (BILEVEL as one byte per pixel). A null start means the base object; a null
// document means the objects are followed by their list links alone. With
// selectedOnly, objects above the start that are not selected are left out.
[[nodiscard]] int composeRow(Document* document, ImageObject* start, int x, int y, int n, std::uint8_t* out,
                             ComposeHook hook, bool selectedOnly);

// The variant that renders regions: lays the row on a background colour where the
// run leaves the start object (or always in selectionMode), and in selectionMode
// composes only the painting enumeration, every object in NORMAL mode.
[[nodiscard]] int composeRowOver(Document* document, ImageObject* start, int x, int y, int n,
                                 std::uint8_t* out, bool selectionMode, bool opaqueStart,
                                 const ColorSpec* background);

// A new buffer holding the composed region (the selection mask's bounds when region
// is null) on white, in the start object's format and resolution; null on failure.
// The caller releases it.
PixelBuffer* renderRegion(Document* document, ImageObject* start, const Rect* region);

// Frees the shared work rows; the next composition grows them again.
void releaseComposeRows();

} // namespace image
