/*
 * Holds the fixed recipes for the painting styles and looks them up. Brushes are put together from
 * a tool byte, a brush index and a tip shape, then placed in layer tables that run from the
 * broadest strokes to the finest, and kStyles joins a table to its style along with a smearing
 * brush. The lookups use a style's numeric value as the position in kStyles and kStyleNames, so
 * the order of both arrays matters. Everything is constant, and nothing is set up at run time.
 */
#include "paint/styles.h"

namespace paint {
namespace {

// Display-name indexes of the brushes used.
constexpr std::uint8_t kSolid = 0;
constexpr std::uint8_t kChalk = 3;
constexpr std::uint8_t kMarker = 8;
constexpr std::uint8_t kOilPastels = 9;
constexpr std::uint8_t kOilPaint = 10;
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
// opacity, so the colour lands as chosen. The scattered and overlapping brushes
// build up over their dabs and reach their colour only in a stroke's middle.
constexpr Brush kOilBody{kPaintBrushByte, kSolid, kCircle, 35, 0, Lay::Cover, 1.0f};
// Differs from kOilBody only in the 50 that replaces 35; just the finest oil layer uses it.
constexpr Brush kOilDetail{kPaintBrushByte, kSolid, kCircle, 50, 0, Lay::Cover, 1.0f};
constexpr Brush kPastelBody{kPaintBrushByte, kScatterOverlap, kCircle, 40, 0, Lay::Cover, 0.97f};
constexpr Brush kPastelChalk{kPaintBrushByte, kChalk, kCircle, 30, 0, Lay::Cover, 0.95f};
constexpr Brush kChalkBody{kPaintBrushByte, kChalk, kSquare, 20, 0, Lay::Cover, 0.95f};
// The same as kChalkBody but for the round tip.
constexpr Brush kChalkFine{kPaintBrushByte, kChalk, kCircle, 20, 0, Lay::Cover, 0.95f};
constexpr Brush kWash{kAirBrushByte, kAirWetSolid, kCircle, 70, 0, Lay::Darken, 0.9f};
constexpr Brush kGlaze{kPaintBrushByte, kWaterColorIndex, kCircle, 60, 0, Lay::Darken, 0.45f};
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
// The opaque brushes beside the media that darken, for the lights they cannot make.
constexpr Brush kWashLight{kPaintBrushByte, kSolid, kCircle, 80, 40, Lay::Cover, 0.6f};
// Square like kMarkerBody, so that the lights keep the shape of the broad nibs.
constexpr Brush kMarkerLight{kPaintBrushByte, kSolid, kSquare, 10, 0, Lay::Cover, 1.0f};

// Going down the rows, the first number falls from 0.080 to 0.009 while the second rises. The
// second column adds up to 0.95 (0.05 + 0.11 + 0.20 + 0.29 + 0.30), and the other four tables
// repeat it, as they do the closing 30 to 18.
constexpr LayerPlan kOil[] = {
    {"blocking in", 0.080f, 0.05f, kOilBody, kOilWet, 6.0f, 30.0f},
    {"large strokes", 0.045f, 0.11f, kOilBody, kOilWet, 7.0f, 27.0f},
    {"middle strokes", 0.026f, 0.20f, kOilBody, kOilWet, 8.0f, 24.0f},
    {"small strokes", 0.015f, 0.29f, kOilBody, kOilWet, 8.0f, 21.0f},
    {"fine strokes", 0.009f, 0.30f, kOilDetail, kOilWet, 8.0f, 18.0f},
};
// From the small strokes on, chalk takes the lead and kPastelBody moves to second place, where
// kPastelWet stood.
constexpr LayerPlan kPastel[] = {
    {"blocking in", 0.080f, 0.05f, kPastelBody, kPastelWet, 6.0f, 30.0f},
    {"large strokes", 0.045f, 0.11f, kPastelBody, kPastelWet, 7.0f, 27.0f},
    {"middle strokes", 0.026f, 0.20f, kPastelBody, kPastelWet, 8.0f, 24.0f},
    {"small strokes", 0.015f, 0.29f, kPastelChalk, kPastelBody, 8.0f, 21.0f},
    {"fine strokes", 0.009f, 0.30f, kPastelChalk, kPastelBody, 8.0f, 18.0f},
};
// The leading brushes darken, so kWashLight stands second in every row to supply the lights.
constexpr LayerPlan kWatercolor[] = {
    {"washes", 0.080f, 0.05f, kWash, kWashLight, 6.0f, 30.0f},
    {"large washes", 0.045f, 0.11f, kWash, kWashLight, 7.0f, 27.0f},
    {"middle glazes", 0.026f, 0.20f, kWash, kWashLight, 8.0f, 24.0f},
    {"small glazes", 0.015f, 0.29f, kGlaze, kWashLight, 8.0f, 21.0f},
    {"fine glazes", 0.009f, 0.30f, kGlaze, kWashLight, 8.0f, 18.0f},
};
// The square and round chalks trade places at the small strokes, so both serve in all five layers.
constexpr LayerPlan kChalkLayers[] = {
    {"blocking in", 0.070f, 0.05f, kChalkBody, kChalkFine, 5.0f, 30.0f},
    {"large strokes", 0.040f, 0.11f, kChalkBody, kChalkFine, 6.0f, 27.0f},
    {"middle strokes", 0.024f, 0.20f, kChalkBody, kChalkFine, 7.0f, 24.0f},
    {"small strokes", 0.014f, 0.29f, kChalkFine, kChalkBody, 7.0f, 21.0f},
    {"fine strokes", 0.009f, 0.30f, kChalkFine, kChalkBody, 7.0f, 18.0f},
};
constexpr LayerPlan kMarkerLayers[] = {
    {"broad nibs", 0.060f, 0.05f, kMarkerBody, kMarkerLight, 6.0f, 30.0f},
    {"large nibs", 0.036f, 0.11f, kMarkerBody, kMarkerLight, 7.0f, 27.0f},
    {"middle nibs", 0.022f, 0.20f, kMarkerBody, kMarkerLight, 8.0f, 24.0f},
    {"small nibs", 0.014f, 0.29f, kMarkerFine, kMarkerLight, 8.0f, 21.0f},
    {"fine nibs", 0.009f, 0.30f, kMarkerFine, kMarkerLight, 8.0f, 18.0f},
};

// The flag is true for just the two styles whose leading brushes use Lay::Darken, watercolor and
// marker. A style moved to opaque leading brushes would need it looked at again.
constexpr std::array<StylePlan, kStyleCount> kStyles{{
    {Style::Oil, false, kOil, kOilSmear, 0.05f},
    {Style::Pastel, false, kPastel, kPastelSmear, 0.05f},
    {Style::Watercolor, true, kWatercolor, kSoftSmear, 0.03f},
    {Style::Chalk, false, kChalkLayers, kDrySmear, 0.03f},
    {Style::Marker, true, kMarkerLayers, kSoftSmear, 0.02f},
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
