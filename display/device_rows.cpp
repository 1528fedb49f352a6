#include "display/device_rows.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "display/converters.h"
#include "display/dithers.h"
#include "display/thresholds.h"
#include "simd/level.h"

namespace display {

namespace {

using platform::Pixel;

void putRun(Pixel* out, const Pixel* colours, const std::uint8_t* values, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = colours[values[i]];
}

void trueColourRow(const DeviceRows& rows, const std::uint8_t* src, int count, Pixel* out)
{
    // One-byte sources were resolved to pixels for all 256 values in beginDeviceRows, so they need
    // only a lookup.
    if (rows.kind == SourceKind::Colour)
        platform::rgbToPixels(src, out, count);
    else
        putRun(out, rows.colours.data(), src, count);
}

void cubeDitherRow(const DeviceRows& rows, const std::uint8_t* src, int count, int x, int y, Pixel* out)
{
    const auto& thresholds = thresholdRow(y);
    const auto& levels = ditheredLevels6();
    const std::uint8_t* byColumn[16];
    // The thresholds repeat every 16 device columns, so the level table of each column is picked
    // once per row. The mask also keeps a negative x + j within 0 to 15.
    for (int j = 0; j < 16; ++j)
        byColumn[j] = levels[thresholds[(x + j) & 15]].data();
    std::uint8_t values[256];
    for (int done = 0; done < count;) {
        // Runs of 256 pixels keep the index buffer on the stack. The column below uses done + i,
        // the position in the whole row, so the pattern continues across runs.
        int n = std::min(256, count - done);
        for (int i = 0; i < n; ++i, src += 3) {
            const std::uint8_t* l = byColumn[(done + i) & 15];
            // The cube starts at index 10, with red weighing 36 and green 6: levels (5, 0, 2) give
            // 10 + 180 + 0 + 2 = 192. Levels reach 5 at most, so the largest index is 225 and fits
            // the byte.
            values[i] = static_cast<std::uint8_t>(10 + 36 * l[src[0]] + 6 * l[src[1]] + l[src[2]]);
        }
        putRun(out, rows.colours.data(), values, n);
        out += n;
        done += n;
    }
}

void sixteenRow(const DeviceRows& rows, const std::uint8_t* src, int count, int x, int y, Pixel* out)
{
    const auto& thresholds = thresholdRow(y);
    std::uint8_t byColumn[16];
    for (int j = 0; j < 16; ++j)
        byColumn[j] = thresholds[(x + j) & 15];
    std::uint8_t values[256];
    for (int done = 0; done < count;) {
        int n = std::min(256, count - done);
        // One threshold serves all three channels of a pixel, and sixteenColour returns a single
        // index for them together.
        for (int i = 0; i < n; ++i, src += 3)
            values[i] = static_cast<std::uint8_t>(sixteenColour(src[0], src[1], src[2], byColumn[(done + i) & 15]));
        putRun(out, rows.colours.data(), values, n);
        out += n;
        done += n;
    }
}


// The per-channel dithers work on the bytes of pixel words: every channel of a pixel
// has the same threshold, so their order in the word does not matter, and the
// word's zero top byte stays zero (it exceeds no bound). The thresholds of the bytes
// of 32 pixels (two threshold periods) starting at device column x:
constexpr int kPatternBytes = 128;

template <typename Of>
void bytePattern(int x, int y, std::uint8_t* pattern, Of of)
{
    const auto& thresholds = thresholdRow(y);
    // Each threshold fills the four bytes of one pixel: with x = 5, bytes 0 to 3 use column 5 and
    // bytes 44 to 47 column 0.
    for (int j = 0; j < kPatternBytes; ++j)
        pattern[j] = static_cast<std::uint8_t>(of(thresholds[(x + j / 4) & 15]));
}

// Every byte of the row on its own, a pattern's length at a time so that the loop
// works on whole vectors.
template <typename Byte>
void byteRun(const std::uint8_t* src, int bytes, const std::uint8_t* pattern, std::uint8_t* out, Byte byte)
{
    int j = 0;
    for (; j + kPatternBytes <= bytes; j += kPatternBytes)
        for (int k = 0; k < kPatternBytes; ++k)
            out[j + k] = byte(src[j + k], pattern[k]);
    // The rest starts where a whole pattern ended, so k begins at 0 again.
    for (int k = 0; j + k < bytes; ++k)
        out[j + k] = byte(src[j + k], pattern[k]);
}

// ditheredChannel6 on bytes: every bound 51 k + base stays within 254.
std::uint8_t cubeByte(std::uint8_t v, std::uint8_t base)
{
    std::uint8_t level = 0;
    // Each bound exceeded adds one step of 51. With base 20 the bounds are 20, 71, 122, 173 and
    // 224, so v = 130 passes three and gives 153.
    for (std::uint8_t k = 0; k < 5; ++k)
        level = static_cast<std::uint8_t>(level + (v > static_cast<std::uint8_t>(51 * k + base) ? 51 : 0));
    return level;
}

std::uint8_t sixteenByte(std::uint8_t v, std::uint8_t t) { return static_cast<std::uint8_t>(v >= t ? 255 : 0); }

#if defined(__x86_64__)
// The same with 32-byte vectors where the processor has them, straight from the
// source's bytes: eight pixels at a time are made into words and dithered. Bytes
// compare as signed after their top bit is flipped.

// Eight source pixels (24 bytes; 28 must be readable) as words: B, G, R, 0 in memory.
__attribute__((target("avx2"))) inline __m256i eightPixels(const std::uint8_t* in)
{
    const __m256i order = _mm256_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1, 2, 1, 0, -1, 5, 4,
                                           3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    // The shuffle works within each 16-byte half, so the second half is loaded from source byte
    // 12, where pixel 4 starts, and the same order serves both. An index of -1 writes the zero top
    // byte.
    __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12)), 1);
    return _mm256_shuffle_epi8(both, order);
}

