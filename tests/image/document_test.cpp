/*
 * Checks documents, which are doubly linked stacks of image objects with a base at the bottom, and
 * the new-image command that builds a one-object document. Most cases append floating objects to a
 * 100 x 80 gray document, set flags such as selected, deleted or group directly on them, and
 * compare what the walking, counting, bounds and hit-testing functions return. Document, undo and
 * memory settings are process-wide, so the fixtures reset them around each case and release the
 * document before its state is reset. The command cases fill a record, run executeNewImage and
 * fetch the result through currentDocument().
 */
#include "image/document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "image/command_args.h"
#include "image/mask.h"
#include "image/memory.h"
#include "image/new_image.h"
#include "image/undo.h"
#include "tests/support/live_heap.h"

namespace image {
namespace {

// The caller hands the buffer on to createDocument, createObject or appendObject and never frees
// it here. Bytes read back through pixelPointer show the given value, as the 200 in the duplicate
// case does.
PixelBuffer* grayBuffer(int width, int height, std::uint8_t value, int resolution = 75)
{
    PixelBuffer* buffer = createPixelBuffer(PixelType::Gray, nullptr, width, height, resolution);
    setFillByte(buffer, value);
    return buffer;
}

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The resets come before anything is created because a case may leave settings behind. For
        // example, one case calls setUndoOff(true), and TearDown does not reset the undo state.
        resetDocumentState();
        resetUndoState();
        resetMemoryState();
        // The base has resolution 150 while grayBuffer defaults to 75, so a floating object that
        // ends up at 150 must have taken it from the base.
        document = createDocument(nullptr, grayBuffer(100, 80, 0, 150), nullptr, nullptr, 5020, nullptr);
        ASSERT_NE(document, nullptr);
    }
    void TearDown() override
    {
        // Objects linked into the document go with it, so cases destroy by hand only the objects
        // that stayed outside its list.
        releaseDocument(document);
        resetDocumentState();
        resetMemoryState();
    }

    // A floating object of w x h at (x, y), appended at the top.
    ImageObject* addFloating(int x, int y, int w, int h, Mask* mask = nullptr)
    {
        // Rectangles hold inclusive corners: position (50, 40) with size 20 x 10 becomes {50, 40,
        // 69, 49}.
        const Rect rect = rectOfSize(x, y, w, h);
        return appendObject(document, grayBuffer(w, h, 200), mask, &rect);
    }

    // The objects the painting enumeration yields, in order.
    std::vector<ImageObject*> paintingEnumeration()
    {
        std::vector<ImageObject*> yielded;
        // Null starts the walk, and each result is passed back as the position to continue from.
        // With nothing selected the base comes once and the next call must return null, or this
        // loop would not end.
        for (ImageObject* o = nextSelected(document, nullptr, true); o; o = nextSelected(document, o, true))
            yielded.push_back(o);
        return yielded;
    }

    Document* document = nullptr;
};

TEST_F(DocumentTest, CreatedDocumentDescribesItsBaseBuffer)
{
    // The list holds a single object here, so first and last are the same. It stays unselected
    // even though the painting enumeration falls back to it.
    ImageObject* base = baseObject(document);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base, document->objects.last);
    EXPECT_EQ(base->rect, (Rect{0, 0, 99, 79}));
    EXPECT_EQ(base->opacity, 255);
    EXPECT_EQ(base->selected, 0);
    EXPECT_EQ(documentRect(document), (Rect{0, 0, 99, 79}));
    // A null path makes the document untitled; the bilevel case below passes a path and gets 0.
    EXPECT_EQ(document->untitled, 1);
    EXPECT_EQ(document->modified, 1);
    EXPECT_EQ(document->kindNumber, 5020);
    ASSERT_NE(document->context, nullptr);
    EXPECT_EQ(document->context->document, document);
    EXPECT_EQ(documentResolution(document), 150);
    EXPECT_EQ(documentFormat(document).type, PixelType::Gray);
    EXPECT_EQ(documentMask(document), nullptr);

    int width = 0, height = 0, bytes = 0, type = 0;
    // Outputs the caller does not want may be passed as null, as the last one is here.
    ASSERT_TRUE(documentInfo(document, &width, &height, &bytes, &type, nullptr));
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 80);
    EXPECT_EQ(bytes, 1);
    EXPECT_EQ(type, 1);
}

