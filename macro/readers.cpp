/*
 * Builds the argument records for macro commands, either by reading fields from the file in their
 * stored order or by filling in constants the command implies. A reader given an existing record
 * consumes nothing from the file: the file readers hand it back as it is, the fixed ones write
 * their constants into it again. Failures gather in FieldReader's ok flag, which finish turns into
 * a complete record or nullptr. Brush, draw and freehand mask records also own a point array,
 * which the destroy functions free and the copy functions duplicate for a record copied byte for
 * byte.
 */
#include "macro/readers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "image/memory.h"
#include "macro/field_reader.h"
#include "macro/records.h"
#include "macro/style_names.h"

namespace macro {
namespace {

using image::CommandArgs;

// Gives the finished record, or releases it (with what is attached) when a read
// came up short.
template <typename T>
CommandArgs* finish(const FieldReader& in, T* args, void (*destroy)(CommandArgs*) = nullptr)
{
    // The readers test ok once, here, rather than after each field, so no half-filled record gets
    // out.
    if (in.ok)
        return args;
    // The array has to go first: destroy takes its pointer from the record, which freeRecord then
    // gives back.
    if (destroy)
        destroy(args);
    freeRecord(args);
    return nullptr;
}

void copyName(char (&out)[image::kArgStringSize], std::string_view name)
{
    std::memset(out, 0, sizeof out);
    // At most sizeof out - 1 characters are copied, so the zero fill leaves a terminator even
    // after a name that was cut.
    std::memcpy(out, name.data(), std::min(name.size(), sizeof out - 1));
}

// c points of two signed words each, read as two separate 2-byte reads. The count is
// checked against what the file still holds before anything is allocated.
image::ArgPoint* readPointPairs(FieldReader& in, int count)
{
    // Having no points is valid: nullptr comes back with ok still set, and finish keeps the
    // record. Only ok tells this apart from a failure.
    if (!in.ok || count <= 0)
        return nullptr;
    // Each point takes 4 bytes in the file, so a count of 300 needs 1200 left. Widening before the
    // multiplication keeps the product from overflowing int.
    if (remainingBytes(*in.file) < static_cast<std::uint64_t>(count) * 4) {
        in.ok = false;
        return nullptr;
    }
    image::BlockPtr<image::ArgPoint> points(
        image::allocationRefused()
            ? nullptr
            : static_cast<image::ArgPoint*>(std::calloc(static_cast<std::size_t>(count), sizeof(image::ArgPoint))));
    // Running out of memory takes the same route as a short file: ok is cleared and the whole
    // command fails.
    if (!points) {
        in.ok = false;
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        points.get()[i].x = readSignedWord(in);
        points.get()[i].y = readSignedWord(in);
    }
    return in.ok ? points.release() : nullptr;
}

// A brush's point array: one block of c records of 4 bytes (x, y) or 6 (x, y,
// pressure), kept as the signed words they hold.
std::int16_t* readBrushPoints(FieldReader& in, int count, int stride)
{
    if (!in.ok || count <= 0)
        return nullptr;
    // stride counts values per point, not bytes: 10 points of stride 3 take 10 * 3 * 2 = 60 bytes.
    std::uint64_t bytes = static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(stride) * 2;
    if (remainingBytes(*in.file) < bytes) {
        in.ok = false;
        return nullptr;
    }
    image::BlockPtr<std::uint8_t> raw(static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(bytes))));
    image::BlockPtr<std::int16_t> values(
        image::allocationRefused() ? nullptr : static_cast<std::int16_t*>(std::malloc(static_cast<std::size_t>(bytes))));
    // Nothing is read unless both blocks exist: raw takes the bytes as stored, values the decoded
    // words.
    if (raw && values)
        readBlock(in, raw.get(), static_cast<std::size_t>(bytes));
    else
        in.ok = false;
    if (!in.ok)
        return nullptr;
    const std::uint8_t* from = raw.get();
    // Low byte first on every machine: 9C FF becomes 0xFF9C, which the outer cast turns into -100.
    // The loop runs once per value, not per point.
    for (std::uint64_t i = 0; i < bytes / 2; ++i)
        values.get()[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(from[2 * i] | from[2 * i + 1] << 8));
    return values.release();
}

// Which optional fields each brush row carries after the common block.
struct BrushRow {
    // The command byte, by which styleNameFor picks the table of names.
    int row;
    int kind;
    // These bits decide which bytes readBrush consumes and are also kept in the record; a wrong
    // bit shifts every later field.
    int carried;
};

// Shared by the paint, air and eraser rows.
constexpr int kPaintFields = image::kCarriesOpacity | image::kCarriesMergeMode | image::kCarriesColor;

