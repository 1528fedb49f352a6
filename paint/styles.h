#pragma once
// The painting styles: for each, the ground it starts from and the brushes of its
// layers, from the largest to the finest.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "paint/macro_bytes.h"

namespace paint {

enum class Style : int { Oil = 0, Pastel = 1, Watercolor = 2, Chalk = 3, Marker = 4 };
constexpr int kStyleCount = 5;

std::optional<Style> styleFromName(std::string_view name);
std::string_view styleName(Style style);

// How a brush lays its colour, so that the painter can choose the colour that
// gives the wanted result.
enum class Lay : int {
    Cover,    // NORMAL merge: the result moves from the canvas toward the colour
    Darken,   // MULTIPLY: the result is the canvas times the colour
    Smear,    // drags the canvas along; carries no colour of its own
};

struct Brush {
    std::uint8_t command;     // PaintBrush, AirBrush or SmearBrush
    std::uint8_t styleIndex;  // display name index of that command
    std::uint8_t shape;       // tip shape byte
    int feather;              // percent
    int transparency;         // percent
    Lay lay;
    float strength;           // share of the way toward the colour in a stroke's middle, 0..1
    float handicap = 0.8f;    // its gain counts this much when it is not the layer's own brush
};

struct LayerPlan {
    std::string_view name;
    float size;        // tip diameter as a share of the document's width
    float share;       // share of the stroke budget
    Brush brush;
    Brush other;       // tried beside `brush` on every path; the better one is kept
    float shortest;    // stroke length where the picture is busiest, in tip diameters
    float longest;     // and where it is calm
    float threshold;   // mean difference (channels summed) that calls for a stroke
    bool broad;        // a broad layer: no stroke is cut shorter than `shortest`
    bool edges = false; // strokes only where the picture's strongest edges are
};

struct StylePlan {
    Style style;
    bool paper;        // the document is first filled with `paperColor`
    Color8 paperColor;
    std::span<const LayerPlan> layers;
    Brush smear;       // the blending strokes at the end
    float smearShare;  // of the stroke budget, painted before the edges
    // An opaque brush tried beside the others on every path, for the lights that
    // media which only darken cannot make; null for the others.
    const Brush* light = nullptr;
};

const StylePlan& stylePlan(Style style);

} // namespace paint