// Queries on a null document return neutral answers instead of failing. The format falls back to
// Rgb without a palette, and createDocument refuses when it gets neither a buffer nor an object
// chain.
TEST(Document, NoneGivesNothing)
{
    EXPECT_EQ(baseObject(nullptr), nullptr);
    EXPECT_EQ(baseBuffer(nullptr), nullptr);
    EXPECT_EQ(documentFormat(nullptr).type, PixelType::Rgb);
    EXPECT_EQ(documentFormat(nullptr).palette, nullptr);
    EXPECT_FALSE(documentInfo(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(nextSelected(nullptr, nullptr, true), nullptr);
    EXPECT_EQ(countObjects(nullptr), 0);
    EXPECT_EQ(createDocument(nullptr, nullptr, nullptr, nullptr, 5025, nullptr), nullptr);
}

TEST(Document, BilevelReportsOneBytePerPixelAndPathIsKept)
{
    PixelBuffer* buffer = createPixelBuffer(PixelType::Bilevel, nullptr, 9, 3, 75);
    Document* document = createDocument("/art/one.bcm", buffer, nullptr, nullptr, 5021, "One");
    ASSERT_NE(document, nullptr);
    int bytes = 0;
    ASSERT_TRUE(documentInfo(document, nullptr, nullptr, &bytes, nullptr, nullptr));
    // Bilevel reports the same value as gray, so the byte count alone cannot tell the two types
    // apart.
    EXPECT_EQ(bytes, 1);
    EXPECT_STREQ(document->path.data(), "/art/one.bcm");
    EXPECT_STREQ(document->title.data(), "One");
    EXPECT_EQ(document->untitled, 0);
    releaseDocument(document);
}

TEST(Document, ChainOfObjectsBecomesTheList)
{
    ImageObject* base = createObject(grayBuffer(10, 10, 0), nullptr, nullptr, false);
    ImageObject* top = createObject(grayBuffer(4, 4, 0), nullptr, nullptr, false);
    // Only the forward link is set by hand. createDocument has to walk the chain to fill in the
    // backward link and find the last object, and it takes the document size from the first one,
    // 10 x 10 rather than 4 x 4.
    base->next = top;
    CommandContext* context = createCommandContext(nullptr);
    Document* document = createDocument(nullptr, nullptr, base, context, 5020, nullptr);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->objects.first, base);
    EXPECT_EQ(document->objects.last, top);
    EXPECT_EQ(top->previous, base);
    EXPECT_EQ(document->width, 10);
    EXPECT_EQ(context->document, document);
    releaseDocument(document);
    // A context given by the caller stays the caller's.
    EXPECT_EQ(context->document, nullptr);
    releaseCommandContext(context);
}

TEST_F(DocumentTest, NothingSelectedYieldsTheBaseObjectOnce)
{
    ImageObject* floating = addFloating(5, 5, 10, 10);
    EXPECT_EQ(paintingEnumeration(), std::vector<ImageObject*>{baseObject(document)});
    // Continuing from the base ends the fallback, which keeps a caller from painting it twice.
    EXPECT_EQ(nextSelected(document, baseObject(document), true), nullptr);
    EXPECT_EQ(countSelected(document, nullptr), 1);
    EXPECT_TRUE(isInSelection(document, baseObject(document)));
    EXPECT_FALSE(isInSelection(document, floating));

    Rect bounds{};
    EXPECT_TRUE(selectionBounds(document, &bounds, false));
    EXPECT_EQ(bounds, documentRect(document));
    // With true as the last argument the base no longer stands in for a missing selection. The
    // call returns false and still overwrites the rectangle, which held the document bounds from
    // the call above.
    EXPECT_FALSE(selectionBounds(document, &bounds, true));
    EXPECT_EQ(bounds, kEmptyRect);
}

TEST_F(DocumentTest, SecondAndFourthOfFiveSelectedAreYieldedWithoutTheBase)
{
    ImageObject* a = addFloating(10, 10, 5, 5);
    ImageObject* b = addFloating(0, 0, 3, 3);
    ImageObject* c = addFloating(50, 40, 20, 10);
    addFloating(90, 70, 10, 10);
    a->selected = 1;
    c->selected = 1;

    EXPECT_EQ(paintingEnumeration(), (std::vector<ImageObject*>{a, c}));
    EXPECT_EQ(countSelected(document, nullptr), 2);
    // The second argument names an object to leave out of the count, so of a and c only c remains.
    EXPECT_EQ(countSelected(document, a), 1);
    EXPECT_FALSE(isInSelection(document, baseObject(document)));
    EXPECT_FALSE(isInSelection(document, b));
    EXPECT_TRUE(isInSelection(document, c));
    // Passing false walks from the top down, so the upper of the two selected objects comes first.
    EXPECT_EQ(nextSelected(document, nullptr, false), c);

    Rect bounds{};
    EXPECT_TRUE(selectionBounds(document, &bounds, true));
    // The union runs from the top left of a at (10, 10) to the inclusive bottom right of c, 50 +
    // 20 - 1 = 69 and 40 + 10 - 1 = 49. The unselected object at (90, 70) does not widen it.
    EXPECT_EQ(bounds, (Rect{10, 10, 69, 49}));
    EXPECT_TRUE(allObjectsBounds(document, &bounds));
    EXPECT_EQ(bounds, (Rect{0, 0, 99, 79}));
}

TEST_F(DocumentTest, ObjectWalkUpDownAndWrapping)
{
    ImageObject* base = baseObject(document);
    ImageObject* a = addFloating(0, 0, 2, 2);
    ImageObject* b = addFloating(0, 0, 2, 2);
    // The three flags are upwards, wrap around and include deleted. Starting from null gives the
    // bottom object when going up and the top one when going down.
    EXPECT_EQ(nextObject(document, nullptr, true, false, false), base);
    EXPECT_EQ(nextObject(document, nullptr, false, false, false), b);
    EXPECT_EQ(nextObject(document, a, true, false, false), b);
    EXPECT_EQ(nextObject(document, a, false, false, false), base);
    EXPECT_EQ(nextObject(document, b, true, false, false), nullptr);
    // Without wrapping, the walk ends in null at the top; with it, the same step returns to the
    // base.
    EXPECT_EQ(nextObject(document, b, true, true, false), base);
    EXPECT_EQ(nextObject(document, base, false, true, false), b);
    EXPECT_EQ(countObjects(document), 3);
}

TEST_F(DocumentTest, DeletedObjectsAreSkippedEverywhere)
{
    ImageObject* a = addFloating(10, 10, 10, 10);
    ImageObject* b = addFloating(10, 10, 10, 10);
    // The flag alone leaves b linked in the list. It is also selected and given the largest group
    // number, so each check below shows that deletion outweighs the other fields.
    b->deleted = 1;
    b->selected = 1;
    b->group = 9;
    a->group = 2;

    EXPECT_EQ(nextObject(document, a, true, false, false), nullptr);
    EXPECT_EQ(nextObject(document, a, true, false, true), b);
    // Wrapping upwards from a passes over the deleted b and lands on the base.
    EXPECT_EQ(nextObject(document, a, true, true, false), baseObject(document));
    EXPECT_EQ(countObjects(document), 2);
    EXPECT_EQ(paintingEnumeration(), std::vector<ImageObject*>{baseObject(document)});
    EXPECT_FALSE(isInSelection(document, b));
    EXPECT_EQ(objectAt(document, 12, 12, false, false), a);
    // Only the live group 2 counts, giving 3; counting the deleted object's 9 would give 10.
    EXPECT_EQ(nextGroupNumber(document), 3);
    Rect bounds{};
    EXPECT_FALSE(selectionBounds(document, &bounds, true));

    // This step actually unlinks the flagged objects, so a becomes the last one and its forward
    // link is cleared.
    removeDeletedObjects(document);
    EXPECT_EQ(document->objects.last, a);
    EXPECT_EQ(a->next, nullptr);
}

TEST_F(DocumentTest, HitTestLooksThroughTransparentMaskValues)
{
    ImageObject* below = addFloating(0, 0, 40, 40);
    Mask* shape = createMask(nullptr, 20, 20, true, false);
    ASSERT_NE(shape, nullptr);
    // pixelPointer takes x before y, so this fetches the start of row 5 and then indexes column 5.
    // With the object at (30, 30), that is a one-pixel hole.
    pixelPointer(shape->pixels.current, 0, 5)[5] = 0;  // document point (35, 35)
    ImageObject* above = addFloating(30, 30, 20, 20, shape);

    // One pixel to the right of the hole the mask is still set, so the upper object is hit; at the
    // hole itself the search continues to the object below.
    EXPECT_EQ(objectAt(document, 36, 35, false, false), above);
    EXPECT_EQ(objectAt(document, 35, 35, false, false), below);
    EXPECT_EQ(objectAt(document, 45, 45, false, false), above);
    EXPECT_EQ(objectAt(document, 60, 60, false, false), baseObject(document));
    // The last argument set to true leaves the base out, so a point covered by nothing else yields
    // null.
    EXPECT_EQ(objectAt(document, 60, 60, false, true), nullptr);
    // With the third argument true the base wins, although the object named below covers this
    // point too.
    EXPECT_EQ(objectAt(document, 35, 35, true, false), baseObject(document));
    // The last valid column is 99, so x = 100 already lies outside the document.
    EXPECT_EQ(objectAt(document, 100, 0, false, false), nullptr);

    // Over the painting enumeration only the selected objects (or the base) count.
    EXPECT_EQ(selectedObjectAt(document, 35, 35, false), baseObject(document));
    above->selected = 1;
    // Once something is selected the base stops being the fallback. The selected object is
    // transparent at this point, so nothing is hit.
    EXPECT_EQ(selectedObjectAt(document, 35, 35, false), nullptr);
    EXPECT_EQ(selectedObjectAt(document, 36, 35, false), above);
}

TEST_F(DocumentTest, AppendAndInsertTakeTheBaseResolution)
{
    ImageObject* appended = addFloating(0, 0, 4, 4);
    // Ids count up in the order objects are added, 0, 1, 2, whether they come through appendObject
    // or insertNewObject.
    EXPECT_EQ(appended->id, 0);
    EXPECT_EQ(bufferResolution(appended->pixels.current), 150);
    appended->selected = 1;

    Mask* shape = createMask(nullptr, 6, 6, true, false);
    // Resolution 300 matches neither the base nor the helper's default, so the 150 checked later
    // can only come from the insertion.
    ImageObject* inserted = createObject(grayBuffer(6, 6, 0, 300), shape, nullptr, false);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->rect, (Rect{0, 0, 5, 5}));
    insertNewObject(document, inserted);
    EXPECT_EQ(inserted->id, 1);
    EXPECT_EQ(document->objects.last, inserted);
    // insertNewObject moves the selection to the new object, which the flag set by hand above
    // makes visible.
    EXPECT_EQ(appended->selected, 0);
    EXPECT_EQ(inserted->selected, 1);
    EXPECT_EQ(bufferResolution(inserted->pixels.current), 150);
    // The mask has a pixel buffer of its own, and its resolution has to follow the base as well.
    EXPECT_EQ(bufferResolution(shape->pixels.current), 150);

    ImageObject* second = createObject(grayBuffer(2, 2, 0), nullptr, nullptr, false);
    insertNewObject(document, second);
    EXPECT_EQ(second->id, 2);
}

