/*
 * Checks copy-on-write undo for a single PixelStore and then for a whole document. ensureUndoPlane
 * prepares a second buffer, a row is copied into it just before its first write, and swapWithUndo
 * trades the two states. The flag in rowFlags follows each row: kRowNotCopied at first, 0 once
 * copied, kRowWritten once written, and newUndoPoint turns written rows back to uncopied. The
 * document tests run the undo, apply, replacement and revert calls with undo switched off. Both
 * fixtures reset shared state before each test, since that state is not held in the store or
 * document under test.
 */
#include "image/undo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/command_args.h"
#include "image/document.h"
#include "image/mask.h"
#include "image/memory.h"
#include "image/undo_commands.h"

namespace image {
namespace {

constexpr int kWidth = 8;

// The two values differ in every row of a 100-row store, so a check can tell which state a row
// holds: row 10 reads 10 before painting and 190 after. They would meet only at y = 100.
std::uint8_t original(int y) { return static_cast<std::uint8_t>(y); }
std::uint8_t painted(int y) { return static_cast<std::uint8_t>(200 - y); }

// A GRAY store of the given height whose row y reads y everywhere.
PixelStore grayStore(int height)
{
    PixelStore store;
    store.current = createPixelBuffer(PixelType::Gray, nullptr, kWidth, height, 75);
    for (int y = 0; y < height; ++y)
        std::memset(pixelPointer(store.current, 0, y), original(y), kWidth);
    return store;
}

// Reads the first byte of a row straight from the buffer. Going through storeRow instead could
// take the very copy a test wants to find missing. The row is not range-checked, so y must lie
// inside the buffer.
std::uint8_t rawRow(const PixelBuffer* buffer, int y)
{
    return buffer->pixels[static_cast<std::size_t>(y) * buffer->stride];
}

void paintRow(PixelStore* store, int y, std::uint8_t value)
{
    // The final true announces a write, which makes storeRow save the old row before handing out
    // the pointer. The memset must therefore come after this call.
    std::uint8_t* row = storeRow(store, kCurrentPlane, 0, y, true);
    ASSERT_NE(row, nullptr);
    std::memset(row, value, kWidth);
}

class UndoPlaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMemoryState();
        store = grayStore(100);
        // Each test starts with a plane in place but no row copied into it yet.
        ASSERT_EQ(ensureUndoPlane(&store), 1);
    }
    void TearDown() override
    {
        releaseStore(&store);
        resetMemoryState();
    }
    PixelStore store;
};

TEST_F(UndoPlaneTest, FreshPlaneHasEveryRowUncopied)
{
    ASSERT_NE(store.undoPlane, nullptr);
    EXPECT_EQ(store.undoPlane->width, kWidth);
    EXPECT_EQ(store.undoPlane->height, 100);
    for (int y = 0; y < 100; ++y)
        ASSERT_EQ(store.rowFlags[y], kRowNotCopied);
    // Preparing again keeps the plane.
    PixelBuffer* plane = store.undoPlane;
    ASSERT_EQ(ensureUndoPlane(&store), 1);
    EXPECT_EQ(store.undoPlane, plane);
}

// The undo plane must keep the state before the first write. Row 5 goes from 5 to 77 to 99, and
// the plane still holds 5 because the flag is no longer kRowNotCopied at the second write.
TEST_F(UndoPlaneTest, FirstWriteOfARowCopiesItOnce)
{
    paintRow(&store, 5, 77);
    EXPECT_EQ(store.rowFlags[5], kRowWritten);
    EXPECT_EQ(rawRow(store.undoPlane, 5), original(5));
    paintRow(&store, 5, 99);
    EXPECT_EQ(rawRow(store.undoPlane, 5), original(5));  // not the first write's 77
    EXPECT_EQ(rawRow(store.current, 5), 99);
    EXPECT_EQ(store.rowFlags[6], kRowNotCopied);
}

