#pragma once
// Documents and their object stacks. A document is a stack of objects whose first
// member, the base object, holds the picture; the floating objects above it are laid
// over it when the picture is composed. The base object's mask is the document's
// selection mask. Painting commands work on the painting enumeration: the selected
// objects, or the base object alone when nothing is selected.

#include <array>
#include <cstdint>

#include "image/object_list.h"
#include "image/pixel_buffer.h"
#include "image/pixel_store.h"
#include "image/rect.h"

namespace image {

struct CommandContext;
struct Mask;

// What the command-level undo would swap back. Recording is off for the whole run,
// so in this program it stays clear; the release functions still honour it.
struct ObjectUndoRecord {
    int pixelKinds = 0;        // kinds of pixel change since the undo point
    int maskKinds = 0;         // kinds of mask change since the undo point
    int pixelCommandId = 0;
    int maskCommandId = 0;
    Rect savedRect = kEmptyRect;
    int savedResolution = 0;
    Palette* savedPalette = nullptr; // owned
    int savedSelected = 0;
    int savedDeleted = 0;
    std::uint16_t savedGroup = 0;
    int savedLocked = 0;
    Mask* savedMask = nullptr;       // owned
    char* savedText = nullptr;       // owned, freed with freeBlock
    int pixelsAndMaskTogether = 0;   // pixels and mask changed under one command
};

struct ImageObject {
    ImageObject* next = nullptr;
    ImageObject* previous = nullptr;
    int hidden = 0;          // neither composed nor shown when not 0
    Rect rect{};             // where it lies in the document; the size of pixels.current
    std::uint8_t opacity = 255;
    int mergeMode = 0;       // used to compose the object; 0 is NORMAL
    int selected = 0;
    int deleted = 0;         // deleted, not yet freed: every enumeration skips it
    std::uint16_t group = 0; // 0: in no group
    Mask* mask = nullptr;    // owned; the selection mask on the base object, else the object's shape
    PixelStore pixels;       // owned
    ObjectUndoRecord undo;
    int undoOff = 0;         // nothing is recorded for the object
    int locked = 0;
    int id = 0;              // the document's object counter plus 1 at insertion
};

// How the document is shown; filled once by the display layer, which installs
// `release` to free whatever of it the display made for this document alone.
struct DocumentDisplay {
    bool set = false;
    const void* palette = nullptr;   // the display layer's palette
    int entryCount = 0;
    std::array<PaletteEntry, 256> entries{};
    int paletteMode = 0;             // 0, 1 or 2
    std::uint8_t* inverseTable = nullptr; // 32 KB, or none
    void (*release)(DocumentDisplay* display) = nullptr;
};

constexpr int kDocumentPathSize = 260;

struct Document {
    std::array<char, kDocumentPathSize> path{};  // empty for a document made without a path
    std::array<char, kDocumentPathSize> title{};
    int width = 0;          // of the base object's current buffer
    int height = 0;
    int kindNumber = 0;     // documentKindNumber of the base pixel type
    int untitled = 0;
    int modified = 0;
    ObjectList objects;     // first: the base object; last: the topmost object
    ObjectList savedObjects;  // the normal list while in mask-channel mode, else empty
    int maskViewMode = 0;     // always 0 in this program: the first object is shown
    DocumentDisplay display;
    CommandContext* context = nullptr;  // points back to the document
    bool ownsContext = false;           // made by createDocument, released with the document
    int objectCounter = 0;              // insertions so far; gives object ids
    // The brush folder's cache of the last parsed style; the document calls the
    // release function when it is destroyed.
    void* styleCache = nullptr;
    void (*releaseStyleCache)(void* cache) = nullptr;
};

// 5021 BILEVEL, 5020 GRAY and PALETTE, 5025 RGB, 5026 CMYK.
int documentKindNumber(PixelType type);

// A document over `buffer` (its base object covers the whole buffer), or over the
// already built `chain` of objects linked by next; the document owns them on
// success. A null context makes a new one. Path and title may be null; a document
// without a path is untitled and modified. Null on failure, the buffer or chain
// then still belongs to the caller.
Document* createDocument(const char* path, PixelBuffer* buffer, ImageObject* chain, CommandContext* context,
                         int kindNumber, const char* title);
// Frees the objects, their pixels and masks, the display data, the style cache and
// a context made by createDocument; clears the current document when it is this one.
void releaseDocument(Document* document);

ImageObject* baseObject(const Document* document);
PixelBuffer* baseBuffer(const Document* document);
// The selection mask (the base object's mask), or null.
Mask* documentMask(const Document* document);
// Replaces the pointer only; the caller releases the old mask.
void setDocumentMask(Document* document, Mask* mask);
// (0, 0, width - 1, height - 1).
Rect documentRect(const Document* document);
// The base buffer's format; RGB without palette when there is none.
PixelFormat documentFormat(const Document* document);
// The base buffer's pixels per inch; -1 without one.
int documentResolution(const Document* document);
// The base buffer's figures; any out may be null. BILEVEL reports 1 byte per pixel.
// False (outs untouched) without a base buffer.
bool documentInfo(const Document* document, int* width, int* height, int* bytesPerPixel, int* pixelType,
                  int* resolution);

// Enumerations; deleted objects are skipped unless asked for.
// The object after `from` toward the top (upward) or the bottom; from null the first
// (upward) or the last. With wrap, running off one end continues once from the other.
ImageObject* nextObject(const Document* document, const ImageObject* from, bool upward, bool wrap,
                        bool includeDeleted);
// The painting enumeration: the next selected object after `from`; when nothing
// after it is selected and `from` is null, the base object.
ImageObject* nextSelected(const Document* document, const ImageObject* from, bool upward);
// Objects not deleted.
int countObjects(const Document* document);

// Floating objects are bounded by what they hold, not by their number: together they
// may cost at most kObjectBudgetFactor times the document's own pixels, and no more
// than the machine has free. An object costs its pixels plus a kObjectShareDivisor-th
// of the document's, which stands for its records and for the work every repaint
// spends on it, so a document holds at most 16 x 256 = 4096 objects however small.
// Commands that would go beyond fail as when memory runs out.
constexpr std::uint64_t kObjectBudgetFactor = 16;
constexpr std::uint64_t kObjectShareDivisor = 256;
// What a floating object of width x height, or over `rect`, costs in `document`.
std::uint64_t objectCost(const Document* document, std::uint64_t width, std::uint64_t height);
std::uint64_t objectCost(const Document* document, const Rect& rect);
// What the floating objects of `document` cost together, those of the normal list
// kept aside in mask-channel mode included; deleted objects are not counted.
std::uint64_t floatingObjectsCost(const Document* document);
// The most the floating objects of `document` may cost together.
std::uint64_t objectBudget(const Document* document);
// Whether floating objects of `moreCost` more would stay within the budget and within
// the memory the machine can still give for their pixels and masks.
bool objectsFit(const Document* document, std::uint64_t moreCost);
// How many objects the painting enumeration yields after `from` (from null: at least 1).
int countSelected(const Document* document, const ImageObject* from);
// Whether the painting enumeration yields `object`.
bool isInSelection(const Document* document, const ImageObject* object);
// The union of the rectangles of the painting enumeration, from after the base object
// when afterBase is set; false (and the empty rectangle) when it yields nothing.
bool selectionBounds(const Document* document, Rect* out, bool afterBase);
// The union of the rectangles of the floating objects; false when there are none.
bool allObjectsBounds(const Document* document, Rect* out);
// The first object in the given order whose rectangle holds (x, y) and whose mask,
// if any, is not 0 there; the base object matches by its rectangle alone.
ImageObject* objectAt(const Document* document, int x, int y, bool upward, bool skipBase);
// The same over the painting enumeration.
ImageObject* selectedObjectAt(const Document* document, int x, int y, bool upward);

// A new unlinked object over `buffer` with `mask` (both owned by it from now on), at
// `rect` or at (0, 0, width - 1, height - 1); opacity 255, NORMAL, unselected. Null
// on failure, and the buffer and mask then still belong to the caller.
ImageObject* createObject(PixelBuffer* buffer, Mask* mask, const Rect* rect, bool undoOff);
// createObject with the process-wide undo-off switch, appended at the top; the
// buffer and mask take the base buffer's resolution.
ImageObject* appendObject(Document* document, PixelBuffer* buffer, Mask* mask, const Rect* rect);
// Gives `object` the next id, appends it at the top and makes it the only selected
// object; its buffer and mask take the base buffer's resolution.
void insertNewObject(Document* document, ImageObject* object);
// A new unlinked, unselected copy: pixels in the same format, a copy of the mask (a
// full mask of 255 when the object has none), same rectangle, opacity, merge mode,
// group and lock. Null when memory runs out.
ImageObject* duplicateObject(const ImageObject* object);
// Frees the object with its pixels, mask and saved undo values; it must be unlinked.
void destroyObject(ImageObject* object);
// Unlinks and destroys `object`; nothing happens when it is not in the list.
void removeObject(Document* document, ImageObject* object);
// Removes every object whose deleted flag is set.
void removeDeletedObjects(Document* document);
// The largest group number among the objects not deleted, plus 1.
int nextGroupNumber(const Document* document);

// The process keeps one current document: the last one made by NewImage. The state
// does not own it.
struct DocumentState {
    Document* current = nullptr;
};
DocumentState& documentState();
void resetDocumentState();
Document* currentDocument();
void setCurrentDocument(Document* document);

} // namespace image