TEST_F(DocumentTest, AppendedObjectsCarryTheUndoOffSwitch)
{
    EXPECT_EQ(addFloating(0, 0, 2, 2)->undoOff, 0);
    // The switch is read when an object is appended, so only its position between the two calls
    // explains the different results.
    setUndoOff(true);
    EXPECT_EQ(addFloating(0, 0, 2, 2)->undoOff, 1);
}

TEST_F(DocumentTest, DuplicateIsAnUnlinkedUnselectedCopy)
{
    ImageObject* original = addFloating(7, 8, 3, 2);
    // A single byte that differs from the fill value 200 shows that the pixel contents are copied
    // and not just the fill.
    pixelPointer(original->pixels.current, 0, 1)[2] = 17;
    original->selected = 1;
    original->opacity = 90;
    original->mergeMode = 5;
    original->group = 4;
    original->locked = 1;

    ImageObject* copy = duplicateObject(original);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->next, nullptr);
    EXPECT_EQ(copy->previous, nullptr);
    EXPECT_EQ(copy->selected, 0);
    EXPECT_EQ(copy->rect, original->rect);
    EXPECT_EQ(copy->opacity, 90);
    EXPECT_EQ(copy->mergeMode, 5);
    EXPECT_EQ(copy->group, 4);
    EXPECT_EQ(copy->locked, 1);
    // The copy must have its own buffer, because it is destroyed separately while the original
    // goes with the document.
    ASSERT_NE(copy->pixels.current, original->pixels.current);
    EXPECT_EQ(pixelPointer(copy->pixels.current, 0, 1)[2], 17);
    EXPECT_EQ(pixelPointer(copy->pixels.current, 0, 0)[0], 200);
    // Without a mask of its own the copy gets a full one.
    ASSERT_NE(copy->mask, nullptr);
    EXPECT_EQ(maskValueAt(copy->mask, 2, 1), 255);

    ImageObject* copyOfCopy = nullptr;
    // A hole at (1, 0) tells a copied mask from a freshly filled one; its neighbour at (2, 0) must
    // stay 255.
    pixelPointer(copy->mask->pixels.current, 0, 0)[1] = 0;
    // In inclusive corners this covers the whole 3 x 2 mask. It is set by hand so that the second
    // duplicate has a known value to carry over.
    copy->mask->bounds = Rect{0, 0, 2, 1};
    copyOfCopy = duplicateObject(copy);
    ASSERT_NE(copyOfCopy, nullptr);
    ASSERT_NE(copyOfCopy->mask, copy->mask);
    EXPECT_EQ(maskValueAt(copyOfCopy->mask, 1, 0), 0);
    EXPECT_EQ(maskValueAt(copyOfCopy->mask, 2, 0), 255);
    EXPECT_EQ(copyOfCopy->mask->bounds, (Rect{0, 0, 2, 1}));
    // Duplicates are not linked into any list, so releasing the document would not reach them.
    destroyObject(copy);
    destroyObject(copyOfCopy);
}

