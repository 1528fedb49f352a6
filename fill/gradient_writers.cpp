#include <algorithm>
#include <array>
#include <cmath>

#include "fill/gradient_math.h"
#include "fill/gradient_state.h"
#include "fill/noise.h"
#include "image/conversion.h"

namespace fill {

namespace {

std::uint8_t clampByte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Holds N to 0..D and gives the pixel's first noise: none outside the blend, else
// one register step.
int firstNoise(std::int64_t& n, std::int64_t d, std::uint32_t& reg)
{
    if (n < 0) {
        n = 0;
        return 0;
    }
    if (n > d) {
        n = d;
        return 0;
    }
    return nextNoise(reg);
}

// `channels` bytes of the entry with noise: unchanged when the first noise is 0,
// otherwise each byte after the first gets a fresh step of its own.
template <int channels>
void noisyEntry(const std::uint8_t* entry, int noise, std::uint32_t& reg, std::uint8_t* out)
{
    if (noise == 0) {
        for (int c = 0; c < channels; ++c)
            out[c] = entry[c];
        return;
    }
    out[0] = clampByte(entry[0] + noise);
    for (int c = 1; c < channels; ++c)
        out[c] = clampByte(entry[c] + nextNoise(reg));
}

// One pixel of the paint row: `emit` gets the table entry and the first noise.
template <typename Emit>
void writeRow(const GradientState& s, int n, Emit emit)
{
    std::uint32_t reg = gradientNoise().reg;
    const int* num = s.numerators.get();
    const int* den = s.denominators.get();
    const std::uint8_t* blend = s.blend.get();
    const std::uint16_t* indices = s.indexTable.get();
    for (int i = 0; i < n; ++i) {
        std::int64_t numerator = num[i];
        const std::int64_t d = den[i];
        const int noise = firstNoise(numerator, d, reg);
        const int index = indices != nullptr && d == s.indexTableLength
                              ? indices[numerator]
                              : blendIndex(numerator, d, s.repetitions, s.mirror);
        emit(i, blend + static_cast<std::ptrdiff_t>(index) * s.entryBytes, noise, reg);
    }
    gradientNoise().reg = reg;
}

void writeGray(const GradientState& s, std::uint8_t* paint, int n)
{
    writeRow(s, n, [paint](int i, const std::uint8_t* e, int noise, std::uint32_t&) {
        paint[i] = clampByte(e[0] + noise);
    });
}

void writeRgb(const GradientState& s, std::uint8_t* paint, int n)
{
    writeRow(s, n, [paint](int i, const std::uint8_t* e, int noise, std::uint32_t& reg) {
        noisyEntry<3>(e, noise, reg, paint + 3 * i);
    });
}

void writePalette(const GradientState& s, std::uint8_t* paint, int n)
{
    const std::uint8_t* inverse = s.inverseTable.get();
    writeRow(s, n, [paint, inverse](int i, const std::uint8_t* e, int noise, std::uint32_t& reg) {
        std::uint8_t rgb[3];
        noisyEntry<3>(e, noise, reg, rgb);
        paint[i] = inverse[image::inverseCell(rgb[0], rgb[1], rgb[2])];
    });
}

void writeCmyk(const GradientState& s, std::uint8_t* paint, int n)
{
    writeRow(s, n, [paint](int i, const std::uint8_t* e, int noise, std::uint32_t& reg) {
        noisyEntry<4>(e, noise, reg, paint + 4 * i);
    });
}

struct WriterRow {
    image::PixelType type;
    GradientRowWriter writer;
};

constexpr std::array<WriterRow, image::kPixelTypeCount> kWriters{{
    {image::PixelType::Bilevel, nullptr},
    {image::PixelType::Gray, writeGray},
    {image::PixelType::Palette, writePalette},
    {image::PixelType::Rgb, writeRgb},
    {image::PixelType::Cmyk, writeCmyk},
}};
static_assert(image::keyedInOrder(kWriters, [](const WriterRow& r) { return image::index(r.type); }));

} // namespace

int blendIndex(std::int64_t n, std::int64_t d, int repetitions, bool mirror)
{
    if (repetitions <= 1)
        return static_cast<int>(static_cast<double>(n) / static_cast<double>(d) * kBlendTop);
    const double p = static_cast<double>(n * repetitions) / static_cast<double>(d);
    double f = p;
    if (p > 1) {
        const double h = p - 1;
        const double whole = std::trunc(h);
        if (mirror && (static_cast<std::int64_t>(whole) & 1) != 0)
            f = 1 - (h - whole); // falling back toward the start colour
        else
            f = h - std::ceil(h) + 1;
    }
    return static_cast<int>(f * kBlendTop);
}

void buildIndexTable(GradientState& s)
{
    constexpr std::int64_t kLongestTable = 1 << 20;
    if (s.type == kGradientEllipse || s.length < 1 || s.length > kLongestTable)
        return;
    s.indexTable.reset(static_cast<std::uint16_t*>(
        image::allocateBlock(static_cast<std::uint64_t>(s.length + 1) * sizeof(std::uint16_t))));
    if (!s.indexTable)
        return; // the writer divides instead
    for (std::int64_t n = 0; n <= s.length; ++n)
        s.indexTable.get()[n] = static_cast<std::uint16_t>(blendIndex(n, s.length, s.repetitions, s.mirror));
    s.indexTableLength = s.length;
}

GradientRowWriter gradientWriter(image::PixelType type) { return kWriters[image::index(type)].writer; }

} // namespace fill
