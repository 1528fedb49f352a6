/*
 * Maps a command byte and a style index to a display name. Both public lookups go through
 * tableFor, which finds the byte's entry in kStyleTables; styleNames hands out the whole list,
 * while styleNameFor also settles fixed entries and indexes outside the list. The names are
 * literals in constant arrays, so the returned spans and views stay valid for the life of the
 * program.
 */
#include "macro/style_names.h"

#include <array>

namespace macro {
namespace {

constexpr std::array<std::string_view, 17> kPaintNames{
    "Solid", "Solid (Overlap)", "Brushed Oils", "Chalk", "Colorizer", "Crayon",
    "Distort", "Dots", "Marker", "Oil Pastels", "Oil Paint", "Pencil", "Scatter",
    "Scatter (Overlap)", "Smudgy Marker", "Sponge", "WaterColor"};
constexpr std::array<std::string_view, 4> kAirNames{"Solid", "Scatter", "Wet Solid", "Wet Scatter"};
constexpr std::array<std::string_view, 5> kSmearNames{"Solid", "Scatter", "Dry Brush Light",
                                                      "Dry Brush Medium", "Dry Brush Heavy"};
constexpr std::array<std::string_view, 4> kEraserNames{"Airbrush Undo", "Undo", "White", "Background"};
// Sharpen takes the first entry, Smooth the second; both read "Default".
constexpr std::array<std::string_view, 2> kFilterNames{"Default", "Default"};
constexpr std::array<std::string_view, 3> kDrawNames{"Solid", "Scatter", "Dotted"};

struct StyleTable {
    int row;
    std::span<const std::string_view> names;
    int fixedIndex; // -1: the file's index selects; else this entry whatever the file says
};

constexpr std::array<StyleTable, 8> kStyleTables{{
    {59, kPaintNames, -1},
    {60, kAirNames, -1},
    {63, kSmearNames, -1},
    {64, kEraserNames, -1},
    {65, kFilterNames, 0},
    {66, kFilterNames, 1},
    {72, kDrawNames, -1},
    {73, kDrawNames, -1},
}};

// Returns nullptr for a command byte without styles; both callers turn that into an empty result.
const StyleTable* tableFor(int row)
{
    for (const StyleTable& table : kStyleTables)
        if (table.row == row)
            return &table;
    return nullptr;
}

} // namespace

std::span<const std::string_view> styleNames(int row)
{
    const StyleTable* table = tableFor(row);
    return table ? table->names : std::span<const std::string_view>{};
}

std::string_view styleNameFor(int row, int index)
{
    const StyleTable* table = tableFor(row);
    if (!table)
        return {};
    // Tested before the index is looked at: row 66 gives entry 1 whether the file says 0 or 200.
    if (table->fixedIndex >= 0)
        return table->names[static_cast<std::size_t>(table->fixedIndex)];
    // Row 72 has three names, so index 3 becomes 0 and selects "Solid".
    if (index < 0 || static_cast<std::size_t>(index) >= table->names.size())
        index = 0;
    return table->names[static_cast<std::size_t>(index)];
}

} // namespace macro