// An uncopied row of the undo plane holds no valid pixels, so even a read has to fill it first.
// The flag then becomes 0, meaning copied but not written.
TEST_F(UndoPlaneTest, ReadingTheUndoPlaneTakesTheCopyFirst)
{
    const std::uint8_t* row = storeRow(&store, kUndoPlane, 0, 9, false);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row, pixelPointer(store.undoPlane, 0, 9));
    EXPECT_EQ(row[kWidth - 1], original(9));
    EXPECT_EQ(store.rowFlags[9], 0);
    // Reading the current plane takes no copy.
    ASSERT_NE(storeRow(&store, kCurrentPlane, 0, 10, false), nullptr);
    EXPECT_EQ(store.rowFlags[10], kRowNotCopied);
}

// The store is 100 rows by 8 columns, so row 100 and column 8 are the first ones outside. With a
// plane present, such requests return null.
TEST_F(UndoPlaneTest, RowsOutsideGiveNothing)
{
    EXPECT_EQ(storeRow(&store, kCurrentPlane, 0, -1, true), nullptr);
    EXPECT_EQ(storeRow(&store, kCurrentPlane, 0, 100, false), nullptr);
    EXPECT_EQ(storeRow(&store, kUndoPlane, kWidth, 0, false), nullptr);
    EXPECT_EQ(storePixelPointer(&store, kCurrentPlane, -1, 3, true), nullptr);
    // Row 3 exists and only the column was bad, so a refused write must not have copied the row or
    // marked it written.
    EXPECT_EQ(store.rowFlags[3], kRowNotCopied);
}

TEST_F(UndoPlaneTest, OtherAccessesFollowTheSameRule)
{
    touchRow(&store, kCurrentPlane, 0, 1, true);
    EXPECT_EQ(store.rowFlags[1], kRowWritten);
    EXPECT_EQ(rawRow(store.undoPlane, 1), original(1));

    std::uint8_t* pixel = storePixelPointer(&store, kCurrentPlane, 3, 2, true);
    ASSERT_NE(pixel, nullptr);
    *pixel = 1;
    EXPECT_EQ(store.rowFlags[2], kRowWritten);
    // With rows kWidth bytes apart this is byte 2 * 8 + 3 = 19, the saved value of the pixel
    // overwritten above.
    EXPECT_EQ(store.undoPlane->pixels[2 * kWidth + 3], original(2));

    const std::uint8_t source[2] = {50, 60};
    // The span starts two pixels left of the row yet reaches into it, so the call succeeds and row
    // 4 is copied before it changes.
    ASSERT_EQ(storeWriteSpan(&store, kCurrentPlane, -2, 4, 4, source, 2), 1);
    EXPECT_EQ(store.rowFlags[4], kRowWritten);
    EXPECT_EQ(rawRow(store.undoPlane, 4), original(4));
    // A run that writes nothing leaves the row alone.
    ASSERT_EQ(storeWriteSpan(&store, kCurrentPlane, kWidth, 7, 4, source, 2), 1);
    EXPECT_EQ(store.rowFlags[7], kRowNotCopied);
}

// A new undo point makes the present pixels the state to return to. Written rows differ from their
// saved copy and must be copied again on the next write, while a row that was only copied still
// matches and keeps flag 0.
TEST_F(UndoPlaneTest, NewUndoPointMakesWrittenRowsStale)
{
    paintRow(&store, 3, 40);
    storeRow(&store, kUndoPlane, 0, 4, false);  // copied, never written
    addChangedRect(&store, Rect{0, 3, 7, 3});
    ASSERT_EQ(newUndoPoint(&store), 1);
    EXPECT_EQ(store.rowFlags[3], kRowNotCopied);
    EXPECT_EQ(store.rowFlags[4], 0);
    EXPECT_EQ(store.rowFlags[5], kRowNotCopied);
    EXPECT_EQ(store.changedRect, kEmptyRect);

    paintRow(&store, 3, 41);
    EXPECT_EQ(rawRow(store.undoPlane, 3), 40);  // the state at the new point
}

