// The rotate executor: every object turns with its own mask by a right angle, the
// floating objects move about the picture's centre, and a quarter turn swaps the
// document's width and height.

#include <cmath>
#include <vector>

#include "image/command_args.h"
#include "image/document.h"
#include "image/mask.h"
#include "image/pixel_buffer.h"
#include "image/undo.h"
#include "transform/commands.h"
#include "transform/planes.h"

namespace transform {

namespace {

using image::ImageObject;
using image::PixelBuffer;
using image::Rect;

// One object with the rotated copies that will replace its pixels and mask.
struct RotatedObject {
    ImageObject* object;
    PixelBuffer* pixels;
    PixelBuffer* mask;
};

void releaseCopies(std::vector<RotatedObject>& copies)
{
    for (RotatedObject& c : copies) {
        image::releasePixelBuffer(c.pixels);
        image::releasePixelBuffer(c.mask);
    }
    copies.clear();
}

// The offset (dx, dy) from the centre turned as the pixels turn, clockwise on the
// screen for a quarter turn (y grows downward).
struct Offset {
    double dx;
    double dy;
};

Offset turnOffset(Offset o, Turn turn)
{
    switch (turn) {
    case Turn::Quarter:
        return {-o.dy, o.dx};
    case Turn::Half:
        return {-o.dx, -o.dy};
    case Turn::ThreeQuarters:
        return {o.dy, -o.dx};
    }
    return o;
}

// The new top-left corner of a floating object: its corners turned about the old
// centre, placed about the new one, the smallest x and y rounded half away from zero.
void turnedOrigin(const Rect& r, double oldCx, double oldCy, double newCx, double newCy, Turn turn, int* left,
                  int* top)
{
    const Offset corners[] = {{r.left - oldCx, r.top - oldCy},
                              {r.right - oldCx, r.top - oldCy},
                              {r.left - oldCx, r.bottom - oldCy},
                              {r.right - oldCx, r.bottom - oldCy}};
    double minX = 0;
    double minY = 0;
    bool first = true;
    for (const Offset& c : corners) {
        const Offset t = turnOffset(c, turn);
        minX = first ? t.dx : std::min(minX, t.dx);
        minY = first ? t.dy : std::min(minY, t.dy);
        first = false;
    }
    *left = static_cast<int>(std::round(newCx + minX));
    *top = static_cast<int>(std::round(newCy + minY));
}

// Mask bounds of a w x h area after the turn; an empty rectangle stays empty.
Rect turnedBounds(const Rect& b, int w, int h, Turn turn)
{
    if (image::isEmpty(b))
        return b;
    switch (turn) {
    case Turn::Quarter:
        return {h - 1 - b.bottom, b.left, h - 1 - b.top, b.right};
    case Turn::Half:
        return {w - 1 - b.right, h - 1 - b.bottom, w - 1 - b.left, h - 1 - b.top};
    case Turn::ThreeQuarters:
        return {b.top, w - 1 - b.right, b.bottom, w - 1 - b.left};
    }
    return b;
}

int rotateDocument(image::Document* document, image::CommandArgs* args, double angle)
{
    if (document == nullptr || args == nullptr)
        return 0;
    const int degrees = turnOfAngle(angle);
    if (degrees == 0)
        return 1;
    // Only right angles can come from a macro; other angles are not supported.
    if (degrees < 0)
        return 0;
    const Turn turn = static_cast<Turn>(degrees);
    ImageObject* base = image::baseObject(document);
    if (base == nullptr || base->pixels.current == nullptr)
        return 0;
    // In mask-channel mode the list holds only the mask's stand-in, which shares the
    // selection mask's buffers while the real base object is kept aside: a turn that
    // changes the size would leave the mask unlike the picture it belongs to.
    if (document->savedObjects.first != nullptr && turn != Turn::Half)
        return 0;

    std::vector<RotatedObject> copies;
    for (ImageObject* o = image::nextObject(document, nullptr, true, false, false); o != nullptr;
         o = image::nextObject(document, o, true, false, false)) {
        if (o->pixels.current == nullptr)
            continue;
        RotatedObject c{o, rotatePlane(o->pixels.current, turn), nullptr};
        bool ok = c.pixels != nullptr;
        if (ok && o->mask != nullptr && o->mask->pixels.current != nullptr) {
            c.mask = rotatePlane(o->mask->pixels.current, turn);
            ok = c.mask != nullptr;
        }
        copies.push_back(c);
        if (!ok) {
            releaseCopies(copies);
            return 0;
        }
    }

    const int w = base->pixels.current->width;
    const int h = base->pixels.current->height;
    const bool swaps = turn != Turn::Half;
    const int newW = swaps ? h : w;
    const int newH = swaps ? w : h;
    const double oldCx = (w - 1) / 2.0;
    const double oldCy = (h - 1) / 2.0;
    const double newCx = (newW - 1) / 2.0;
    const double newCy = (newH - 1) / 2.0;

    for (std::size_t i = 0; i < copies.size(); ++i) {
        RotatedObject& c = copies[i];
        ImageObject* o = c.object;
        int left = o->rect.left;
        int top = o->rect.top;
        if (o != base)
            turnedOrigin(o->rect, oldCx, oldCy, newCx, newCy, turn, &left, &top);
        const Rect rect = image::rectOfSize(left, top, c.pixels->width, c.pixels->height);
        const int maskW = c.mask != nullptr ? o->mask->pixels.current->width : 0;
        const int maskH = c.mask != nullptr ? o->mask->pixels.current->height : 0;
        if (!image::recordReplacement(document, o, args->id, &rect, c.pixels, c.mask)) {
            // Objects turned so far stay turned; the rest keep their old pixels.
            std::vector<RotatedObject> rest(copies.begin() + static_cast<std::ptrdiff_t>(i), copies.end());
            releaseCopies(rest);
            return 0;
        }
        o->rect = rect;
        // The selection mask's bounds are recomputed below; a floating object's
        // mask bounds turn with its values.
        if (c.mask != nullptr && o != base)
            o->mask->bounds = turnedBounds(o->mask->bounds, maskW, maskH, turn);
    }

    if (image::Mask* selection = image::documentMask(document)) {
        Rect bounds{};
        image::recomputeMaskBounds(selection, &bounds);
    }
    args->updateFlags = image::kUpdateGeometryFlag;
    return 1;
}

} // namespace

int executeRotate(image::Document* document, image::CommandArgs* args)
{
    if (args == nullptr)
        return 0;
    return rotateDocument(document, args, static_cast<image::RotateArgs*>(args)->angle);
}

// The readers fix the angle; the rows' executors are the one rotation.
int executeRotate90(image::Document* document, image::CommandArgs* args) { return executeRotate(document, args); }
int executeRotate180(image::Document* document, image::CommandArgs* args) { return executeRotate(document, args); }
int executeRotate270(image::Document* document, image::CommandArgs* args) { return executeRotate(document, args); }

} // namespace transform
