/*
 * Creates pixel buffers and moves rows, spans and fills through them. Row addresses come from
 * pixelPointer, which lays a pending background when a row is first reached and sends rows outside
 * the buffer to a scratch row. BILEVEL pixels are handled one byte each in a single unpack area
 * per buffer: rowPixels expands a run into it, and a run taken for writing reaches the packed
 * pixels when flushUnpackedRow packs it, on a direct call or when rowPixels moves to another run.
 * A pointer into that area is therefore good just until a different run is requested.
 */
#include "image/pixel_buffer.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "image/memory.h"

namespace image {

namespace {

// Everything that differs between pixel types, one row per type.
struct PixelTypeInfo {
    PixelType type;
    int bytesPerPixel;    // 0 for BILEVEL: eight pixels share a byte
    int spanBytes;        // bytes per pixel of a span (BILEVEL spans hold one byte per pixel)
    std::int64_t (*stride)(std::int64_t width);
};

// Looked up by type number, which the assertion below ties to the row order. Strides are computed
// in 64 bits so that an oversized width can be rejected instead of wrapping.
constexpr std::array<PixelTypeInfo, kPixelTypeCount> kPixelTypes{{
    {PixelType::Bilevel, 0, 1, [](std::int64_t w) { return (w + 7) / 8; }},
    {PixelType::Gray, 1, 1, [](std::int64_t w) { return w; }},
    {PixelType::Palette, 1, 1, [](std::int64_t w) { return w; }},
    {PixelType::Rgb, 3, 3, [](std::int64_t w) { return 3 * w; }},
    {PixelType::Cmyk, 4, 4, [](std::int64_t w) { return 4 * w; }},
}};
static_assert(keyedInOrder(kPixelTypes, [](const PixelTypeInfo& row) { return index(row.type); }));

bool validType(PixelType type) { return index(type) >= 0 && index(type) < kPixelTypeCount; }

// There is no range check here, so an unknown type must be turned away with validType first.
const PixelTypeInfo& infoOf(PixelType type) { return kPixelTypes[static_cast<std::size_t>(index(type))]; }

// The header block holds the record, then the scratch row, the unpack area and the
// row flags, all byte arrays.
constexpr std::int64_t kHeaderRecordBytes = sizeof(PixelBuffer);

// Room for a whole unpacked row, padding bits included: a BILEVEL width of 10 has stride 2 and
// gets 2 x 8 + 4 = 20 bytes.
std::int64_t unpackAreaBytes(PixelType type, std::int64_t stride)
{
    return type == PixelType::Bilevel ? stride * 8 + 4 : 0;
}

// Source pixel for target pixel t of a resampled run: floor(s x (t + 0.5)), and t
// itself when s is 1, kept inside the source run.
int sourceIndex(double s, bool same, std::int64_t t, int sourceCount)
{
    if (same)
        return static_cast<int>(t);
    // Reducing 4 pixels to 2 gives s = 2 and picks pixels 1 and 3; enlarging 2 to 4 gives s = 0.5
    // and picks 0, 0, 1, 1.
    auto i = static_cast<std::int64_t>(std::floor(s * (static_cast<double>(t) + 0.5)));
    return static_cast<int>(std::clamp<std::int64_t>(i, 0, sourceCount - 1));
}

// Works in whole bytes, so `unpacked` must be readable up to the next multiple of eight pixels.
// Values from 128 up set a bit, the leftmost pixel in the highest one: 255, 0, 0, 0, 0, 0, 0, 200
// packs to 0x81.
void packRun(const std::uint8_t* unpacked, std::uint8_t* packed, int pixels)
{
    for (int i = 0; i < pixels; i += 8) {
        std::uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (unpacked[i + bit] >= 128)
                byte |= static_cast<std::uint8_t>(0x80 >> bit);
        packed[i / 8] = byte;
    }
}

void unpackRun(const std::uint8_t* packed, std::uint8_t* unpacked, int pixels)
{
    for (int i = 0; i < pixels; ++i)
        unpacked[i] = (packed[i / 8] & (0x80 >> (i % 8))) ? 255 : 0;
}

// Address of column x of row y in span layout (one byte per BILEVEL pixel), for a
// run of `count` pixels that lies inside the row.
std::uint8_t* spanPointer(PixelBuffer* buffer, int x, int y, bool forWriting, int count)
{
    if (buffer->type == PixelType::Bilevel)
        return rowPixels(buffer, x, y, forWriting, count);
    return pixelPointer(buffer, x, y);
}

} // namespace

// Palettes are compared by content, so two buffers holding separate but equal palettes match.
bool formatsEqual(const PixelFormat& a, const PixelFormat& b)
{
    return a.type == b.type && palettesEqual(a.palette, b.palette);
}

int bytesPerPixelOf(PixelType type) { return validType(type) ? infoOf(type).bytesPerPixel : -1; }

std::int64_t strideOf(PixelType type, std::int64_t width) { return validType(type) ? infoOf(type).stride(width) : -1; }

// Uses two blocks, one for the header with its byte arrays and one for the pixels. A PALETTE
// buffer gets its own copy of `palette`, or an empty palette for null; the other types ignore the
// argument. An unknown type, a side below 1, a stride above INT_MAX or a lack of memory gives
// null.
PixelBuffer* createPixelBuffer(PixelType type, const Palette* palette, int width, int height, int resolution)
{
    if (!validType(type) || width < 1 || height < 1)
        return nullptr;
    const std::int64_t stride = strideOf(type, width);
    if (stride > INT_MAX)
        return nullptr;
    const std::int64_t unpack = unpackAreaBytes(type, stride);
    const std::int64_t headerBytes = kHeaderRecordBytes + stride + unpack + height;
    // stride < 2^31 and height < 2^31, so the product fits 64 bits.
    const std::uint64_t pixelBytes = static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(height);
    // Both blocks are tested as one sum before either is allocated.
    if (!fitsInMemory(pixelBytes + static_cast<std::uint64_t>(headerBytes)))
        return nullptr;

    auto* header = static_cast<std::uint8_t*>(allocateBlock(static_cast<std::uint64_t>(headerBytes)));
    if (!header)
        return nullptr;
    auto* buffer = new (header) PixelBuffer{};
    buffer->type = type;
    buffer->bytesPerPixel = infoOf(type).bytesPerPixel;
    buffer->width = width;
    buffer->height = height;
    buffer->stride = static_cast<int>(stride);
    buffer->resolution = resolution > 0 ? resolution : 75;
    buffer->fillByte = kNoFill;
    buffer->scratchRow = header + kHeaderRecordBytes;
    buffer->unpackArea = unpack ? buffer->scratchRow + stride : nullptr;
    buffer->rowFlags = buffer->scratchRow + stride + unpack;
    buffer->unpackedRow = -1;

    if (type == PixelType::Palette) {
        buffer->palette = palette ? copyPalette(palette) : newPalette();
        if (!buffer->palette) {
            releasePixelBuffer(buffer);
            return nullptr;
        }
    }
    std::memset(buffer->scratchRow, buffer->fillByte, static_cast<std::size_t>(stride));
    buffer->pixels = static_cast<std::uint8_t*>(allocateBlock(pixelBytes));
    if (!buffer->pixels) {
        releasePixelBuffer(buffer);
        return nullptr;
    }
    return buffer;
}

// The palette and pixel pointers are read from the record, so they go before the header block,
// which also takes the scratch row, unpack area and row flags with it.
void releasePixelBuffer(PixelBuffer* buffer)
{
    if (!buffer)
        return;
    releasePalette(buffer->palette);
    freeBlock(buffer->pixels);
    buffer->~PixelBuffer();
    freeBlock(buffer);
}

// These queries answer -1 for a null buffer, since 0 is a real answer: the bytes per pixel of
// BILEVEL.
int bufferType(const PixelBuffer* buffer) { return buffer ? index(buffer->type) : -1; }
int bufferBytesPerPixel(const PixelBuffer* buffer) { return buffer ? buffer->bytesPerPixel : -1; }
int bufferWidth(const PixelBuffer* buffer) { return buffer ? buffer->width : -1; }
int bufferHeight(const PixelBuffer* buffer) { return buffer ? buffer->height : -1; }
int bufferStride(const PixelBuffer* buffer) { return buffer ? buffer->stride : -1; }
int bufferResolution(const PixelBuffer* buffer) { return buffer ? buffer->resolution : -1; }
Palette* bufferPalette(const PixelBuffer* buffer) { return buffer ? buffer->palette : nullptr; }

// The palette is lent, not copied, so the format must not outlive the buffer.
PixelFormat bufferFormat(const PixelBuffer* buffer)
{
    if (!buffer)
        return {static_cast<PixelType>(-1), nullptr};
    return {buffer->type, buffer->palette};
}

// Stores the value as given, without the default of 75 that creation puts in place of a
// non-positive one.
int setResolution(PixelBuffer* buffer, int resolution)
{
    if (!buffer)
        return -1;
    int old = buffer->resolution;
    buffer->resolution = resolution;
    return old;
}

// Belongs before the first use of any row. Rows touched while no fill byte is set are not flagged,
// so a fill byte set later would overwrite them on their next access.
void setFillByte(PixelBuffer* buffer, std::uint8_t value)
{
    if (buffer)
        buffer->fillByte = value;
}

// An existing palette is overwritten in place, so pointers obtained from bufferPalette stay valid
// but see the new entries.
int setPalette(PixelBuffer* buffer, const Palette* palette)
{
    if (!buffer || !palette)
        return 0;
    if (!buffer->palette) {
        buffer->palette = newPalette();
        if (!buffer->palette)
            return 0;
    }
    assignPalette(buffer->palette, *palette);
    return 1;
}

// For BILEVEL, x counts packed bytes rather than pixels. It is not range checked for any type.
std::uint8_t* pixelPointer(PixelBuffer* buffer, int x, int y)
{
    if (!buffer)
        return nullptr;
    // Outside rows share this one row and x is ignored, so writes to them miss the image and reads
    // see whatever was last put there.
    if (y < 0 || y >= buffer->height)
        return buffer->scratchRow;
    std::uint8_t* row = buffer->pixels + static_cast<std::ptrdiff_t>(y) * buffer->stride;
    // The fill is laid before the address is handed out, so a caller that only reads still sees
    // the background; a read can therefore modify the buffer.
    if (buffer->fillByte != kNoFill && buffer->rowFlags[y] == 0) {
        buffer->rowFlags[y] = 1;
        std::memset(row, buffer->fillByte, static_cast<std::size_t>(buffer->stride));
    }
    int step = buffer->type == PixelType::Bilevel ? 1 : buffer->bytesPerPixel;
    return row + static_cast<std::ptrdiff_t>(x) * step;
}

void flushUnpackedRow(PixelBuffer* buffer)
{
    if (!buffer || buffer->unpackedRow < 0)
        return;
    int row = buffer->unpackedRow;
    // Cleared so that a second flush does not pack the same run again.
    buffer->unpackedRow = -1;
    packRun(buffer->unpackArea, pixelPointer(buffer, buffer->unpackedFirstByte, row), buffer->unpackedCount);
}

// A `count` of 0 means up to the end of the row. For BILEVEL the result points into the unpack
// area, and is null when the run holds no pixel of the row; the other types get the direct pixel
// address, and the caller must keep x inside the row.
std::uint8_t* rowPixels(PixelBuffer* buffer, int x, int y, bool forWriting, int count, int* available)
{
    if (!buffer) {
        if (available)
            *available = 0;
        return nullptr;
    }
    if (buffer->type != PixelType::Bilevel) {
        if (available) {
            int n = buffer->width - x;
            *available = count == 0 ? n : std::min(count, n);
        }
        return pixelPointer(buffer, x, y);
    }

    // A run left of the row has no bytes to unpack.
    int n = x < 0 ? 0 : (count == 0 ? buffer->width - x : std::min(count, buffer->width - x));
    if (available)
        *available = n;
    if (n <= 0)
        return nullptr;
    const int firstByte = x / 8;
    // The run is widened to whole bytes so that packing it back keeps the neighbouring pixels.
    // With x = 5 and n = 10 it covers pixels 5 to 14, so bytes 0 and 1 are unpacked as 16 pixels
    // and the caller gets the address of the sixth.
    const int pixels = n == 1 ? 8 : ((x + n - 1) & ~7) - (x & ~7) + 8;
    // The same run is still pending, so the live area is handed back; unpacking it again would
    // lose writes that have not been packed yet.
    if (buffer->unpackedRow == y && buffer->unpackedFirstByte == firstByte && buffer->unpackedCount == pixels)
        return buffer->unpackArea + x % 8;
    // Must come before the row is read and the area overwritten, because the pending run may
    // overlap the new one.
    flushUnpackedRow(buffer);
    const std::uint8_t* raw = pixelPointer(buffer, firstByte, y);
    // A run taken for reading is not recorded, so changes made through its pointer are not packed
    // back. Rows outside the buffer are left out for the same effect.
    if (forWriting && y >= 0 && y < buffer->height) {
        buffer->unpackedRow = y;
        buffer->unpackedFirstByte = firstByte;
        buffer->unpackedCount = pixels;
    }
    unpackRun(raw, buffer->unpackArea, pixels);
    return buffer->unpackArea + x % 8;
}

// Scales `sourceCount` columns starting at x to `destinationCount` pixels in span layout. Target
// pixels whose column lies outside the buffer keep their old contents, so the caller must prepare
// them; that still returns 1, and 0 is kept for unusable arguments.
int readSpan(PixelBuffer* buffer, int x, int y, int sourceCount, std::uint8_t* destination, int destinationCount)
{
    if (!buffer || !destination || sourceCount < 1 || destinationCount < 1)
        return 0;
    if (y < 0 || y >= buffer->height)
        return 1;
    const std::int64_t first = std::max<std::int64_t>(x, 0);
    const std::int64_t last = std::min<std::int64_t>(static_cast<std::int64_t>(x) + sourceCount - 1, buffer->width - 1);
    if (first > last)
        return 1;
    const std::uint8_t* row = spanPointer(buffer, static_cast<int>(first), y, false, static_cast<int>(last - first + 1));
    const int bytes = infoOf(buffer->type).spanBytes;
    const double s = static_cast<double>(sourceCount) / destinationCount;
    const bool same = sourceCount == destinationCount;
    if (same) {
        // With x = -2 and five pixels in a wide enough row, first is 0 and last is 2, so two
        // target pixels are skipped and three are copied.
        std::memcpy(destination + static_cast<std::ptrdiff_t>(first - x) * bytes, row,
                    static_cast<std::size_t>(last - first + 1) * bytes);
        return 1;
    }
    for (int i = 0; i < destinationCount; ++i) {
        std::int64_t column = static_cast<std::int64_t>(x) + sourceIndex(s, same, i, sourceCount);
        if (column < first || column > last)
            continue;
        std::memcpy(destination + static_cast<std::ptrdiff_t>(i) * bytes, row + (column - first) * bytes,
                    static_cast<std::size_t>(bytes));
    }
    return 1;
}

// Target columns outside the row are dropped. A BILEVEL result waits in the unpack area until it
// is flushed, where values from 128 up become set bits.
int writeSpan(PixelBuffer* buffer, int x, int y, int destinationCount, const std::uint8_t* source, int sourceCount)
{
    if (!buffer || !source || sourceCount < 1 || destinationCount < 1)
        return 0;
    if (y < 0 || y >= buffer->height)
        return 1;
    const std::int64_t first = std::max<std::int64_t>(x, 0);
    const std::int64_t last =
        std::min<std::int64_t>(static_cast<std::int64_t>(x) + destinationCount - 1, buffer->width - 1);
    if (first > last)
        return 1;
    std::uint8_t* row = spanPointer(buffer, static_cast<int>(first), y, true, static_cast<int>(last - first + 1));
    const int bytes = infoOf(buffer->type).spanBytes;
    const double s = static_cast<double>(sourceCount) / destinationCount;
    const bool same = sourceCount == destinationCount;
    if (same) {
        std::memcpy(row, source + static_cast<std::ptrdiff_t>(first - x) * bytes,
                    static_cast<std::size_t>(last - first + 1) * bytes);
        return 1;
    }
    for (std::int64_t c = first; c <= last; ++c) {
        // c - x counts from the unclipped start of the span, so cutting off its left part does not
        // shift the scaling.
        int from = sourceIndex(s, same, c - x, sourceCount);
        std::memcpy(row + (c - first) * bytes, source + static_cast<std::ptrdiff_t>(from) * bytes,
                    static_cast<std::size_t>(bytes));
    }
    return 1;
}

// The buffer supplies just its type. For one-byte types `n` is a byte count, which in a raw
// BILEVEL row means packed bytes of eight pixels each.
void fillPixels(const PixelBuffer* buffer, std::uint32_t packedValue, std::uint8_t* address, int n)
{
    if (!buffer || !address || n <= 0)
        return;
    const int bytes = infoOf(buffer->type).spanBytes;
    if (bytes == 1) {
        std::memset(address, static_cast<int>(packedValue & 0xFF), static_cast<std::size_t>(n));
        return;
    }
    // The lowest byte comes first whatever the host's byte order: 0x030201 writes 1, 2, 3 for RGB.
    std::uint8_t pixel[4];
    for (int i = 0; i < 4; ++i)
        pixel[i] = static_cast<std::uint8_t>(packedValue >> (8 * i));
    for (int i = 0; i < n; ++i)
        std::memcpy(address + static_cast<std::ptrdiff_t>(i) * bytes, pixel, static_cast<std::size_t>(bytes));
}

// Copies the stored bytes as they are. Matching stride and height is enough to pass; pixel types
// and palettes are not compared.
int copyRow(PixelBuffer* from, PixelBuffer* to, int y)
{
    if (!from || !to || from->stride != to->stride || from->height != to->height)
        return 0;
    std::memmove(pixelPointer(to, 0, y), pixelPointer(from, 0, y), static_cast<std::size_t>(from->stride));
    return 1;
}

int swapRow(PixelBuffer* a, PixelBuffer* b, int y)
{
    if (!a || !b || a->stride != b->stride || a->height != b->height)
        return 0;
    const auto bytes = static_cast<std::size_t>(a->stride);
    std::uint8_t* rowA = pixelPointer(a, 0, y);
    std::uint8_t* rowB = pixelPointer(b, 0, y);
    // The scratch row of `b` serves as the temporary, so its previous contents are lost.
    std::memmove(b->scratchRow, rowA, bytes);
    std::memmove(rowA, rowB, bytes);
    std::memmove(rowB, b->scratchRow, bytes);
    return 1;
}

} // namespace image