// One layout serves the six brush rows: a common block, the optional fields in a fixed order, then
// the points.
CommandArgs* readBrush(CommandArgs* existing, MacroFile* file, BrushRow brush)
{
    if (existing)
        return existing;
    auto* args = newRecord<image::BrushArgs>();
    if (!args)
        return nullptr;
    FieldReader in{file};
    args->kind = brush.kind;
    args->carried = brush.carried;
    // The index byte is turned into a name here; the record does not keep the index itself.
    int styleIndex = readByte(in);
    copyName(args->styleName, styleNameFor(brush.row, styleIndex));
    // The file counts shapes from 0 and the record from kTipShapeBase, so a byte of 2 becomes
    // kTipShapeBase + 2.
    args->shape = readByte(in) + image::kTipShapeBase;
    readString(in, args->customShapeName);
    args->pointCount = readWord(in);
    args->hasPressure = readByte(in) != 0 ? 1 : 0;
    args->size = readWord(in);
    args->feather = readByte(in);
    args->resolution = readWord(in);
    // A field the row does not carry takes no bytes and keeps its default from newRecord. The
    // order of these four tests is the order in the file.
    if (brush.carried & image::kCarriesOpacity)
        args->opacity = readTransparency(in);
    if (brush.carried & image::kCarriesMergeMode)
        args->mergeMode = readByte(in);
    if (brush.carried & image::kCarriesColor)
        args->color = readColor(in);
    if (brush.carried & image::kCarriesPressure)
        args->pressure = readWord(in);
    // Read last and required: a short array fails the whole command.
    args->points = readBrushPoints(in, args->pointCount, image::brushPointStride(*args));
    return finish(in, args, destroyBrush);
}

// Both drawing rows share this layout. closed is not in the file but follows from the row: 1 for
// freehand, 0 for pencil.
CommandArgs* readDraw(CommandArgs* existing, MacroFile* file, int row, int closed)
{
    if (existing)
        return existing;
    auto* args = newRecord<image::DrawArgs>();
    if (!args)
        return nullptr;
    FieldReader in{file};
    args->closed = closed;
    args->fillMode = readByte(in);
    copyName(args->styleName, styleNameFor(row, readByte(in)));
    args->shape = readByte(in) + image::kTipShapeBase;
    readString(in, args->customShapeName);
    args->size = readWord(in);
    args->feather = readByte(in);
    args->opacity = readTransparency(in);
    args->mergeMode = readByte(in);
    args->fillColor = readColor(in);
    args->outlineColor = readColor(in);
    args->resolution = readWord(in);
    // Here the count stands right before the points, and a point is an x, y pair without pressure.
    args->pointCount = readWord(in);
    args->points = readPointPairs(in, args->pointCount);
    return finish(in, args, destroyDraw);
}

// Fills a new record or overwrites an existing one. The cast is unchecked, so existing must have
// been made as a T. Without memory fill is not called and nullptr comes back.
template <typename T, typename Fill>
CommandArgs* fixedRecord(CommandArgs* existing, Fill fill)
{
    T* args = existing ? static_cast<T*>(existing) : newRecord<T>();
    if (args)
        fill(*args);
    return args;
}

// Called on a byte copy whose pointer is still the source's; puts a block of the copy's own in its
// place. Gives 1 on success, 0 when memory ran out.
template <typename T>
int duplicateArray(T*& array, std::size_t count)
{
    // Nothing to copy counts as success. The pointer is cleared even if the source has a block but
    // a count of 0, so the two records do not share it.
    if (!array || count == 0) {
        array = nullptr;
        return 1;
    }
    auto* copy = image::allocationRefused() ? nullptr : static_cast<T*>(std::malloc(count * sizeof(T)));
    if (copy)
        std::memcpy(copy, array, count * sizeof(T));
    // Stored even when null: if the copy kept the source's pointer after a failure, destroying
    // both records would free the block twice.
    array = copy;
    return copy != nullptr;
}

} // namespace

// Single bytes and words are mixed, so the order and width of these reads are the file format:
// changing one shifts everything after it.
CommandArgs* readGradient(CommandArgs* existing, MacroFile* file)
{
    if (existing)
        return existing;
    auto* args = newRecord<image::GradientArgs>();
    if (!args)
        return nullptr;
    FieldReader in{file};
    args->opacity = readTransparency(in);
    args->mergeMode = readByte(in);
    args->resolution = readWord(in);
    args->startX = readWord(in);
    args->startY = readWord(in);
    args->endX = readWord(in);
    args->endY = readWord(in);
    args->startColor = readColor(in);
    args->endColor = readColor(in);
    args->type = readByte(in) + image::kGradientTypeBase;
    args->repetitions = readWord(in);
    args->mirror = readByte(in);
    args->midpoint = readWord(in);
    args->hslFlag = readWord(in);
    return finish(in, args);
}