TEST_F(DocumentTest, DuplicateFailsCleanlyWhenMemoryRunsOut)
{
    ImageObject* original = addFloating(0, 0, 50, 50);
    // Set only after the original exists, since allocating that object needs memory too. The
    // fixture's reset lifts the limit afterwards.
    memoryState().availableOverride = 1;  // nothing fits beside the reserve
    EXPECT_EQ(duplicateObject(original), nullptr);
}

TEST_F(DocumentTest, RemoveObjectOnlyRemovesMembers)
{
    ImageObject* member = addFloating(0, 0, 2, 2);
    ImageObject* stranger = createObject(grayBuffer(2, 2, 0), nullptr, nullptr, false);
    // Passing an object from outside the list changes nothing, so the base and member still make 2
    // and the test keeps ownership of the outsider.
    removeObject(document, stranger);
    EXPECT_EQ(countObjects(document), 2);
    removeObject(document, member);
    EXPECT_EQ(countObjects(document), 1);
    EXPECT_EQ(document->objects.last, baseObject(document));
    destroyObject(stranger);
}

TEST_F(DocumentTest, GroupNumbersFollowTheLargest)
{
    EXPECT_EQ(nextGroupNumber(document), 1);
    addFloating(0, 0, 2, 2)->group = 3;
    addFloating(0, 0, 2, 2)->group = 1;
    // The result is one more than the largest number in use, 3 + 1, not one more than the most
    // recently assigned 1.
    EXPECT_EQ(nextGroupNumber(document), 4);
}