// The portable rule for the pixels the vectors leave at the end of a row.
template <typename Byte>
void channelTail(const std::uint8_t* src, int from, int count, const std::uint8_t* pattern, Pixel* out, Byte byte)
{
    for (int i = from; i < count; ++i) {
        const std::uint8_t* p = src + 3LL * i;
        // The pattern holds 32 pixels of four equal bytes: pixel 35 takes the threshold at byte
        // 12. Indexing by i, not from the tail's start, keeps the row's phase.
        const std::uint8_t t = pattern[(i & 31) * 4];
        out[i] = static_cast<Pixel>(byte(p[0], t)) << 16 | static_cast<Pixel>(byte(p[1], t)) << 8 | byte(p[2], t);
    }
}

__attribute__((target("avx2"))) void cubeRowWide(const std::uint8_t* src, int count, const std::uint8_t* pattern,
                                                 Pixel* out)
{
    alignas(32) std::uint8_t bounds[5][kPatternBytes];
    // Flipping the top bit turns unsigned order into signed order, 0 becoming -128 and 255
    // becoming 127. Bounds and source bytes must both be flipped for the comparison to hold.
    for (int k = 0; k < 5; ++k)
        for (int j = 0; j < kPatternBytes; ++j)
            bounds[k][j] = static_cast<std::uint8_t>((51 * k + pattern[j]) ^ 0x80);
    const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
    // Maps a level of 0 to 5 to its channel value. The list stands twice because the shuffle looks
    // up within each 16-byte half.
    const __m256i levels = _mm256_setr_epi8(0, 51, 102, static_cast<char>(153), static_cast<char>(204),
                                            static_cast<char>(255), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 51, 102,
                                            static_cast<char>(153), static_cast<char>(204), static_cast<char>(255),
                                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    int i = 0;
    // Each step uses 8 pixels but needs 10 left: eightPixels reads 28 bytes, and ten pixels
    // guarantee 30. With a limit of 8 the last load could read past the row.
    for (; i + 10 <= count; i += 8) {
        // i moves in steps of 8, so c is 0, 32, 64 or 96, as the aligned loads require.
        const int c = (i & 31) * 4;
        __m256i v = _mm256_xor_si256(eightPixels(src + 3LL * i), flip);
        __m256i level = _mm256_setzero_si256();
        // The comparison gives -1 for each byte above its bound, so subtracting it counts the
        // bounds passed. The zero top byte passes none, stays at level 0 and maps back to 0.
        for (int k = 0; k < 5; ++k)
            level = _mm256_sub_epi8(
                level, _mm256_cmpgt_epi8(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(bounds[k] + c))));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_shuffle_epi8(levels, level));
    }
    channelTail(src, i, count, pattern, out, cubeByte);
}

