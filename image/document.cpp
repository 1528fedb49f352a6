/*
 * Builds a document around its base object, answers questions about its size, format and mask, and
 * tears it down again. createDocument joins objects, command context, path and size;
 * releaseDocument takes them apart in an order that frees shared pixel buffers once. The queries
 * go through baseObject, which yields null for a missing document or an empty list, and so fall
 * back to defaults instead of failing. The current document is a plain pointer kept per thread,
 * and releasing that document clears it for the releasing thread.
 */
#include "image/document.h"

#include <cstring>
#include <new>

#include "image/command_args.h"
#include "image/mask.h"
#include "image/memory.h"

namespace image {
namespace {

struct DocumentKind {
    PixelType type;
    int kindNumber;
};

// Rows must stand in the order of the PixelType indexes, because documentKindNumber indexes the
// table without searching. Gray and Palette share 5020, so a kind number alone does not tell the
// pixel type.
constexpr std::array<DocumentKind, kPixelTypeCount> kDocumentKinds{{
    {PixelType::Bilevel, 5021},
    {PixelType::Gray, 5020},
    {PixelType::Palette, 5020},
    {PixelType::Rgb, 5025},
    {PixelType::Cmyk, 5026},
}};
static_assert(keyedInOrder(kDocumentKinds, [](const DocumentKind& k) { return index(k.type); }));

// Copies text into a fixed field, cut short rather than overrun.
void copyText(std::array<char, kDocumentPathSize>& field, const char* text)
{
    // At most 259 characters are copied and a shorter text is padded with zeros. A text of 259 or
    // more gets no terminator from strncpy, hence the explicit one below.
    std::strncpy(field.data(), text, field.size() - 1);
    field.back() = '\0';
}

void freeDocumentBlock(Document* document)
{
    // The document was built by placement new in a block from allocateBlock, so it is destroyed by
    // hand and the block goes back through freeBlock; delete would not match.
    document->~Document();
    freeBlock(document);
}

// In mask-channel mode the temporary first object shares the selection mask's
// buffers: hand them back to the mask so that they are released once.
void leaveMaskChannelForRelease(Document* document)
{
    // A filled savedObjects list is what marks mask-channel mode; otherwise there is nothing to
    // hand back.
    if (!document->savedObjects.first)
        return;
    ImageObject* temporary = document->objects.first;
    Mask* selection = document->savedObjects.first->mask;
    if (temporary) {
        if (selection)
            selection->pixels = temporary->pixels;
        // Emptying the store keeps destroyObjectList below from freeing the buffers that the
        // selection mask has just taken back.
        temporary->pixels = PixelStore{};
    }
    destroyObjectList(&document->objects);
    // The normal list returns to its place so that releaseDocument's own destroyObjectList call
    // frees it.
    document->objects = document->savedObjects;
    document->savedObjects = ObjectList{};
}

} // namespace

int documentKindNumber(PixelType type)
{
    return kDocumentKinds[index(type)].kindNumber;
}

Document* createDocument(const char* path, PixelBuffer* buffer, ImageObject* chain, CommandContext* context,
                         int kindNumber, const char* title)
{
    void* block = allocateBlock(sizeof(Document));
    if (!block)
        return nullptr;
    Document* document = new (block) Document{};

    // The context is made before any object is linked, so when this fails the caller's chain still
    // has its links intact.
    CommandContext* ownContext = nullptr;
    if (!context) {
        ownContext = createCommandContext(document);
        if (!ownContext) {
            freeDocumentBlock(document);
            return nullptr;
        }
    }

    if (chain) {
        for (ImageObject* o = chain; o;) {
            // The successor is read first, because the links are cleared before the object joins
            // the document's list.
            ImageObject* next = o->next;
            o->next = nullptr;
            o->previous = nullptr;
            appendToList(&document->objects, o);
            o = next;
        }
    } else if (!appendObject(document, buffer, nullptr, nullptr)) {
        if (ownContext)
            releaseCommandContext(ownContext);
        freeDocumentBlock(document);
        return nullptr;
    }

    document->context = context ? context : ownContext;
    document->ownsContext = ownContext != nullptr;
    // A context passed in is redirected to the new document, whichever document it pointed to
    // before.
    document->context->document = document;
    if (path) {
        copyText(document->path, path);
    } else {
        document->untitled = 1;
        document->modified = 1;
    }
    if (title)
        copyText(document->title, title);
    document->kindNumber = kindNumber;
    // With a chain, the base buffer is that of the chain's first object, so the size is read only
    // after the objects are in place.
    const PixelBuffer* base = baseBuffer(document);
    document->width = bufferWidth(base);
    document->height = bufferHeight(base);
    return document;
}

// Accepts null. The display data and the style cache go first, through their own release
// functions, then the objects, then the context, and last the block that holds all these pointers.
void releaseDocument(Document* document)
{
    if (!document)
        return;
    if (documentState().current == document)
        documentState().current = nullptr;
    if (document->display.release)
        document->display.release(&document->display);
    if (document->releaseStyleCache && document->styleCache)
        document->releaseStyleCache(document->styleCache);
    // Must come before the objects are destroyed: it puts the normal list back and ends the
    // sharing of buffers between the temporary object and the mask.
    leaveMaskChannelForRelease(document);
    destroyObjectList(&document->objects);
    // A borrowed context is left alive and loses its back pointer only if that still names this
    // document; it may have been given to a newer one.
    if (document->ownsContext)
        releaseCommandContext(document->context);
    else if (document->context && document->context->document == document)
        document->context->document = nullptr;
    freeDocumentBlock(document);
}

ImageObject* baseObject(const Document* document)
{
    return document ? document->objects.first : nullptr;
}

PixelBuffer* baseBuffer(const Document* document)
{
    const ImageObject* base = baseObject(document);
    return base ? base->pixels.current : nullptr;
}

Mask* documentMask(const Document* document)
{
    const ImageObject* base = baseObject(document);
    return base ? base->mask : nullptr;
}

void setDocumentMask(Document* document, Mask* mask)
{
    if (ImageObject* base = baseObject(document))
        base->mask = mask;
}

Rect documentRect(const Document* document)
{
    if (!document)
        return kEmptyRect;
    // Uses the size stored in the document, not the buffer's, so the two must be kept equal when
    // the base buffer changes size.
    return rectOfSize(0, 0, document->width, document->height);
}

PixelFormat documentFormat(const Document* document)
{
    const PixelBuffer* base = baseBuffer(document);
    if (!base)
        return PixelFormat{PixelType::Rgb, nullptr};
    return bufferFormat(base);
}

int documentResolution(const Document* document)
{
    return bufferResolution(baseBuffer(document));
}

bool documentInfo(const Document* document, int* width, int* height, int* bytesPerPixel, int* pixelType,
                  int* resolution)
{
    const PixelBuffer* base = baseBuffer(document);
    if (!base)
        return false;
    if (width)
        *width = base->width;
    if (height)
        *height = base->height;
    if (bytesPerPixel)
        *bytesPerPixel = base->type == PixelType::Bilevel ? 1 : base->bytesPerPixel;
    if (pixelType)
        *pixelType = index(base->type);
    if (resolution)
        *resolution = base->resolution;
    return true;
}

DocumentState& documentState()
{
    // One per thread: each monitor's saver cycle plays on a thread of its own.
    static thread_local DocumentState state;
    return state;
}

void resetDocumentState()
{
    // Only forgets the calling thread's current document; the document itself is not released.
    documentState() = DocumentState{};
}

Document* currentDocument()
{
    return documentState().current;
}

void setCurrentDocument(Document* document)
{
    documentState().current = document;
}

} // namespace image