TEST(ObjectList, InsertUnlinkAndClear)
{
    ObjectList list;
    ImageObject* a = createObject(grayBuffer(1, 1, 0), nullptr, nullptr, false);
    ImageObject* b = createObject(grayBuffer(1, 1, 0), nullptr, nullptr, false);
    ImageObject* c = createObject(grayBuffer(1, 1, 0), nullptr, nullptr, false);
    appendToList(&list, b);
    // A null anchor means the end of the list that the direction points away from: insertAfter
    // puts the object first, insertBefore puts it last.
    insertAfter(&list, nullptr, a);   // a b
    insertBefore(&list, nullptr, c);  // a b c
    // Walks the list forwards and backwards and compares the two, so an operation that updates
    // only one of the links is noticed even when the forward order looks right.
    auto order = [&] {
        std::vector<ImageObject*> v;
        for (ImageObject* o = list.first; o; o = o->next)
            v.push_back(o);
        std::vector<ImageObject*> back;
        for (ImageObject* o = list.last; o; o = o->previous)
            back.insert(back.begin(), o);
        EXPECT_EQ(v, back);
        return v;
    };
    EXPECT_EQ(order(), (std::vector<ImageObject*>{a, b, c}));
    // Unlinking does not destroy the object, which is why it can be inserted again at another
    // place.
    unlinkObject(&list, a);
    insertAfter(&list, c, a);  // b c a
    EXPECT_EQ(order(), (std::vector<ImageObject*>{b, c, a}));
    unlinkObject(&list, c);
    insertBefore(&list, b, c);  // c b a
    EXPECT_EQ(order(), (std::vector<ImageObject*>{c, b, a}));
    EXPECT_TRUE(listContains(&list, b));
    a->selected = b->selected = 1;
    clearSelectedFlags(&list);
    EXPECT_EQ(a->selected + b->selected + c->selected, 0);
    // Destroys the linked objects and also clears both ends, so the list can be examined
    // afterwards without dangling pointers.
    destroyObjectList(&list);
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.last, nullptr);
}

