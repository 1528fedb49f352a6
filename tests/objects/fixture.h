#pragma once
// Small documents with floating objects for the object command tests.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "image/command_args.h"
#include "image/document.h"
#include "image/host_hooks.h"
#include "image/mask.h"
#include "image/pixel_buffer.h"

namespace objects::testing {

struct DocumentDeleter {
    void operator()(image::Document* d) const { image::releaseDocument(d); }
};
using DocumentPtr = std::unique_ptr<image::Document, DocumentDeleter>;

inline image::PixelBuffer* filledBuffer(image::PixelType type, int w, int h, std::uint32_t packed)
{
    image::PixelBuffer* b = image::createPixelBuffer(type, nullptr, w, h, 75);
    for (int y = 0; y < h; ++y)
        image::fillPixels(b, packed, image::pixelPointer(b, 0, y), w);
    return b;
}

inline DocumentPtr makeDocument(image::PixelType type, int w, int h, std::uint32_t packed)
{
    return DocumentPtr(image::createDocument(nullptr, filledBuffer(type, w, h, packed), nullptr, nullptr,
                                             image::documentKindNumber(type), nullptr));
}

// A w x h mask of one value (written, not a fill byte, so every value works).
inline image::Mask* uniformMask(int w, int h, int value)
{
    image::Mask* mask = image::createMask(nullptr, w, h, false, true);
    for (int y = 0; y < h; ++y)
        std::memset(image::pixelPointer(mask->pixels.current, 0, y), value, static_cast<std::size_t>(w));
    mask->bounds = value != 0 ? image::rectOfSize(0, 0, w, h) : image::kEmptyRect;
    return mask;
}

// A floating object of one colour at rect, with a full mask unless told otherwise;
// `tag` goes into its id so that list orders read as text.
inline image::ImageObject* addObject(image::Document* d, char tag, const image::Rect& rect, std::uint32_t packed,
                                     bool selected = false, int maskValue = 255)
{
    const int w = static_cast<int>(image::rectWidth(rect));
    const int h = static_cast<int>(image::rectHeight(rect));
    image::ImageObject* o = image::appendObject(d, filledBuffer(image::documentFormat(d).type, w, h, packed),
                                                maskValue >= 0 ? uniformMask(w, h, maskValue) : nullptr, &rect);
    o->id = static_cast<unsigned char>(tag);
    o->selected = selected ? 1 : 0;
    return o;
}

// The list from the base object up, one character per object ('B' for the base).
inline std::string order(const image::Document* d)
{
    std::string s;
    for (const image::ImageObject* o = d->objects.first; o != nullptr; o = o->next)
        s += o == d->objects.first ? 'B' : static_cast<char>(o->id);
    return s;
}

// The packed value of pixel (x, y) of a buffer (not BILEVEL).
inline std::uint32_t pixelAt(image::PixelBuffer* b, int x, int y)
{
    const std::uint8_t* p = image::pixelPointer(b, x, y);
    std::uint32_t v = 0;
    for (int i = 0; i < b->bytesPerPixel; ++i)
        v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return v;
}

// Installs a host that records every rectangle the engine asks it to repaint later
// (a null rectangle, the whole document, is kept as the empty one); removed with it.
struct InvalidationRecorder {
    InvalidationRecorder()
    {
        rects().clear();
        image::hostHooks().invalidateDocumentRect = [](image::Document*, const image::Rect* r) {
            rects().push_back(r != nullptr ? *r : image::kEmptyRect);
        };
    }
    ~InvalidationRecorder() { image::hostHooks() = image::HostHooks{}; }
    InvalidationRecorder(const InvalidationRecorder&) = delete;
    InvalidationRecorder& operator=(const InvalidationRecorder&) = delete;
    static std::vector<image::Rect>& rects()
    {
        static std::vector<image::Rect> recorded;
        return recorded;
    }
};

inline image::CommandArgs argsWithId(int id)
{
    image::CommandArgs args;
    args.id = id;
    return args;
}

} // namespace objects::testing