__attribute__((target("avx2"))) void sixteenRowWide(const std::uint8_t* src, int count,
                                                    const std::uint8_t* pattern, Pixel* out)
{
    // v >= t is v > t - 1: thresholds are never 0.
    alignas(32) std::uint8_t below[kPatternBytes];
    for (int j = 0; j < kPatternBytes; ++j)
        below[j] = static_cast<std::uint8_t>((pattern[j] - 1) ^ 0x80);
    const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
    int i = 0;
    for (; i + 10 <= count; i += 8) {
        __m256i v = _mm256_xor_si256(eightPixels(src + 3LL * i), flip);
        __m256i t = _mm256_load_si256(reinterpret_cast<const __m256i*>(below + (i & 31) * 4));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_cmpgt_epi8(v, t));
    }
    channelTail(src, i, count, pattern, out, sixteenByte);
}

#endif

// Pixels made from the source a chunk at a time, then dithered byte by byte into
// the row; a chunk is a whole number of patterns.
constexpr int kChunkPixels = 256;
// 256 pixels are 1024 bytes, or eight patterns, so every chunk can start at the pattern's first
// byte without shifting the dither.
static_assert(kChunkPixels * 4 % kPatternBytes == 0);

template <typename Byte>
void channelRow(const std::uint8_t* src, int count, const std::uint8_t* pattern, Pixel* out, Byte byte)
{
    Pixel words[kChunkPixels];
    for (int done = 0; done < count; done += kChunkPixels) {
        int n = std::min(kChunkPixels, count - done);
        platform::rgbToPixels(src + 3LL * done, words, n);
        byteRun(reinterpret_cast<const std::uint8_t*>(words), 4 * n, pattern,
                reinterpret_cast<std::uint8_t*>(out + done), byte);
    }
}

// A row of a few pixels (a small dab's) straight from the thresholds, without
// first making the pattern that a long row repeats.
constexpr int kShortRow = 16;

template <typename Of, typename Byte>
void shortChannelRow(const std::uint8_t* src, int count, int x, int y, Pixel* out, Of of, Byte byte)
{
    const auto& thresholds = thresholdRow(y);
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* p = src + 3LL * i;
        const auto t = static_cast<std::uint8_t>(of(thresholds[(x + i) & 15]));
        out[i] = static_cast<Pixel>(byte(p[0], t)) << 16 | static_cast<Pixel>(byte(p[1], t)) << 8 | byte(p[2], t);
    }
}

void cubeChannelRow(const std::uint8_t* src, int count, int x, int y, Pixel* out)
{
    if (count < kShortRow)
        return shortChannelRow(src, count, x, y, out, cubeBase6, cubeByte);
    alignas(32) std::uint8_t pattern[kPatternBytes];
    bytePattern(x, y, pattern, cubeBase6);
#if defined(__x86_64__)
    if (simd::atLeast(simd::Level::Avx2))
        return cubeRowWide(src, count, pattern, out);
#endif
    channelRow(src, count, pattern, out, cubeByte);
}

void sixteenChannelRow(const std::uint8_t* src, int count, int x, int y, Pixel* out)
{
    auto same = [](int t) { return t; };
    if (count < kShortRow)
        return shortChannelRow(src, count, x, y, out, same, sixteenByte);
    alignas(32) std::uint8_t pattern[kPatternBytes];
    bytePattern(x, y, pattern, same);
#if defined(__x86_64__)
    if (simd::atLeast(simd::Level::Avx2))
        return sixteenRowWide(src, count, pattern, out);
#endif
    channelRow(src, count, pattern, out, sixteenByte);
}