// Static storage lets the captureless callback below count its calls. The case sets it back to 0
// before use.
int releasedCaches = 0;

TEST(Document, ReleaseFreesTheStyleCacheAndForgetsTheCurrentDocument)
{
    resetDocumentState();
    Document* document = createDocument(nullptr, grayBuffer(3, 3, 0), nullptr, nullptr, 5020, nullptr);
    ASSERT_NE(document, nullptr);
    // Only the address matters: it gives the document a non-null cache, and the callback ignores
    // what it points to.
    static int cache = 0;
    releasedCaches = 0;
    document->styleCache = &cache;
    document->releaseStyleCache = [](void*) { ++releasedCaches; };
    // Made current first so that the release has to clear that pointer; otherwise
    // currentDocument() would return a freed document.
    setCurrentDocument(document);
    releaseDocument(document);
    EXPECT_EQ(releasedCaches, 1);
    EXPECT_EQ(currentDocument(), nullptr);
}

TEST(Document, ReleaseInMaskChannelModeFreesTheSharedBuffersOnce)
{
    // The ASSERT macros return from the enclosing function, so the lambda must return void, and a
    // failure leaves only the lambda, not the whole case.
    auto makeAndRelease = [] {
        Document* document = createDocument(nullptr, grayBuffer(8, 8, 0), nullptr, nullptr, 5020, nullptr);
        ASSERT_NE(document, nullptr);
        Mask* mask = maskOrCreate(document, false, true, nullptr);
        ASSERT_NE(mask, nullptr);
        // Enter the mode as EditMaskChannel does: a temporary object over the mask's store.
        ImageObject* temporary = createObject(mask->pixels.current, nullptr, nullptr, true);
        // Copies the complete pixel store, so the temporary object and the mask now refer to the
        // same buffers.
        temporary->pixels = mask->pixels;
        document->savedObjects = document->objects;
        // The live list is emptied after being saved so that the temporary object does not get
        // linked behind the base. The release then meets two lists and a mask that share buffers.
        document->objects = ObjectList{};
        appendToList(&document->objects, temporary);
        releaseDocument(document);
    };
    makeAndRelease(); // the first run may fill caches that live as long as the process
    const std::size_t before = testing_support::liveHeap();
    makeAndRelease();
    // Freed once each: a buffer skipped to avoid a double free would still be held.
    EXPECT_EQ(testing_support::liveHeap(), before);
}