CommandArgs* readTintFill(CommandArgs* existing, MacroFile* file)
{
    if (existing)
        return existing;
    auto* args = newRecord<image::TintFillArgs>();
    if (!args)
        return nullptr;
    FieldReader in{file};
    args->opacity = readTransparency(in);
    args->mergeMode = readByte(in);
    args->color = readColor(in);
    return finish(in, args);
}

// Fixed size: two bytes and five words, 12 bytes in all. No array is attached, so finish gets no
// destroy function.
CommandArgs* readShapeMask(CommandArgs* existing, MacroFile* file)
{
    if (existing)
        return existing;
    auto* args = newRecord<image::ShapeMaskArgs>();
    if (!args)
        return nullptr;
    FieldReader in{file};
    args->figure = readByte(in);
    args->maskMode = readByte(in);
    args->resolution = readWord(in);
    args->x0 = readWord(in);
    args->y0 = readWord(in);
    args->x1 = readWord(in);
    args->y1 = readWord(in);
    return finish(in, args);
}

CommandArgs* readFreehandMask(CommandArgs* existing, MacroFile* file)
{
    if (existing)
        return existing;
    auto* args = newRecord<image::FreehandMaskArgs>();
    if (!args)
        return nullptr;
    FieldReader in{file};
    args->maskMode = readByte(in);
    args->option = readByte(in);
    args->resolution = readWord(in);
    args->pointCount = readWord(in);
    // A count of 0 leaves points null and the command is still accepted.
    args->points = readPointPairs(in, args->pointCount);
    return finish(in, args, destroyFreehandMask);
}

CommandArgs* readSmartMask(CommandArgs* existing, MacroFile* file)
{
    if (existing)
        return existing;
    auto* args = newRecord<image::SmartMaskArgs>();
    if (!args)
        return nullptr;
    FieldReader in{file};
    args->resolution = readWord(in);
    args->seedX = readWord(in);
    args->seedY = readWord(in);
    args->color = readColor(in);
    // A word here, while maskMode in the two mask readers above is a single byte.
    args->mode = readWord(in);
    args->tolerance = readWord(in);
    args->softness = readWord(in);
    args->colorModel = readWord(in);
    return finish(in, args);
}

CommandArgs* readFeather(CommandArgs* existing, MacroFile* file)
{
    if (existing)
        return existing;
    auto* args = newRecord<image::FeatherArgs>();
    if (!args)
        return nullptr;
    FieldReader in{file};
    args->kind = readWord(in);
    args->resolution = readWord(in);
    args->width = readWord(in);
    args->level = readWord(in);
    return finish(in, args);
}

CommandArgs* readPaintBrush(CommandArgs* existing, MacroFile* file)
{
    return readBrush(existing, file, {59, image::kBrushKindPaint, kPaintFields});
}
CommandArgs* readAirBrush(CommandArgs* existing, MacroFile* file)
{
    return readBrush(existing, file, {60, image::kBrushKindAir, kPaintFields});
}
// This row has no colour; asking for one would take bytes that belong to the points.
CommandArgs* readSmearBrush(CommandArgs* existing, MacroFile* file)
{
    return readBrush(existing, file,
                     {63, image::kBrushKindSmear, image::kCarriesOpacity | image::kCarriesMergeMode});
}
CommandArgs* readEraserBrush(CommandArgs* existing, MacroFile* file)
{
    return readBrush(existing, file, {64, image::kBrushKindEraser, kPaintFields});
}
CommandArgs* readSharpenBrush(CommandArgs* existing, MacroFile* file)
{
    return readBrush(existing, file, {65, image::kBrushKindSharpen, image::kCarriesPressure});
}
CommandArgs* readSmoothBrush(CommandArgs* existing, MacroFile* file)
{
    return readBrush(existing, file, {66, image::kBrushKindSmooth, image::kCarriesPressure});
}

CommandArgs* readDrawFreehand(CommandArgs* existing, MacroFile* file) { return readDraw(existing, file, 72, 1); }
CommandArgs* readDrawPencil(CommandArgs* existing, MacroFile* file) { return readDraw(existing, file, 73, 0); }

// Reads nothing from the file. The three rotations differ only in the angle, stored as degrees
// times kAngleUnitsPerDegree.
CommandArgs* readRotate90(CommandArgs* existing, MacroFile*)
{
    return fixedRecord<image::RotateArgs>(existing, [](image::RotateArgs& a) {
        a.angle = 90 * image::kAngleUnitsPerDegree;
        a.option = 0;
    });
}
CommandArgs* readRotate180(CommandArgs* existing, MacroFile*)
{
    return fixedRecord<image::RotateArgs>(existing, [](image::RotateArgs& a) {
        a.angle = 180 * image::kAngleUnitsPerDegree;
        a.option = 0;
    });
}
CommandArgs* readRotate270(CommandArgs* existing, MacroFile*)
{
    return fixedRecord<image::RotateArgs>(existing, [](image::RotateArgs& a) {
        a.angle = 270 * image::kAngleUnitsPerDegree;
        a.option = 0;
    });
}