// Whether the shown colour of every dither result is made of per-channel values.
bool channelsIndependent(const DeviceRows& rows)
{
    auto rgb = [](int r, int g, int b) { return static_cast<Pixel>(r << 16 | g << 8 | b); };
    if (rows.cubeDither) {
        // All 216 entries must match exactly. If the device shows even one differently, a pixel's
        // colour depends on its three levels together and must come from the colour table.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    if (rows.colours[10 + 36 * r + 6 * g + b] != rgb(51 * r, 51 * g, 51 * b))
                        return false;
        return true;
    }
    if (rows.sixteen) {
        // Bits 0, 1 and 2 of on stand for red, green and blue. An on-set sits at index 8 + on,
        // except the empty one at 0: on = 3 is index 11 and must show (255, 255, 0).
        for (int on = 0; on < 8; ++on)
            if (rows.colours[on ? 8 + on : 0] != rgb(on & 1 ? 255 : 0, on & 2 ? 255 : 0, on & 4 ? 255 : 0))
                return false;
        return true;
    }
    return false;
}

} // namespace

const std::array<std::array<std::uint8_t, 256>, 256>& ditheredLevels6()
{
    // Built once, on first use. The threshold is the outer index so that a caller can fix one
    // 256-byte table per column and then look up by channel value alone.
    static const auto table = [] {
        std::array<std::array<std::uint8_t, 256>, 256> t{};
        for (int threshold = 0; threshold < 256; ++threshold)
            for (int v = 0; v < 256; ++v)
                t[threshold][v] = static_cast<std::uint8_t>(ditheredLevel6(v, threshold));
        return t;
    }();
    return table;
}

namespace {

// The colours of the bitmap's values on the surface. The nearest-colour search
// behind them costs more than the band of one small dab, and a stroke writes a band
// for every dab it lays, so they are kept while what they depend on stays the same:
// the depth, the header's colour table and the palette the surface has selected.
struct ValueColours {
    bool valid = false;
    int depth = 0;
    bool paletteIndices = false;
    int colourCount = 0;
    std::array<std::uint16_t, 256> indices{};
    std::array<platform::Rgb, 256> tableColours{};
    std::vector<platform::Rgb> palette;
    std::array<platform::Pixel, 256> pixels{};
    bool cubeByChannel = false;    // channelsIndependent for these colours, both ways
    bool sixteenByChannel = false;

    bool holds(const platform::Surface& dc, const platform::DibHeader& header) const
    {
        const std::vector<platform::Rgb>* selected = dc.palette ? &dc.palette->entries : nullptr;
        // Values past the table's count take a fixed colour: only the table's entries count.
        // Compared as bytes: colours are three bytes without padding.
        static_assert(sizeof(platform::Rgb) == 3);
        const auto n = static_cast<std::size_t>(std::clamp(header.colourCount, 0, 256));
        const bool sameTable = header.paletteIndices
                                   ? std::memcmp(indices.data(), header.indices.data(), n * sizeof indices[0]) == 0
                                   : std::memcmp(tableColours.data(), header.colours.data(), n * 3) == 0;
        const bool samePalette = selected ? selected->size() == palette.size() &&
                                                (palette.empty() ||
                                                 std::memcmp(selected->data(), palette.data(), palette.size() * 3) == 0)
                                          : palette.empty();
        return valid && depth == dc.depth && paletteIndices == header.paletteIndices &&
               colourCount == header.colourCount && sameTable && samePalette;
    }
    void keep(const platform::Surface& dc, const platform::DibHeader& header)
    {
        valid = false;
        depth = dc.depth;
        paletteIndices = header.paletteIndices;
        colourCount = header.colourCount;
        indices = header.indices;
        tableColours = header.colours;
        palette = dc.palette ? dc.palette->entries : std::vector<platform::Rgb>{};
        std::array<platform::Rgb, 256> colours = platform::dibValueColours(dc, header);
        for (int v = 0; v < 256; ++v)
            pixels[v] = platform::toPixel(colours[v]);
        DeviceRows probe;
        probe.colours = pixels;
        probe.cubeDither = true;
        cubeByChannel = channelsIndependent(probe);
        probe.cubeDither = false;
        probe.sixteen = true;
        sixteenByChannel = channelsIndependent(probe);
        valid = true;
    }
};

} // namespace