// NewImage ---------------------------------------------------------------------

class NewImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetDocumentState();
        resetMemoryState();
    }
    void TearDown() override
    {
        // The command leaves its document as the current one, so the cases need no pointer of
        // their own to clean up.
        releaseDocument(currentDocument());
        resetDocumentState();
        resetMemoryState();
    }
    // The inch sizes give whole pixels at resolution 75: 6.4 x 75 = 480 and 4.8 x 75 = 360. The
    // meaning of the colour bytes depends on the pixel type.
    static NewImageArgs record(int type, std::uint8_t c0, std::uint8_t c1 = 0, std::uint8_t c2 = 0,
                               std::uint8_t c3 = 0)
    {
        NewImageArgs args;
        args.pixelType = type;
        args.widthInches = 6.4;
        args.heightInches = 4.8;
        args.resolution = 75;
        args.color[0] = c0;
        args.color[1] = c1;
        args.color[2] = c2;
        args.color[3] = c3;
        return args;
    }
    // A row flag of 0 marks a row that has not been touched yet, so a result equal to the height
    // means the background exists only as the fill byte.
    static int untouchedRows(const PixelBuffer* buffer)
    {
        int count = 0;
        for (int y = 0; y < buffer->height; ++y)
            count += buffer->rowFlags[y] == 0;
        return count;
    }
};

TEST_F(NewImageTest, BlackBackgroundIsLaidWithoutTouchingARow)
{
    NewImageArgs args = record(3, 0, 0, 0);
    ASSERT_EQ(executeNewImage(nullptr, &args), 1);
    Document* document = currentDocument();
    ASSERT_NE(document, nullptr);
    // The command reports back through the record: 4 after success, 0 after a failure.
    EXPECT_EQ(args.updateFlags, 4);
    EXPECT_EQ(document->kindNumber, 5025);
    PixelBuffer* buffer = baseBuffer(document);
    EXPECT_EQ(buffer->width, 480);
    EXPECT_EQ(buffer->height, 360);
    EXPECT_EQ(buffer->resolution, 75);
    EXPECT_EQ(buffer->fillByte, 0);
    // Counted before the loop below fetches rows through pixelPointer, so the number reflects only
    // what the command did.
    EXPECT_EQ(untouchedRows(buffer), 360);
    for (int y : {0, 179, 359}) {
        const std::uint8_t* row = pixelPointer(buffer, 0, y);
        // The comparison covers the full stride, so any padding at the end of the row must be zero
        // too.
        EXPECT_EQ(std::count(row, row + buffer->stride, 0), buffer->stride) << y;
    }
}

TEST_F(NewImageTest, OtherColoursAreWrittenIntoEveryRow)
{
    NewImageArgs args = record(3, 10, 20, 30);
    ASSERT_EQ(executeNewImage(nullptr, &args), 1);
    PixelBuffer* buffer = baseBuffer(currentDocument());
    // Three different channel values cannot be expressed by one repeated byte, so the rows hold
    // real pixels and can be read directly from the buffer memory.
    EXPECT_EQ(buffer->fillByte, kNoFill);
    for (int y = 0; y < buffer->height; ++y) {
        const std::uint8_t* row = buffer->pixels + static_cast<std::size_t>(y) * buffer->stride;
        // First, middle and last pixel of a 480-pixel row; the last begins at byte 3 x 479 = 1437.
        for (int x : {0, 239, 479}) {
            ASSERT_EQ(row[3 * x], 10) << y;
            ASSERT_EQ(row[3 * x + 1], 20) << y;
            ASSERT_EQ(row[3 * x + 2], 30) << y;
        }
    }
}

struct BackgroundCase {
    int type;
    std::uint8_t color[4];
    int kindNumber;
    int fillByte;  // kNoFill when the rows are written
};
// The rows that keep a fill byte have all the colour bytes their type uses at 0 or at 255. Gray
// 128 is written out although it is a single value, and type 2 ignores the 255 in its second byte
// just as gray ignores its extra bytes.
constexpr BackgroundCase kBackgrounds[] = {
    {0, {200, 0, 0, 0}, 5021, 255},   // BILEVEL: 128 and up counts as white
    {0, {127, 0, 0, 0}, 5021, 0},
    {1, {255, 9, 9, 9}, 5020, 255},   // GRAY reads one byte only
    {1, {128, 0, 0, 0}, 5020, kNoFill},
    {2, {0, 255, 0, 0}, 5020, 0},
    {3, {255, 255, 255, 0}, 5025, 255},
    {4, {0, 0, 0, 0}, 5026, 0},
    {4, {0, 0, 0, 255}, 5026, kNoFill},
};