// With 3 of 100 rows written, the swap trades only the contents of those rows and leaves both
// buffers where they are. Afterwards the undo plane holds the painted rows, so a second swap acts
// as redo.
TEST_F(UndoPlaneTest, SwapExchangesFewWrittenRowsOneByOne)
{
    for (int y : {10, 20, 30})
        paintRow(&store, y, painted(y));
    PixelBuffer* current = store.current;
    swapWithUndo(&store);
    EXPECT_EQ(store.current, current);  // rows, not planes
    for (int y : {10, 20, 30}) {
        EXPECT_EQ(rawRow(store.current, y), original(y));
        EXPECT_EQ(rawRow(store.undoPlane, y), painted(y));
    }
    EXPECT_EQ(store.rowFlags[11], kRowNotCopied);  // nothing else was copied
    swapWithUndo(&store);
    for (int y : {10, 20, 30})
        EXPECT_EQ(rawRow(store.current, y), painted(y));
}

// With 60 of 100 rows written, the two buffer pointers trade places instead. The undo plane then
// has to be complete, so rows 60 to 99 are copied before the exchange; without that, the new
// current plane would show rows that were never filled.
TEST_F(UndoPlaneTest, SwapExchangesThePlanesWhenMostRowsWereWritten)
{
    for (int y = 0; y < 60; ++y)
        paintRow(&store, y, painted(y));
    PixelBuffer* current = store.current;
    swapWithUndo(&store);
    EXPECT_EQ(store.undoPlane, current);
    for (int y = 0; y < 100; ++y) {
        ASSERT_EQ(rawRow(store.current, y), original(y)) << y;
        ASSERT_EQ(rawRow(store.undoPlane, y), y < 60 ? painted(y) : original(y)) << y;
        // The 40 rows copied for the exchange go from kRowNotCopied to 0, and the painted ones
        // stay marked as written.
        ASSERT_EQ(store.rowFlags[y], y < 60 ? kRowWritten : 0) << y;
    }
    swapWithUndo(&store);
    EXPECT_EQ(store.current, current);
}

// Dropping frees only the undo side. The flags go together with the plane, and the current pixels
// stay.
TEST_F(UndoPlaneTest, DropReleasesThePlaneAndClearsSuspension)
{
    store.suspended = true;
    dropUndoPlane(&store);
    EXPECT_EQ(store.undoPlane, nullptr);
    EXPECT_EQ(store.rowFlags, nullptr);
    EXPECT_FALSE(store.suspended);
    EXPECT_NE(store.current, nullptr);
}

TEST_F(UndoPlaneTest, SuspendedStoreStartsOverWithAFreshPlane)
{
    paintRow(&store, 2, 50);
    store.suspended = true;
    paintRow(&store, 3, 51);  // no copy while suspended
    // A write during suspension adds the written mark without clearing kRowNotCopied, so both
    // flags stand together. In normal use a written row has lost that flag.
    EXPECT_EQ(store.rowFlags[3], kRowWritten | kRowNotCopied);
    // Preparing a suspended store discards the old row history. Row 2 counts as uncopied again
    // although it was painted, so what is there now becomes the state to undo to.
    ASSERT_EQ(ensureUndoPlane(&store), 1);
    EXPECT_FALSE(store.suspended);
    EXPECT_EQ(store.rowFlags[2], kRowNotCopied);
    paintRow(&store, 3, 52);
    // Row 3 was 3, then 51 while suspended, then 52. The fresh plane saves 51, the value at the
    // moment it was prepared.
    EXPECT_EQ(rawRow(store.undoPlane, 3), 51);
}

// With noUndoPlane set, preparing and setting an undo point report success although no plane is
// made, so callers can treat such stores like the others.
TEST(UndoPlane, StoresThatMayNotHaveAPlane)
{
    PixelStore store = grayStore(4);
    store.noUndoPlane = true;
    ASSERT_EQ(ensureUndoPlane(&store), 1);
    EXPECT_EQ(store.undoPlane, nullptr);
    ASSERT_EQ(newUndoPoint(&store), 1);
    // Without a plane rows come straight from the buffer, rows outside as its scratch row.
    EXPECT_EQ(storeRow(&store, kCurrentPlane, 0, 9, true), store.current->scratchRow);
    EXPECT_EQ(storeRow(&store, kUndoPlane, 0, 0, false), nullptr);
    // There is nothing to exchange here; the swap has to cope with a missing plane.
    swapWithUndo(&store);
    releaseStore(&store);
    EXPECT_EQ(store.current, nullptr);
}