CommandArgs* readMirrorHorizontally(CommandArgs* existing, MacroFile*)
{
    return fixedRecord<image::MirrorArgs>(existing, [](image::MirrorArgs& a) { a.horizontal = 1, a.vertical = 0; });
}
CommandArgs* readMirrorVertically(CommandArgs* existing, MacroFile*)
{
    return fixedRecord<image::MirrorArgs>(existing, [](image::MirrorArgs& a) { a.horizontal = 0, a.vertical = 1; });
}
CommandArgs* readMirrorDiagonally(CommandArgs* existing, MacroFile*)
{
    return fixedRecord<image::MirrorArgs>(existing, [](image::MirrorArgs& a) { a.horizontal = 1, a.vertical = 1; });
}

CommandArgs* readClear(CommandArgs* existing, MacroFile*)
{
    return fixedRecord<image::TintFillArgs>(existing, [](image::TintFillArgs& a) {
        a.opacity = 255;
        a.mergeMode = 0;
        // Reset first, since an existing record may still hold other components; then gray alone
        // is set and completeColor is told to start from it.
        a.color = image::ColorSpec{};
        a.color.gray = 255;
        image::completeColor(a.color, image::kSpaceGray);
    });
}

// Two flags make the four ordering commands, as towardTop/oneStep: up 1/1, down 0/1, to top 1/0,
// to bottom 0/0.
CommandArgs* readOrderObjectsUp(CommandArgs* existing, MacroFile*)
{
    return fixedRecord<image::OrderObjectsArgs>(existing, [](image::OrderObjectsArgs& a) { a.towardTop = 1, a.oneStep = 1; });
}
CommandArgs* readOrderObjectsDown(CommandArgs* existing, MacroFile*)
{
    return fixedRecord<image::OrderObjectsArgs>(existing, [](image::OrderObjectsArgs& a) { a.towardTop = 0, a.oneStep = 1; });
}
CommandArgs* readOrderObjectsToTop(CommandArgs* existing, MacroFile*)
{
    return fixedRecord<image::OrderObjectsArgs>(existing, [](image::OrderObjectsArgs& a) { a.towardTop = 1, a.oneStep = 0; });
}
CommandArgs* readOrderObjectsToBottom(CommandArgs* existing, MacroFile*)
{
    return fixedRecord<image::OrderObjectsArgs>(existing, [](image::OrderObjectsArgs& a) { a.towardTop = 0, a.oneStep = 0; });
}

// The block is only as large as CommandArgs, so it must not be cast to a larger record type.
CommandArgs* readHeaderOnly(CommandArgs* existing, MacroFile*)
{
    return existing ? existing : allocateRecord(sizeof(CommandArgs));
}

// Frees the array and leaves the record to freeRecord. Clearing the pointer makes a second call
// harmless, as free accepts null.
void destroyFreehandMask(CommandArgs* args)
{
    auto* record = static_cast<image::FreehandMaskArgs*>(args);
    std::free(record->points);
    record->points = nullptr;
}

void destroyBrush(CommandArgs* args)
{
    auto* record = static_cast<image::BrushArgs*>(args);
    std::free(record->points);
    record->points = nullptr;
}

void destroyDraw(CommandArgs* args)
{
    auto* record = static_cast<image::DrawArgs*>(args);
    std::free(record->points);
    record->points = nullptr;
}

int copyFreehandMaskArrays(CommandArgs* copy)
{
    auto* record = static_cast<image::FreehandMaskArgs*>(copy);
    // max turns a negative count into 0; converted directly it would become a huge size_t.
    return duplicateArray(record->points, static_cast<std::size_t>(std::max(record->pointCount, 0)));
}

int copyBrushArrays(CommandArgs* copy)
{
    auto* record = static_cast<image::BrushArgs*>(copy);
    // The array holds single values, not points: 10 points of stride 3 make 30 values, or 60
    // bytes.
    std::size_t values = static_cast<std::size_t>(std::max(record->pointCount, 0)) *
                         static_cast<std::size_t>(image::brushPointStride(*record));
    return duplicateArray(record->points, values);
}

int copyDrawArrays(CommandArgs* copy)
{
    auto* record = static_cast<image::DrawArgs*>(copy);
    return duplicateArray(record->points, static_cast<std::size_t>(std::max(record->pointCount, 0)));
}

} // namespace macro
