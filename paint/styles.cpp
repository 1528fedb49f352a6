#include "paint/styles.h"

namespace paint {
namespace {

// Display-name indexes of the brushes used.
constexpr std::uint8_t kSolid = 0;
constexpr std::uint8_t kBrushedOils = 2;
constexpr std::uint8_t kChalk = 3;
constexpr std::uint8_t kMarker = 8;
constexpr std::uint8_t kOilPastels = 9;
constexpr std::uint8_t kOilPaint = 10;
constexpr std::uint8_t kScatter = 12;
constexpr std::uint8_t kScatterOverlap = 13;
constexpr std::uint8_t kWaterColorIndex = 16;
// An index means something only together with its tool byte: 0 is kSolid under the paint brush but
// kSmearSolid under the smear brush, so the two must be changed as a pair.
constexpr std::uint8_t kAirWetSolid = 2;
constexpr std::uint8_t kSmearSolid = 0;
constexpr std::uint8_t kSmearDryLight = 2;

constexpr std::uint8_t kCircle = 0;
constexpr std::uint8_t kSquare = 1;

// Solid is painted in coverage mode: a stroke never covers harder than its
// opacity, so the colour lands as chosen. Brushed Oils drags its bristles through
// the paint below and leaves ridges; Chalk and Scatter lay grain, so the paper
// shows between; WaterColor, the wet airbrush and Marker multiply what lies below,
// so their strokes stay transparent and grow darker where they overlap.
constexpr Brush kOilBody{kPaintBrushByte, kSolid, kCircle, 35, 0, Lay::Cover, 1.0f};
constexpr Brush kOilBristle{kPaintBrushByte, kBrushedOils, kCircle, 30, 0, Lay::Cover, 0.85f};
constexpr Brush kOilDetail{kPaintBrushByte, kSolid, kCircle, 50, 0, Lay::Cover, 1.0f};
constexpr Brush kPastelStick{kPaintBrushByte, kChalk, kCircle, 30, 0, Lay::Cover, 0.9f};
constexpr Brush kPastelScatter{kPaintBrushByte, kScatterOverlap, kCircle, 40, 0, Lay::Cover, 0.95f};
constexpr Brush kChalkBody{kPaintBrushByte, kChalk, kSquare, 20, 0, Lay::Cover, 0.9f};
constexpr Brush kChalkFine{kPaintBrushByte, kChalk, kCircle, 20, 0, Lay::Cover, 0.9f};
constexpr Brush kChalkDust{kPaintBrushByte, kScatter, kSquare, 20, 0, Lay::Cover, 0.8f};
constexpr Brush kWash{kAirBrushByte, kAirWetSolid, kCircle, 90, 0, Lay::Darken, 0.9f};
constexpr Brush kGlaze{kPaintBrushByte, kWaterColorIndex, kCircle, 90, 0, Lay::Darken, 0.45f};
constexpr Brush kMarkerBody{kPaintBrushByte, kMarker, kSquare, 10, 0, Lay::Darken, 0.93f};
constexpr Brush kMarkerFine{kPaintBrushByte, kMarker, kCircle, 10, 0, Lay::Darken, 0.93f};

// Shares its tool, brush index and tip with kOilWet below; Lay::Smear here and Lay::Cover there
// set the two roles apart.
constexpr Brush kOilSmear{kPaintBrushByte, kOilPaint, kCircle, 50, 0, Lay::Smear, 0.0f};
constexpr Brush kPastelSmear{kPaintBrushByte, kOilPastels, kCircle, 50, 0, Lay::Smear, 0.0f};
constexpr Brush kDrySmear{kSmearBrushByte, kSmearDryLight, kCircle, 50, 0, Lay::Smear, 0.0f};
constexpr Brush kSoftSmear{kSmearBrushByte, kSmearSolid, kCircle, 60, 0, Lay::Smear, 0.0f};

// Oil Paint and Oil Pastels pick up the paint below and pull it toward their
// colour as they go: a stroke ends near its colour only after a long way.
constexpr Brush kOilWet{kPaintBrushByte, kOilPaint, kCircle, 40, 0, Lay::Cover, 0.6f};
constexpr Brush kPastelWet{kPaintBrushByte, kOilPastels, kCircle, 40, 0, Lay::Cover, 0.5f};
// Body colour beside the media that darken, for the lights they cannot make; it
// has to do much better than they do to be chosen.
constexpr Brush kWashLight{kPaintBrushByte, kSolid, kCircle, 90, 60, Lay::Cover, 0.4f, 0.3f};
constexpr Brush kMarkerLight{kPaintBrushByte, kSolid, kCircle, 10, 0, Lay::Cover, 1.0f, 0.3f};

// Sizes from a broad blocking in to details a few pixels wide; the broad layers'
// strokes are long whatever the picture does, the finer ones long only where it is
// calm.
constexpr LayerPlan kOil[] = {
    {"blocking in", 0.070f, 0.06f, kOilBristle, kOilBody, 5.5f, 10.0f, 24.0f, true},
    {"large strokes", 0.042f, 0.10f, kOilBristle, kOilBody, 5.5f, 12.0f, 21.0f, true},
    {"middle strokes", 0.025f, 0.16f, kOilBristle, kOilBody, 2.5f, 12.0f, 18.0f, false},
    {"small strokes", 0.015f, 0.22f, kOilBristle, kOilBody, 2.0f, 10.0f, 15.0f, false},
    {"fine strokes", 0.009f, 0.20f, kOilDetail, kOilWet, 2.0f, 10.0f, 12.0f, false},
    {"details", 0.004f, 0.14f, kOilDetail, kOilBody, 2.0f, 8.0f, 10.0f, false},
    {"edges", 0.003f, 0.08f, kOilDetail, kOilBody, 2.0f, 8.0f, 6.0f, false, true},
};
constexpr LayerPlan kPastel[] = {
    {"blocking in", 0.070f, 0.06f, kPastelStick, kPastelWet, 5.5f, 10.0f, 24.0f, true},
    {"large strokes", 0.042f, 0.10f, kPastelStick, kPastelWet, 5.5f, 12.0f, 21.0f, true},
    {"middle strokes", 0.025f, 0.16f, kPastelStick, kPastelWet, 2.5f, 12.0f, 18.0f, false},
    {"small strokes", 0.015f, 0.22f, kPastelStick, kPastelScatter, 2.0f, 10.0f, 15.0f, false},
    {"fine strokes", 0.009f, 0.20f, kPastelStick, kPastelScatter, 2.0f, 10.0f, 12.0f, false},
    {"details", 0.004f, 0.14f, kPastelScatter, kPastelStick, 2.0f, 8.0f, 10.0f, false},
    {"edges", 0.003f, 0.08f, kPastelScatter, kPastelStick, 2.0f, 8.0f, 6.0f, false, true},
};
constexpr LayerPlan kWatercolor[] = {
    {"washes", 0.070f, 0.06f, kWash, kGlaze, 5.5f, 10.0f, 24.0f, true},
    {"large washes", 0.042f, 0.10f, kWash, kGlaze, 5.5f, 12.0f, 21.0f, true},
    {"middle glazes", 0.025f, 0.16f, kGlaze, kWash, 2.5f, 12.0f, 18.0f, false},
    {"small glazes", 0.015f, 0.22f, kGlaze, kWash, 2.0f, 10.0f, 15.0f, false},
    {"fine glazes", 0.009f, 0.20f, kGlaze, kWash, 2.0f, 10.0f, 12.0f, false},
    {"details", 0.004f, 0.14f, kGlaze, kWash, 2.0f, 8.0f, 10.0f, false},
    {"edges", 0.003f, 0.08f, kGlaze, kWash, 2.0f, 8.0f, 6.0f, false, true},
};
constexpr LayerPlan kChalkLayers[] = {
    {"blocking in", 0.060f, 0.06f, kChalkDust, kChalkBody, 5.5f, 10.0f, 24.0f, true},
    {"large strokes", 0.038f, 0.10f, kChalkDust, kChalkBody, 5.5f, 12.0f, 21.0f, true},
    {"middle strokes", 0.024f, 0.16f, kChalkBody, kChalkDust, 2.5f, 12.0f, 18.0f, false},
    {"small strokes", 0.014f, 0.22f, kChalkFine, kChalkBody, 2.0f, 10.0f, 15.0f, false},
    {"fine strokes", 0.009f, 0.20f, kChalkFine, kChalkBody, 2.0f, 10.0f, 12.0f, false},
    {"details", 0.004f, 0.14f, kChalkFine, kChalkBody, 2.0f, 8.0f, 10.0f, false},
    {"edges", 0.003f, 0.08f, kChalkFine, kChalkBody, 2.0f, 8.0f, 6.0f, false, true},
};
constexpr LayerPlan kMarkerLayers[] = {
    {"broad nibs", 0.055f, 0.06f, kMarkerFine, kMarkerBody, 5.5f, 10.0f, 24.0f, true},
    {"large nibs", 0.036f, 0.10f, kMarkerFine, kMarkerBody, 5.5f, 12.0f, 21.0f, true},
    {"middle nibs", 0.022f, 0.16f, kMarkerFine, kMarkerBody, 2.5f, 12.0f, 18.0f, false},
    {"small nibs", 0.014f, 0.22f, kMarkerFine, kMarkerBody, 2.0f, 10.0f, 15.0f, false},
    {"fine nibs", 0.009f, 0.20f, kMarkerFine, kMarkerBody, 2.0f, 10.0f, 12.0f, false},
    {"details", 0.004f, 0.14f, kMarkerFine, kMarkerBody, 2.0f, 8.0f, 10.0f, false},
    {"edges", 0.003f, 0.08f, kMarkerFine, kMarkerBody, 2.0f, 8.0f, 6.0f, false, true},
};

// White paper for the media that can only darken; a dark toned paper for the dry
// media, whose grain lets it show between the strokes.
constexpr Color8 kWhitePaper{250, 248, 242};
constexpr Color8 kTonedPaper{46, 42, 40};

constexpr std::array<StylePlan, kStyleCount> kStyles{{
    {Style::Oil, false, {}, kOil, kOilSmear, 0.04f},
    {Style::Pastel, true, kTonedPaper, kPastel, kPastelSmear, 0.03f},
    {Style::Watercolor, true, kWhitePaper, kWatercolor, kSoftSmear, 0.03f, &kWashLight},
    {Style::Chalk, true, kTonedPaper, kChalkLayers, kDrySmear, 0.02f},
    {Style::Marker, true, kWhitePaper, kMarkerLayers, kSoftSmear, 0.0f, &kMarkerLight},
}};
// Runs at compile time: a row out of step with the values of Style stops the build, where
// stylePlan would otherwise return another style's plan.
static_assert([] {
    for (int i = 0; i < kStyleCount; ++i)
        if (static_cast<int>(kStyles[static_cast<std::size_t>(i)].style) != i)
            return false;
    return true;
}());

// Must follow the order of Style as well; the check above covers kStyles only. "chalk" stands at
// position 3, the value of Style::Chalk.
constexpr std::array<std::string_view, kStyleCount> kStyleNames{"oil", "pastel", "watercolor", "chalk", "marker"};

} // namespace

// The match is exact, including case: "marker" gives Style::Marker, while "Marker" gives nullopt.
std::optional<Style> styleFromName(std::string_view name)
{
    for (int i = 0; i < kStyleCount; ++i)
        if (kStyleNames[static_cast<std::size_t>(i)] == name)
            return static_cast<Style>(i);
    return std::nullopt;
}

// The style must be one of the named values, since the index is not checked. The view points at a
// literal and stays valid for the whole run.
std::string_view styleName(Style style) { return kStyleNames[static_cast<std::size_t>(style)]; }

// The same precondition holds here; the reference is to the shared constant table, so callers can
// keep it.
const StylePlan& stylePlan(Style style) { return kStyles[static_cast<std::size_t>(style)]; }

} // namespace paint