TEST(UndoPlane, FailureLeavesNoPlane)
{
    resetMemoryState();
    PixelStore store = grayStore(300);
    // Set after the store is built, so that only the undo allocation runs short of memory.
    memoryState().availableOverride = 1;
    EXPECT_EQ(ensureUndoPlane(&store), 0);
    EXPECT_EQ(store.undoPlane, nullptr);
    EXPECT_EQ(store.rowFlags, nullptr);
    // The result is 0 because the plane could not be made, unlike the 1 given for a store that is
    // barred from having one.
    EXPECT_EQ(newUndoPoint(&store), 0);
    resetMemoryState();
    releaseStore(&store);
}

// Palette changes made directly on the entries set no row flag, so the undo point itself has to
// carry the palette over. The entry goes from 9,8,7 to 1,2,3 before the point and to 4,5,6 after
// it, and the swap must bring back 1,2,3.
TEST(UndoPlane, PalettesTravelWithTheState)
{
    Palette palette;
    palette.count = 2;
    palette.entries[1] = PaletteEntry{9, 8, 7};
    PixelStore store;
    store.current = createPixelBuffer(PixelType::Palette, &palette, 4, 10, 75);
    setFillByte(store.current, 0);
    ASSERT_EQ(ensureUndoPlane(&store), 1);
    store.current->palette->entries[1] = PaletteEntry{1, 2, 3};
    ASSERT_EQ(newUndoPoint(&store), 1);
    EXPECT_EQ(store.undoPlane->palette->entries[1], (PaletteEntry{1, 2, 3}));
    store.current->palette->entries[1] = PaletteEntry{4, 5, 6};
    paintRow(&store, 0, 1);
    swapWithUndo(&store);  // one row: swapped by rows, palettes exchanged
    EXPECT_EQ(store.current->palette->entries[1], (PaletteEntry{1, 2, 3}));
    EXPECT_EQ(store.undoPlane->palette->entries[1], (PaletteEntry{4, 5, 6}));
    releaseStore(&store);
}

// BILEVEL rows are handed out as unpacked runs of one byte per pixel, while the buffer keeps eight
// pixels in a byte. A row of 16 pixels takes 2 bytes, so row 1 is bytes 2 and 3, and row 2 starts
// at byte 4.
TEST(UndoPlane, BilevelRunsAreSwappedPackedAndPointersCountBytes)
{
    PixelStore store;
    store.current = createPixelBuffer(PixelType::Bilevel, nullptr, 16, 4, 75);
    setFillByte(store.current, 0);
    ASSERT_EQ(ensureUndoPlane(&store), 1);
    int available = 0;
    std::uint8_t* run = storeRow(&store, kCurrentPlane, 0, 1, true, 0, &available);
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(available, 16);
    std::memset(run, 255, 16);  // reaches the packed row only when packed back
    swapWithUndo(&store);
    EXPECT_EQ(store.current->pixels[2], 0);
    EXPECT_EQ(store.current->pixels[3], 0);
    EXPECT_EQ(store.undoPlane->pixels[2], 0xFF);
    EXPECT_EQ(store.undoPlane->pixels[3], 0xFF);

    // A run written before an undo point is part of the state the next copy keeps.
    swapWithUndo(&store);
    ASSERT_EQ(newUndoPoint(&store), 1);
    run = storeRow(&store, kCurrentPlane, 0, 2, true, 0, &available);
    ASSERT_NE(run, nullptr);
    std::memset(run, 255, 16);
    ASSERT_EQ(newUndoPoint(&store), 1);
    // Requested for its side effect: a write access after the undo point copies row 2. Had the
    // pending run not been packed first, the copy would hold the old zeros.
    run = storeRow(&store, kCurrentPlane, 0, 2, true, 0, &available);
    EXPECT_EQ(store.undoPlane->pixels[4], 0xFF);

    // pixelPointer counts bytes on BILEVEL rows: byte 1 exists, byte 2 does not.
    EXPECT_NE(storePixelPointer(&store, kCurrentPlane, 1, 0, true), nullptr);
    EXPECT_EQ(storePixelPointer(&store, kCurrentPlane, 2, 0, true), nullptr);
    releaseStore(&store);
}

