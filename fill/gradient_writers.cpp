#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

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

// What the register gives an RGB pixel inside the blend: one step, and two more when
// that step's noise is not 0. The three noises and the register after them depend
// on bits 0, 1, 15, 16 and 17 alone (bits 17, 16 and 15 are the taps of the three
// steps, and what a step XORs in never reaches bit 15 within three steps), so one
// table of the 32 cases gives them: the new register is (reg << shift) ^ mix.
struct PixelNoise {
    std::int8_t noise[3];
    std::uint8_t shift;
    std::uint32_t mix;
};

constexpr int noiseKey(std::uint32_t reg) { return static_cast<int>((reg & 3u) | ((reg >> 13) & 0x1Cu)); }

constexpr std::array<PixelNoise, 32> makePixelNoise()
{
    std::array<PixelNoise, 32> table{};
    for (std::uint32_t key = 0; key < 32; ++key) {
        std::uint32_t reg = (key & 3u) | (key & 0x1Cu) << 13;
        std::uint32_t r = reg;
        image::stepShiftRegister(r);
        PixelNoise& p = table[key];
        p.noise[0] = static_cast<std::int8_t>(static_cast<int>(r & 7u) - 3);
        p.shift = 1;
        if (p.noise[0] != 0) {
            for (int c = 1; c < 3; ++c) {
                image::stepShiftRegister(r);
                p.noise[c] = static_cast<std::int8_t>(static_cast<int>(r & 7u) - 3);
            }
            p.shift = 3;
        }
        p.mix = r ^ (reg << p.shift);
    }
    return table;
}

constexpr std::array<PixelNoise, 32> kPixelNoise = makePixelNoise();

// The table stands for the steps for registers of every other bit as well.
constexpr bool pixelNoiseHolds()
{
    std::uint32_t reg = image::kShiftRegisterStart;
    for (int i = 0; i < 5000; ++i) {
        std::uint32_t r = reg;
        image::stepShiftRegister(r);
        int n0 = static_cast<int>(r & 7u) - 3;
        const PixelNoise& p = kPixelNoise[noiseKey(reg)];
        if (p.noise[0] != n0)
            return false;
        if (n0 != 0) {
            for (int c = 1; c < 3; ++c) {
                image::stepShiftRegister(r);
                if (p.noise[c] != static_cast<int>(r & 7u) - 3)
                    return false;
            }
        }
        if (((reg << p.shift) ^ p.mix) != r)
            return false;
        reg = r * 2654435761u + static_cast<std::uint32_t>(i); // wander over other registers too
    }
    return true;
}
static_assert(pixelNoiseHolds());

// RGB pixels in two passes: the blend entries and the register's noise for a run of
// pixels first, then every entry with its noise, a loop without any dependence
// between pixels.
void writeRgb(const GradientState& s, std::uint8_t* paint, int n)
{
    const std::uint16_t* indices = s.indexTable.get();
    const std::int64_t tableLength = s.indexTableLength;
    if (indices == nullptr) {
        writeRow(s, n, [paint](int i, const std::uint8_t* e, int noise, std::uint32_t& reg) {
            noisyEntry<3>(e, noise, reg, paint + 3 * i);
        });
        return;
    }
    std::uint32_t reg = gradientNoise().reg;
    const int* num = s.numerators.get();
    const int* den = s.denominators.get();
    const std::uint8_t* blend = s.blend.get();
    constexpr int kRun = 256;
    std::uint8_t colours[4 * kRun + 4];
    std::int8_t noise[4 * kRun + 4];
    for (int i0 = 0; i0 < n; i0 += kRun) {
        const int m = std::min(kRun, n - i0);
        for (int i = 0; i < m; ++i) {
            std::int64_t numerator = num[i0 + i];
            const std::int64_t d = den[i0 + i];
            const bool inside = numerator >= 0 && numerator <= d;
            numerator = numerator < 0 ? 0 : numerator > d ? d : numerator;
            const int index =
                d == tableLength ? indices[numerator] : blendIndex(numerator, d, s.repetitions, s.mirror);
            std::memcpy(colours + 3 * i, blend + static_cast<std::ptrdiff_t>(index) * 3, 3);
            const PixelNoise& p = kPixelNoise[noiseKey(reg)];
            if (inside) {
                std::memcpy(noise + 3 * i, p.noise, 3);
                reg = (reg << p.shift) ^ p.mix;
            } else {
                noise[3 * i] = noise[3 * i + 1] = noise[3 * i + 2] = 0;
            }
        }
        for (int k = 0; k < 3 * m; ++k)
            paint[k] = clampByte(colours[k] + noise[k]);
        paint += 3 * m;
    }
    gradientNoise().reg = reg;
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
