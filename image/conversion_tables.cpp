// The inverse and partner tables that conversions towards a palette look colours up in.

#include <cstring>

#include "image/conversion.h"
#include "image/memory.h"

namespace image {

namespace {

// Squared distance of an entry from the centre (8r + 4, 8g + 4, 8b + 4) of cell (r, g, b).
int centreDistance(const PaletteEntry& e, int r, int g, int b)
{
    int dr = e.r - (8 * r + 4), dg = e.g - (8 * g + 4), db = e.b - (8 * b + 4);
    return dr * dr + dg * dg + db * db;
}

// Up to four distinct entries in the order they were collected.
struct Candidates {
    std::uint8_t entries[4];
    int count = 0;
    void add(std::uint8_t entry)
    {
        for (int i = 0; i < count; ++i)
            if (entries[i] == entry)
                return;
        entries[count++] = entry;
    }
    // The candidate nearest to the cell's centre; the first collected wins ties.
    std::uint8_t nearest(const PaletteEntry* palette, int r, int g, int b) const
    {
        // One candidate needs no palette: an empty palette's table is all entry 0.
        if (count == 1)
            return entries[0];
        std::uint8_t best = entries[0];
        int bestDistance = centreDistance(palette[best], r, g, b);
        for (int i = 1; i < count; ++i) {
            int distance = centreDistance(palette[entries[i]], r, g, b);
            if (distance < bestDistance) {
                best = entries[i];
                bestDistance = distance;
            }
        }
        return best;
    }
};

constexpr int cellIndex(int r, int g, int b) { return b * 1024 + g * 32 + r; }

// Reflection of a channel through the cell's lower corner, kept in 0..255.
int reflect(int corner16, int value)
{
    int v = corner16 - value;
    if (v > 254)
        return 255;
    if (v < 1)
        return 0;
    return v;
}

} // namespace

std::uint8_t* buildInverseTable(const PaletteEntry* entries, int count, std::uint8_t* table, ProgressCallback progress)
{
    if (count < 0 || !entries)
        count = 0;
    if (count > 256)
        count = 256;
    auto* decided = static_cast<std::uint8_t*>(allocateBlock(kInverseTableSize));
    if (!decided)
        return nullptr;
    std::uint8_t* result = table ? table : static_cast<std::uint8_t*>(allocateBlock(kInverseTableSize));
    if (!result) {
        freeBlock(decided);
        return nullptr;
    }
    std::memset(result, 0, kInverseTableSize);

    for (int i = 0; i < count; ++i) {
        int cell = inverseCell(entries[i].r, entries[i].g, entries[i].b);
        result[cell] = static_cast<std::uint8_t>(i);
        decided[cell] = 1;
    }

    // Forward: undecided cells take over decided neighbours below them.
    for (int b = 0; b < 32; ++b) {
        for (int g = 0; g < 32; ++g) {
            for (int r = 0; r < 32; ++r) {
                const int cell = cellIndex(r, g, b);
                if (decided[cell])
                    continue;
                Candidates found;
                if (b > 0 && decided[cell - 1024])
                    found.add(result[cell - 1024]);
                if (g > 0 && decided[cell - 32])
                    found.add(result[cell - 32]);
                if (r > 0 && decided[cell - 1])
                    found.add(result[cell - 1]);
                if (found.count == 0)
                    continue;
                result[cell] = found.nearest(entries, r, g, b);
                decided[cell] = 1;
            }
        }
        if (progress)
            progress(b, 64, 0);
    }

    // Backward: every cell weighs its own entry against those above it. A cell that
    // the forward sweep left undecided offers entry 0 (the table was cleared), which
    // lets an entry reach cells that its neighbours' entries wall off.
    for (int b = 31; b >= 0; --b) {
        for (int g = 31; g >= 0; --g) {
            for (int r = 31; r >= 0; --r) {
                const int cell = cellIndex(r, g, b);
                Candidates found;
                found.add(result[cell]);
                if (b < 31)
                    found.add(result[cell + 1024]);
                if (g < 31)
                    found.add(result[cell + 32]);
                if (r < 31)
                    found.add(result[cell + 1]);
                result[cell] = found.nearest(entries, r, g, b);
            }
        }
        if (progress)
            progress(64 - b, 64, 0);
    }
    freeBlock(decided);
    return result;
}

void buildPartnerTable(const PaletteEntry* entries, const std::uint8_t* inverseTable, std::uint8_t* partnerTable)
{
    if (!entries || !inverseTable || !partnerTable)
        return;
    for (int i = 0; i < kInverseTableSize; ++i) {
        const int r = i % 32, g = (i >> 5) % 32, b = i >> 10;
        const PaletteEntry& e = entries[inverseTable[i]];
        partnerTable[i] = inverseTable[inverseCell(reflect(16 * r, e.r), reflect(16 * g, e.g), reflect(16 * b, e.b))];
    }
}

} // namespace image