// Command level -------------------------------------------------------------------

class UndoCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetUndoState();
        resetDocumentState();
        // The commands below run with undo off, so they report success but bring back neither
        // objects nor pixels.
        setUndoOff(true);
        PixelBuffer* buffer = createPixelBuffer(PixelType::Gray, nullptr, 40, 30, 75);
        setFillByte(buffer, 0);
        document = createDocument(nullptr, buffer, nullptr, nullptr, 5020, nullptr);
        ASSERT_NE(document, nullptr);
    }
    void TearDown() override
    {
        releaseDocument(document);
        resetUndoState();
    }
    // Appends a 5 by 5 object with a mask. It becomes the last object of the document, which the
    // tests use to see which one survived.
    ImageObject* addFloating()
    {
        PixelBuffer* buffer = createPixelBuffer(PixelType::Gray, nullptr, 5, 5, 75);
        setFillByte(buffer, 0);
        return appendObject(document, buffer, createMask(nullptr, 5, 5, true, true), nullptr);
    }
    Document* document = nullptr;
};

TEST_F(UndoCommandTest, DeletedObjectsAreFreedByTheChangeRecordAndStayGone)
{
    ImageObject* kept = addFloating();
    addFloating()->deleted = 1;
    addFloating()->deleted = 1;
    ASSERT_EQ(beginChange(document, 128, baseObject(document)), 1);
    recordChange(document, baseObject(document), 30302, nullptr);
    // The base object and the kept one remain; the two marked as deleted are gone once the change
    // is recorded.
    EXPECT_EQ(countObjects(document), 2);
    EXPECT_EQ(document->objects.last, kept);

    CommandArgs args;
    ASSERT_EQ(executeEditUndo(document, &args), 1);
    EXPECT_EQ(countObjects(document), 2);
    EXPECT_EQ(args.updateFlags, 0);
    EXPECT_EQ(args.updateRect, kEmptyRect);
    ASSERT_EQ(executeMaskUndo(document, &args), 1);
    EXPECT_EQ(args.updateFlags, 0);
    EXPECT_EQ(args.updateRect, kEmptyRect);
}

TEST_F(UndoCommandTest, EditUndoLeavesPaintedPixelsAlone)
{
    std::uint8_t* row = storeRow(&baseObject(document)->pixels, kCurrentPlane, 0, 3, true);
    row[4] = 123;
    CommandArgs args;
    ASSERT_EQ(executeEditUndo(document, &args), 1);
    EXPECT_EQ(pixelPointer(baseBuffer(document), 4, 3)[0], 123);
}

TEST_F(UndoCommandTest, EditApplyDropsPlanesAndFreesDeletedObjects)
{
    ImageObject* floating = addFloating();
    // With noUndoPlane set, ensureUndoPlane would return 1 without making a plane, and the null
    // check on the mask's plane below would prove nothing.
    floating->mask->pixels.noUndoPlane = false;
    ASSERT_EQ(ensureUndoPlane(&baseObject(document)->pixels), 1);
    ASSERT_EQ(ensureUndoPlane(&floating->pixels), 1);
    ASSERT_EQ(ensureUndoPlane(&floating->mask->pixels), 1);
    // A saved deletion mark does not get the object freed; only the live deleted field does.
    // Applying clears the saved mark.
    floating->undo.savedDeleted = 1;
    addFloating()->deleted = 1;

    CommandArgs args;
    ASSERT_EQ(executeEditApply(document, &args), 1);
    EXPECT_EQ(args.updateFlags, 0);
    EXPECT_EQ(countObjects(document), 2);
    EXPECT_EQ(document->objects.last, floating);
    EXPECT_EQ(baseObject(document)->pixels.undoPlane, nullptr);
    EXPECT_EQ(floating->pixels.undoPlane, nullptr);
    EXPECT_EQ(floating->pixels.rowFlags, nullptr);
    EXPECT_EQ(floating->mask->pixels.undoPlane, nullptr);
    EXPECT_EQ(floating->undo.savedDeleted, 0);
}