TEST_F(NewImageTest, BackgroundAndKindByPixelType)
{
    for (const BackgroundCase& c : kBackgrounds) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " colour " << int(c.color[0]));
        NewImageArgs args = record(c.type, c.color[0], c.color[1], c.color[2], c.color[3]);
        ASSERT_EQ(executeNewImage(nullptr, &args), 1);
        Document* document = currentDocument();
        EXPECT_EQ(document->kindNumber, c.kindNumber);
        EXPECT_EQ(baseBuffer(document)->fillByte, c.fillByte);
        if (c.type == 4 && c.fillByte == kNoFill) {
            // Pixel 100 of the first row, at four bytes per pixel. Its last byte is 255 while the
            // first is 0, which is why no single fill byte fits.
            const std::uint8_t* pixel = baseBuffer(document)->pixels + 4 * 100;
            EXPECT_EQ(pixel[3], 255);
            EXPECT_EQ(pixel[0], 0);
        }
        // Released in every round because the next command makes another document current, and
        // TearDown releases only the current one.
        releaseDocument(document);
    }
}

TEST_F(NewImageTest, SizesRoundHalfAwayFromZero)
{
    // At resolution 75 both sizes fall exactly on a half; truncation would give 37 and 7 instead.
    NewImageArgs args = record(1, 0);
    args.widthInches = 0.5;  // 37.5 -> 38
    args.heightInches = 0.1; // 7.5 -> 8
    ASSERT_EQ(executeNewImage(nullptr, &args), 1);
    EXPECT_EQ(baseBuffer(currentDocument())->width, 38);
    EXPECT_EQ(baseBuffer(currentDocument())->height, 8);
}

TEST_F(NewImageTest, UnusableRecordsFailWithoutADocument)
{
    // Pixel types run from 0 to 4 in the table above, so 5 is the first number past the end.
    NewImageArgs badType = record(5, 0);
    NewImageArgs empty = record(3, 0);
    empty.widthInches = 0.0;
    NewImageArgs huge = record(3, 0);
    // Multiplied by the resolution this is far beyond the range of int, and C++ leaves such a
    // conversion undefined, so the size has to be judged while it is still a double.
    huge.widthInches = 1e300;
    for (NewImageArgs* args : {&badType, &empty, &huge}) {
        EXPECT_EQ(executeNewImage(nullptr, args), 0);
        EXPECT_EQ(args->updateFlags, 0);
    }
    EXPECT_EQ(executeNewImage(nullptr, nullptr), 0);
    // A buffer that cannot be had (too big for what is left) fails too.
    memoryState().availableOverride = 1;
    // This record succeeds in an earlier case, so only the memory limit can make it fail here.
    NewImageArgs args = record(3, 10, 20, 30);
    EXPECT_EQ(executeNewImage(nullptr, &args), 0);
    EXPECT_EQ(currentDocument(), nullptr);
}

TEST_F(NewImageTest, BufferIsReleasedWhenTheDocumentCannotBeMade)
{
    // Room for a 1 x 1 buffer but not for the document record; the leak checker
    // reports the buffer if it is kept.
    setMemoryReserve(0);
    memoryState().availableOverride = 400;
    NewImageArgs args = record(1, 10);
    // One seventy-fifth of an inch at resolution 75 is exactly one pixel, which keeps the buffer
    // small enough to fit under the limit.
    args.widthInches = args.heightInches = 1.0 / 75;
    EXPECT_EQ(executeNewImage(nullptr, &args), 0);
    EXPECT_EQ(currentDocument(), nullptr);
    EXPECT_EQ(args.updateFlags, 0);
}

} // namespace
} // namespace image