bool beginDeviceRows(DeviceRows& rows, const BandWriter& writer)
{
    const platform::Surface& dc = *writer.dc;
    int bits = writer.header.bitsPerPixel;
    if (!dc.excluded.empty() || bits != dc.depth || (bits != 24 && bits != 8 && bits != 4))
        return false;
    rows.writer = &writer;
    rows.bits = bits;
    rows.kind = sourceKindOf(writer.source.type);
    rows.cubeDither =
        bits == 8 && writer.converter == converterFor(paletteScreenConverters(), SourceKind::Colour, 1);
    rows.sixteen = bits == 4 && writer.converter == converterFor(sixteenColourConverters(), SourceKind::Colour, 0);
    if (bits != 24 && !rows.cubeDither && !rows.sixteen) {
        try {
            rows.dib.assign(static_cast<std::size_t>(platform::dibStride(writer.width, bits)), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    if (bits != 24) {
        thread_local ValueColours kept;
        if (!kept.holds(dc, writer.header)) {
            try {
                kept.keep(dc, writer.header);
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
        rows.colours = kept.pixels;
        rows.byChannel = (rows.cubeDither && kept.cubeByChannel) || (rows.sixteen && kept.sixteenByChannel);
        return true;
    } else if (rows.kind != SourceKind::Colour) {
        // One-byte sources: grays (g, g, g), palette indices their entry.
        const image::Palette* pal = rows.kind == SourceKind::Palette ? writer.source.sourcePalette : nullptr;
        for (int v = 0; v < 256; ++v) {
            auto g = static_cast<std::uint8_t>(v);
            rows.colours[v] = pal ? platform::toPixel({pal->entries[v].r, pal->entries[v].g, pal->entries[v].b})
                                  : platform::toPixel({g, g, g});
        }
    }
    rows.byChannel = channelsIndependent(rows);
    return true;
}

void writeDeviceRow(DeviceRows& rows, const std::uint8_t* source, int count, int x, int y, platform::Pixel* out)
{
    if (count < 1)
        return;
    if (rows.bits == 24) {
        trueColourRow(rows, source, count, out);
        return;
    }
    if (rows.byChannel) {
        // byChannel is true only with one of the two dithers, so without cubeDither this is the
        // sixteen-colour one.
        if (rows.cubeDither)
            cubeChannelRow(source, count, x, y, out);
        else
            sixteenChannelRow(source, count, x, y, out);
        return;
    }
    if (rows.cubeDither) {
        cubeDitherRow(rows, source, count, x, y, out);
        return;
    }
    if (rows.sixteen) {
        sixteenRow(rows, source, count, x, y, out);
        return;
    }
    // Any other converter: its bitmap row, then the colours of its values.
    std::size_t bytes = static_cast<std::size_t>(platform::dibStride(count, rows.bits));
    // The buffer fits the writer's width; a longer row would overrun it and is left unwritten.
    if (rows.dib.size() < bytes)
        return;
    // The buffer is reused from row to row, so the previous row's bytes are cleared first.
    std::memset(rows.dib.data(), 0, bytes);
    rows.writer->converter(source, count, nullptr, rows.dib.data(), x, y, *rows.writer);
    const std::uint8_t* dib = rows.dib.data();
    if (rows.bits == 8) {
        putRun(out, rows.colours.data(), dib, count);
        return;
    }
    // At 4 bits a byte holds two pixels, the left one in the high half: 0x3A gives value 3, then
    // value 10.
    for (int i = 0; i < count; ++i)
        out[i] = rows.colours[i % 2 == 0 ? dib[i / 2] >> 4 : dib[i / 2] & 15];
}

} // namespace display