// The replacement buffers are installed as they are, not copied, and the document changes from 40
// by 30 to 60 by 10. The old undo plane no longer fits, so it is dropped and the store is left
// suspended until it is prepared again.
TEST_F(UndoCommandTest, ReplacementInstallsNewBuffersAndResizesTheDocument)
{
    ImageObject* base = baseObject(document);
    ASSERT_NE(maskOrCreate(document, false, true, nullptr), nullptr);
    ASSERT_EQ(ensureUndoPlane(&base->pixels), 1);
    addFloating()->deleted = 1;

    PixelBuffer* pixels = createPixelBuffer(PixelType::Gray, nullptr, 60, 10, 75);
    PixelBuffer* maskValues = createPixelBuffer(PixelType::Gray, nullptr, 60, 10, 75);
    ASSERT_EQ(recordReplacement(document, base, 30375, nullptr, pixels, maskValues), 1);
    EXPECT_EQ(base->pixels.current, pixels);
    EXPECT_EQ(base->pixels.undoPlane, nullptr);
    EXPECT_EQ(base->pixels.rowFlags, nullptr);
    EXPECT_TRUE(base->pixels.suspended);
    EXPECT_EQ(document->width, 60);
    EXPECT_EQ(document->height, 10);
    EXPECT_EQ(documentMask(document)->pixels.current, maskValues);
    EXPECT_EQ(documentMask(document)->width, 60);
    EXPECT_EQ(countObjects(document), 1);
    // The wider scratch row is really there.
    std::memset(documentMask(document)->scratchRow, 0, 60);

    // Preparing the suspended store gives a working plane again.
    ASSERT_EQ(ensureUndoPlane(&base->pixels), 1);
    EXPECT_FALSE(base->pixels.suspended);
    // Rows are saved only on their first write, so filling now still precedes the copy, and the
    // plane ends up with 0 in row 2.
    setFillByte(pixels, 0);
    paintRow(&base->pixels, 2, 9);
    EXPECT_EQ(base->pixels.undoPlane->pixels[2 * 60], 0);
}

TEST_F(UndoCommandTest, ReplacementMaskBufferWithoutAMaskIsReleased)
{
    ImageObject* floating = addFloating();
    // The pointer has to be cleared along with the release, or the document would later reach a
    // freed mask.
    releaseMask(floating->mask);
    floating->mask = nullptr;
    PixelBuffer* maskValues = createPixelBuffer(PixelType::Gray, nullptr, 5, 5, 75);
    // The leak checker reports the buffer if it is kept.
    ASSERT_EQ(recordReplacement(document, floating, 30361, nullptr, nullptr, maskValues), 1);
    EXPECT_EQ(floating->mask, nullptr);
    EXPECT_EQ(recordReplacement(nullptr, floating, 30361, nullptr, nullptr, nullptr), 0);
}

// Each call drops the plane of one object only: first the base, then the floating object passed by
// name, whose plane must have survived the first call.
TEST_F(UndoCommandTest, RevertDiscardsTheUndoStateOfThePaintingEnumeration)
{
    ImageObject* base = baseObject(document);
    ImageObject* floating = addFloating();
    ASSERT_EQ(ensureUndoPlane(&base->pixels), 1);
    ASSERT_EQ(ensureUndoPlane(&floating->pixels), 1);
    revertChange(document, nullptr, true, true);  // nothing selected: the base object
    EXPECT_EQ(base->pixels.undoPlane, nullptr);
    EXPECT_NE(floating->pixels.undoPlane, nullptr);
    revertChange(document, floating, true, false);
    EXPECT_EQ(floating->pixels.undoPlane, nullptr);
}

} // namespace
} // namespace image
