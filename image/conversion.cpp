#include "image/conversion.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "image/color.h"
#include "image/memory.h"

namespace image {

namespace {

// One per thread: each monitor's saver cycle plays on a thread of its own.
thread_local ConversionState gConversion;


// Bit 7 is the leftmost pixel: pixel 10 is in byte 1 under the mask 0x80 >> 2 = 0x20.
bool bitAt(const std::uint8_t* row, int i) { return (row[i >> 3] & (0x80 >> (i & 7))) != 0; }

// Needs a source palette. setupConversion ensures one by treating a PALETTE source without a
// palette as GRAY, or by choosing copyPixels, which never looks up an entry.
const PaletteEntry& sourceEntry(const ConversionContext& context, std::uint8_t index)
{
    return context.source.palette->entries[index];
}

// The gray value of source pixel i: the weighted gray for RGB and palette entries,
// the lightness for CMYK.
template <PixelType S>
int grayAt(const ConversionContext& context, const std::uint8_t* row, int i)
{
    if constexpr (S == PixelType::Bilevel) {
        return bitAt(row, i) ? 255 : 0;
    } else if constexpr (S == PixelType::Gray) {
        return row[i];
    } else if constexpr (S == PixelType::Palette) {
        const PaletteEntry& e = sourceEntry(context, row[i]);
        // The weights add up to 128, so white stays 255, while pure red gives 9690 >> 7 = 75 and
        // turns black at the BILEVEL threshold.
        return grayValue(e.r, e.g, e.b);
    } else if constexpr (S == PixelType::Rgb) {
        const std::uint8_t* p = row + 3 * i;
        return grayValue(p[0], p[1], p[2]);
    } else {
        const std::uint8_t* p = row + 4 * i;
        return cmykLightness(p[0], p[1], p[2], p[3]);
    }
}

// The RGB colour of source pixel i.
template <PixelType S>
Rgb rgbAt(const ConversionContext& context, const std::uint8_t* row, int i)
{
    if constexpr (S == PixelType::Bilevel) {
        int v = bitAt(row, i) ? 255 : 0;
        return {v, v, v};
    } else if constexpr (S == PixelType::Gray) {
        return {row[i], row[i], row[i]};
    } else if constexpr (S == PixelType::Palette) {
        const PaletteEntry& e = sourceEntry(context, row[i]);
        return {e.r, e.g, e.b};
    } else if constexpr (S == PixelType::Rgb) {
        const std::uint8_t* p = row + 3 * i;
        return {p[0], p[1], p[2]};
    } else {
        const std::uint8_t* p = row + 4 * i;
        return cmykToRgb(p[0], p[1], p[2], p[3]);
    }
}

// Packs one bit per pixel from bit 7 down; a final partial byte keeps its other bits clear.
struct BitWriter {
    std::uint8_t* out;
    std::uint8_t byte = 0;
    int bits = 0;
    void put(bool set)
    {
        if (set)
            byte |= static_cast<std::uint8_t>(0x80 >> bits);
        if (++bits == 8) {
            *out++ = byte;
            byte = 0;
            bits = 0;
        }
    }
    // Has to follow the last put: of 10 pixels, put stores the first eight and the other two reach
    // the row only here. When the count is a multiple of 8 nothing is written, so the byte after
    // the row is left alone.
    void finish()
    {
        if (bits)
            *out = byte;
    }
};

void copyPixels(ConversionContext& context, const std::uint8_t* source, std::uint8_t* target, int, int n)
{
    // A size of 0 means packed bits, rounded up to whole bytes: 10 pixels take 2 bytes.
    const int bytes = bytesPerPixelOf(context.source.type);
    const std::size_t length = bytes == 0 ? static_cast<std::size_t>((n + 7) / 8)
                                          : static_cast<std::size_t>(n) * static_cast<std::size_t>(bytes);
    // memmove allows source and target to be the same row or to overlap.
    std::memmove(target, source, length);
}

template <PixelType S>
void toBilevelThreshold(ConversionContext& context, const std::uint8_t* source, std::uint8_t* target, int, int n)
{
    BitWriter bits{target};
    for (int i = 0; i < n; ++i)
        bits.put(grayAt<S>(context, source, i) >= 128);
    bits.finish();
}

// Error diffusion towards BILEVEL: the shift register of the source kind sends each
// pixel's error either to the next pixel of the row or to the pixel below.
template <PixelType S>
void toBilevelDiffuse(ConversionContext& context, const std::uint8_t* source, std::uint8_t* target, int, int n)
{
    std::int16_t* error = context.errorRow;
    // Held by reference so that the sequence runs on from row to row; restarting it for each row
    // would repeat the same pattern down the picture.
    std::uint32_t& shift = gConversion.bilevelRegisters[static_cast<std::size_t>(context.registerKind)];
    BitWriter bits{target};
    for (int i = 0; i < n; ++i) {
        // error[i] already holds what the row above left here plus what the pixel to the left
        // passed on. Gray 100 with error 40 gives 140, which sets the bit and leaves 140 - 255 =
        // -115 to hand on.
        int v = grayAt<S>(context, source, i) + error[i];
        const bool set = v >= 128;
        if (set)
            v -= 255;
        bits.put(set);
        if (stepShiftRegister(shift)) {
            error[i] = 0;
            // For the last pixel this writes error[n], the spare entry for which the row is
            // allocated one longer than n.
            error[i + 1] = static_cast<std::int16_t>(error[i + 1] + v);
        } else {
            error[i] = static_cast<std::int16_t>(v);
        }
    }
    bits.finish();
}

template <PixelType S>
void toGray(ConversionContext& context, const std::uint8_t* source, std::uint8_t* target, int, int n)
{
    for (int i = 0; i < n; ++i)
        target[i] = static_cast<std::uint8_t>(grayAt<S>(context, source, i));
}

template <PixelType S>
void toRgb(ConversionContext& context, const std::uint8_t* source, std::uint8_t* target, int, int n)
{
    for (int i = 0; i < n; ++i) {
        Rgb c = rgbAt<S>(context, source, i);
        target[3 * i] = static_cast<std::uint8_t>(c.r);
        target[3 * i + 1] = static_cast<std::uint8_t>(c.g);
        target[3 * i + 2] = static_cast<std::uint8_t>(c.b);
    }
}

template <PixelType S>
void toCmyk(ConversionContext& context, const std::uint8_t* source, std::uint8_t* target, int, int n)
{
    for (int i = 0; i < n; ++i) {
        Rgb c = rgbAt<S>(context, source, i);
        // Going through RGB leaves K at 0: gray 200 becomes C = M = Y = 55. CMYK to CMYK is copied
        // instead and so keeps its K.
        Cmyk ink = rgbToCmyk(c.r, c.g, c.b);
        target[4 * i] = static_cast<std::uint8_t>(ink.c);
        target[4 * i + 1] = static_cast<std::uint8_t>(ink.m);
        target[4 * i + 2] = static_cast<std::uint8_t>(ink.y);
        target[4 * i + 3] = static_cast<std::uint8_t>(ink.k);
    }
}

// The two indexes are found once in setupConversion, so this pair needs no inverse table.
void bilevelToPalette(ConversionContext& context, const std::uint8_t* source, std::uint8_t* target, int, int n)
{
    for (int i = 0; i < n; ++i)
        target[i] = bitAt(source, i) ? context.whiteIndex : context.blackIndex;
}

template <PixelType S>
void toPaletteInverse(ConversionContext& context, const std::uint8_t* source, std::uint8_t* target, int, int n)
{
    for (int i = 0; i < n; ++i) {
        Rgb c = rgbAt<S>(context, source, i);
        target[i] = context.inverseTable[inverseCell(c.r, c.g, c.b)];
    }
}

// Pixels where k and the row number have the same parity take the inverse table's
// entry, the others the partner's.
template <PixelType S>
void toPaletteTwoTables(ConversionContext& context, const std::uint8_t* source, std::uint8_t* target, int row, int n)
{
    for (int k = 0; k < n; ++k) {
        Rgb c = rgbAt<S>(context, source, k);
        // The choice forms a checkerboard, so callers must count rows consistently: a row number
        // off by one swaps the two tables for the whole row.
        const std::uint8_t* table = ((k + row) & 1) == 0 ? context.inverseTable : context.partnerTable;
        target[k] = table[inverseCell(c.r, c.g, c.b)];
    }
}

// Error diffusion towards a palette: three channel errors per pixel with a spare
// pixel at each end; 26/64 of the error goes below, 19/64 below left and 19/64 to
// the next pixel (divisions truncate toward zero).
template <PixelType S>
void toPaletteDiffuse(ConversionContext& context, const std::uint8_t* source, std::uint8_t* target, int, int n)
{
    std::int16_t* error = context.errorRow;
    const PaletteEntry* entries = context.target.palette->entries.data();
    for (int k = 0; k < n; ++k) {
        Rgb c = rgbAt<S>(context, source, k);
        // Shifted by one because triple 0 is the spare at the left end; the last pixel's right
        // neighbour is triple n + 1, the spare at the other end.
        const int j = k + 1;
        int v[3] = {c.r + error[3 * j], c.g + error[3 * j + 1], c.b + error[3 * j + 2]};
        // Keeps the sum a valid channel for inverseCell and limits the error passed on to
        // -255..255, so errors cannot build up where the palette lacks a close colour.
        for (int& channel : v)
            channel = std::clamp(channel, 0, 255);
        const std::uint8_t chosen = context.inverseTable[inverseCell(v[0], v[1], v[2])];
        target[k] = chosen;
        const int got[3] = {entries[chosen].r, entries[chosen].g, entries[chosen].b};
        for (int ch = 0; ch < 3; ++ch) {
            const int err = v[ch] - got[ch];
            const int f = err * 19 / 64;
            // The order matters. Triple j has been read, so it is overwritten with the share for
            // the pixel below; triple j - 1 is also finished in this row and collects for the next
            // one, while j + 1 is still to be read in this row. An error of 10 gives 4 below and 2
            // to each side, and the 2 lost to truncation are dropped.
            error[3 * j + ch] = static_cast<std::int16_t>(err * 26 / 64);
            error[3 * (j - 1) + ch] = static_cast<std::int16_t>(error[3 * (j - 1) + ch] + f);
            error[3 * (j + 1) + ch] = static_cast<std::int16_t>(error[3 * (j + 1) + ch] + f);
        }
    }
}

// The converters of one source and target type, by dither method 0..3.
struct ConverterRow {
    PixelType source;
    PixelType target;
    // Which slots use errorRow or partnerTable has to agree with allocateWorkBlocks, which decides
    // from the same method number what to allocate.
    std::array<RowConverter, 4> byMethod;
};

constexpr std::array<RowConverter, 4> allMethods(RowConverter f) { return {f, f, f, f}; }

template <PixelType S, PixelType T>
consteval ConverterRow converterRow()
{
    // PALETTE to PALETTE is left out because the palettes may differ, in which case indexes cannot
    // be copied; setupConversion handles equal palettes before it consults the table.
    if constexpr (S == T && S != PixelType::Palette) {
        return {S, T, allMethods(copyPixels)};
    } else if constexpr (T == PixelType::Bilevel) {
        return {S, T, {toBilevelThreshold<S>, toBilevelThreshold<S>, toBilevelDiffuse<S>, toBilevelThreshold<S>}};
    } else if constexpr (T == PixelType::Gray) {
        return {S, T, allMethods(toGray<S>)};
    } else if constexpr (T == PixelType::Palette && S == PixelType::Bilevel) {
        return {S, T, allMethods(bilevelToPalette)};
    } else if constexpr (T == PixelType::Palette) {
        return {S, T, {toPaletteDiffuse<S>, toPaletteInverse<S>, toPaletteDiffuse<S>, toPaletteTwoTables<S>}};
    } else if constexpr (T == PixelType::Rgb) {
        return {S, T, allMethods(toRgb<S>)};
    } else {
        return {S, T, allMethods(toCmyk<S>)};
    }
}

template <std::size_t... I>
consteval std::array<ConverterRow, sizeof...(I)> makeConverters(std::index_sequence<I...>)
{
    // Entry 7, for example, is source 7 / 5 = 1 and target 7 % 5 = 2.
    return {converterRow<static_cast<PixelType>(I / kPixelTypeCount), static_cast<PixelType>(I % kPixelTypeCount)>()...};
}

// Row source x 5 + target.
constexpr auto kConverters = makeConverters(std::make_index_sequence<kPixelTypeCount * kPixelTypeCount>{});
// setupConversion subscripts the table with this same formula and does not compare types, so an
// entry out of place would silently run the wrong converter.
static_assert(keyedInOrder(kConverters, [](const ConverterRow& row) {
    return index(row.source) * kPixelTypeCount + index(row.target);
}));

bool validType(PixelType type) { return index(type) >= 0 && index(type) < kPixelTypeCount; }

bool needsInverseTable(PixelType source, PixelType target)
{
    return target == PixelType::Palette && source != PixelType::Bilevel;
}

// Work blocks a converter needs, and 0 when one cannot be had.
int allocateWorkBlocks(ConversionContext& context, PixelType source, PixelType target, int method)
{
    // Relies on context.n and the target palette being set already. On failure, blocks obtained so
    // far stay in the context for the caller to release.
    const auto n = static_cast<std::uint64_t>(context.n);
    if (target == PixelType::Bilevel && source != PixelType::Bilevel && method == kDitherBilevelDiffuse) {
        context.errorRow = static_cast<std::int16_t*>(allocateBlock((n + 1) * sizeof(std::int16_t)));
        return context.errorRow != nullptr;
    }
    if (!needsInverseTable(source, target))
        return 1;
    const Palette* palette = context.target.palette;
    context.inverseTable = buildInverseTable(palette->entries.data(), palette->count, nullptr, nullptr);
    if (!context.inverseTable)
        return 0;
    if (method == kDitherTwoTables) {
        context.partnerTable = static_cast<std::uint8_t*>(allocateBlock(kInverseTableSize));
        if (!context.partnerTable)
            return 0;
        buildPartnerTable(palette->entries.data(), context.inverseTable, context.partnerTable);
    } else if (method == kDitherDiffuse || method == kDitherBilevelDiffuse) {
        // Three channels for each of n pixels and two spares: 100 pixels take 306 values.
        context.errorRow = static_cast<std::int16_t*>(allocateBlock(3 * (n + 2) * sizeof(std::int16_t)));
        if (!context.errorRow)
            return 0;
    }
    return 1;
}

} // namespace

ConversionState& conversionState() { return gConversion; }

void resetConversionState() { gConversion = ConversionState{}; }

// Returns 1 when the context is ready and 0 on a bad type, a negative n or lack of memory, with
// the converter left null. The formats are copied but their palettes are only pointed to, so these
// must stay alive and unchanged while rows are converted.
int setupConversion(ConversionContext& context, const PixelFormat& source, const PixelFormat& target, int n,
                    int ditherMethod)
{
    // Frees the blocks of an earlier setup, so a context can be reused; its block pointers must be
    // null or its own on entry.
    releaseConversion(context);
    context.converter = nullptr;
    if (!validType(source.type) || !validType(target.type) || n < 0)
        return 0;
    context.source = source;
    context.target = target;
    context.n = n;
    context.ditherMethod = ditherMethod;

    // A palette side without a palette reads and writes gray levels.
    PixelType from = source.type;
    PixelType to = target.type;
    const bool samePalettes = palettesEqual(source.palette, target.palette);
    if (from == PixelType::Palette && !source.palette && (to != from || !samePalettes))
        from = PixelType::Gray;
    // Tests source.type rather than from, which the step above may have changed to GRAY. Two
    // PALETTE sides that count as equal keep their type and reach the plain copy below.
    if (to == PixelType::Palette && !target.palette && (to != source.type || !samePalettes))
        to = PixelType::Gray;
    context.source.type = from;
    context.target.type = to;

    // Copying keeps every index as it is, where a lookup by colour could move a pixel to another
    // entry of the same colour. No work blocks are needed, and the dither method plays no part.
    if (from == PixelType::Palette && to == PixelType::Palette && samePalettes) {
        context.converter = copyPixels;
        return 1;
    }
    // An unknown method counts as kDitherNone, which also keeps the subscript of byMethod in
    // range.
    const int method = ditherMethod >= 0 && ditherMethod <= 3 ? ditherMethod : kDitherNone;
    // Held at 0 or above because it subscripts the registers.
    context.registerKind = std::max(index(from) - 1, 0);
    if (!allocateWorkBlocks(context, from, to, method)) {
        releaseConversion(context);
        return 0;
    }
    if (from == PixelType::Bilevel && to == PixelType::Palette) {
        context.whiteIndex = static_cast<std::uint8_t>(nearestPaletteIndex(target.palette, 255, 255, 255));
        context.blackIndex = static_cast<std::uint8_t>(nearestPaletteIndex(target.palette, 0, 0, 0));
    }
    context.converter = kConverters[static_cast<std::size_t>(index(from) * kPixelTypeCount + index(to))]
                            .byMethod[static_cast<std::size_t>(method)];
    return 1;
}

// Does nothing when setup failed or the context has been released. The row number matters only to
// the two-table method.
void convertRow(ConversionContext& context, const std::uint8_t* source, std::uint8_t* target, int row, int n)
{
    if (!context.converter || !source || !target)
        return;
    // The work rows were made for context.n pixels.
    n = std::clamp(n, 0, context.n);
    if (n > 0)
        context.converter(context, source, target, row, n);
}

// Clearing the pointers makes a second call harmless and stops convertRow from using freed blocks.
void releaseConversion(ConversionContext& context)
{
    freeBlock(context.inverseTable);
    freeBlock(context.partnerTable);
    freeBlock(context.errorRow);
    context.inverseTable = nullptr;
    context.partnerTable = nullptr;
    context.errorRow = nullptr;
    context.converter = nullptr;
}

} // namespace image
