#include "paint/painter.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "paint/filters.h"
#include "paint/macro_bytes.h"
#include "paint/measures.h"
#include "paint/orientation.h"
#include "paint/random.h"
#include "paint/replicas.h"
#include "paint/stroke_path.h"

namespace paint {
namespace {

using Clock = std::chrono::steady_clock;

// Points and sizes are written at this many times the document's resolution, so
// that a larger screen plays the curves with finer steps than the document has.
constexpr int kRecordScale = 4;

// Places looked at in one round. A fixed number, so that the painting does not
// depend on how many threads share the work; fewer for the broad layers, whose
// strokes overlap so much that only a few of a round are kept.
constexpr int kRoundPlaces = 64;
constexpr int kBroadRoundPlaces = 16;

// A place whose strokes brought nothing this many times is left alone for the layer.
constexpr int kMostFailures = 2;

// The colour that takes a canvas of colour `have` to `want` with the brush: a
// covering brush that goes only `strength` of the way is given a colour beyond
// the one wanted, a darkening one the ratio of the two.
Color8 solveColor(const Brush& brush, const double want[3], const double have[3])
{
    std::uint8_t out[3];
    for (int k = 0; k < 3; ++k) {
        // Cover at strength 0.5, from 100 to 150, asks for 200, since half the way there is 150.
        // Darken at 0.8, from 200 to 100, has a ratio of 0.5, and 255 * (1 - 0.5 / 0.8) gives 96.
        // Holding the divisor at 1 or more keeps a black canvas from dividing by zero. Any other
        // lay takes the wanted colour unchanged.
        double v = want[k];
        if (brush.lay == Lay::Cover)
            v = have[k] + (want[k] - have[k]) / brush.strength;
        else if (brush.lay == Lay::Darken)
            v = 255.0 * (1.0 - (1.0 - want[k] / std::max(have[k], 1.0)) / brush.strength);
        // A colour out of reach is cut to the nearest end: Cover at strength 0.5 from 50 to 250
        // would need 450 and gets 255, so that stroke falls short of the wanted colour.
        out[k] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    }
    return {out[0], out[1], out[2]};
}

std::uint64_t mix(std::uint64_t a, std::uint64_t b)
{
    Random r(a * 0x9E3779B97F4A7C15ull ^ b);
    return r.next();
}

struct Variant {
    BrushCommand command;
    const Brush* brush = nullptr;
    float length = 0; // of the path, document pixels
    int width = 0;    // the tip's diameter, document pixels
};

// What playing the strokes for one place found.
struct Outcome {
    Variant variant;
    long long gain = 0;
    image::Rect rect = image::kEmptyRect;
    bool found = false;
};

struct Place {
    int x = 0;
    int y = 0;
    int cell = 0;
    float score = 0;
};

// One layer as the threads see it: the picture at the brush's scale and its field.
struct LayerWork {
    const LayerPlan* plan = nullptr;
    int size = 3;
    float radius = 1.5f;
    FloatPicture reference;
    OrientationField field;
    int cell = 2;
    int columns = 0;
    int rows = 0;
    std::uint64_t seed = 0;
    int firstColumn = 0; // the cells painted now: a band of the picture, or all of it
    int lastColumn = 0;
    float left = 0;      // how far the strokes may reach
    float right = 0;
};

// The picture is painted in three upright bands, each from the broad strokes to
// the fine ones, as a painter works across a canvas, the band with the most detail
// first and with the most strokes; the smears and the edges go over the whole
// picture at the end. So the strokes carry the picture all through the
// time-lapse rather than all of it at the start. A band's strokes reach a quarter
// of a band into its neighbours.
constexpr int kBands = 3;
constexpr const char* kBandNames[kBands] = {"left", "middle", "right"};

class Painter {
public:
    Painter(const image::RgbPicture& target, const PaintOptions& options)
        : target_(target), options_(options), plan_(stylePlan(options.style))
    {
    }

    bool run(Painting* out, std::string* error);

private:
    void paintPaper();
    LayerWork prepareLayer(const LayerPlan& layer, int index) const;
    void paintLayer(LayerWork& work, int band, int budget);
    std::vector<Place> places(const LayerWork& work, const std::vector<int>& failures,
                              const std::vector<std::uint8_t>* weights);
    Outcome tryPlace(Canvas& canvas, const LayerWork& work, const Place& place, std::uint64_t seed);
    long long measure(Canvas& canvas, const Variant& variant, image::Rect* rect) const;
    BrushCommand brushCommand(const Brush& brush, int size, const std::vector<PathPoint>& path) const;
    static Color8 strokeColor(const Canvas& canvas, const Brush& brush, const FloatPicture& reference,
                              const std::vector<PathPoint>& path);
    static Color8 footprintColor(const Canvas& canvas, const image::RgbPicture& target, const Brush& brush,
                                 const image::Rect& rect);
    void commitAll(const std::vector<std::vector<std::uint8_t>>& strokes, std::vector<char>* kept);
    void finishStep(std::string name, Clock::time_point start, std::vector<float> widths,
                    std::vector<float> lengths);
    void progress();
    int untilShare(float share) const;
    void markEdges();
    void planBands();

    const image::RgbPicture& target_;
    const PaintOptions& options_;
    const StylePlan& plan_;
    Replicas replicas_;
    FloatPicture targetFloat_;
    std::vector<std::uint8_t> edgePixels_; // 1 on the strongest edges and next to them
    EdgeStrength edges_;
    int bandOrder_[kBands] = {0, 1, 2};
    float bandShare_[kBands] = {};       // of the banded strokes, in painting order
    std::vector<std::uint8_t> commands_;
    // paintLayer and paintSmears check their limit on tries against step_.tried, so it has to be
    // zero when a step begins.
    LayerReport step_;
    std::vector<LayerReport> steps_;
    // Counts over the whole run, unlike step_.strokes; the budget of each layer is worked out from
    // it.
    int strokes_ = 0;
    int budget_ = 0;
};

void Painter::progress()
{
    // The test on budget_ avoids dividing by zero when no strokes were asked for. The share is of
    // strokes kept, so a run that ends below its budget stays under 1 until run reports the end.
    if (options_.progress && budget_ > 0)
        options_.progress(std::min(1.0, static_cast<double>(strokes_) / budget_));
}

float median(std::vector<float> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

void Painter::finishStep(std::string name, Clock::time_point start, std::vector<float> widths,
                         std::vector<float> lengths)
{
    step_.name = std::move(name);
    replicas_.first().channelError(step_.error);
    step_.psnr = psnr(replicas_.first().committed(), target_);
    step_.medianWidth = median(std::move(widths));
    step_.medianLength = median(std::move(lengths));
    step_.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    steps_.push_back(step_);
    step_ = {};
}

// Plays each stroke on the first copy in turn and keeps it where it brings the
// painting closer; the other copies take what it changed before their next task.
void Painter::commitAll(const std::vector<std::vector<std::uint8_t>>& strokes, std::vector<char>* kept)
{
    kept->assign(strokes.size(), 0);
    Canvas& first = replicas_.first();
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        bool played = false;
        const image::Rect rect = first.play(strokes[i], &played);
        if (played && first.errorChange(rect) < 0) {
            first.commit(rect);
            replicas_.changed(rect);
            (*kept)[i] = 1;
        } else {
            first.takeBack(rect);
        }
    }
}

void Painter::paintPaper()
{
    const auto start = Clock::now();
    if (plan_.paper) {
        std::vector<std::uint8_t> bytes;
        appendTintFill(bytes, plan_.paperColor, 0, 0);
        Canvas& first = replicas_.first();
        const image::Rect changed = first.play(bytes);
        first.commit(changed);
        replicas_.changed(changed);
        commands_.insert(commands_.end(), bytes.begin(), bytes.end());
        step_.commands = 1;
    }
    finishStep("paper", start, {}, {});
}

BrushCommand Painter::brushCommand(const Brush& brush, int size, const std::vector<PathPoint>& path) const
{
    BrushCommand command;
    command.command = brush.command;
    command.styleIndex = brush.styleIndex;
    command.shape = brush.shape;
    command.size = size * kRecordScale;
    command.feather = brush.feather;
    command.resolution = options_.resolution * kRecordScale;
    command.transparency = brush.transparency;
    const int maxX = target_.width * kRecordScale - 1;
    const int maxY = target_.height * kRecordScale - 1;
    int lastX = -1;
    int lastY = -1;
    for (const PathPoint& p : path) {
        const int x = std::clamp(static_cast<int>(std::floor(p.x * kRecordScale)), 0, maxX);
        const int y = std::clamp(static_cast<int>(std::floor(p.y * kRecordScale)), 0, maxY);
        // A repeated document pixel would start a new sub-stroke there.
        if (x / kRecordScale == lastX && y / kRecordScale == lastY)
            continue;
        lastX = x / kRecordScale;
        lastY = y / kRecordScale;
        command.points.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
    }
    return command;
}

Color8 Painter::strokeColor(const Canvas& canvas, const Brush& brush, const FloatPicture& reference,
                            const std::vector<PathPoint>& path)
{
    double want[3] = {};
    double have[3] = {};
    for (const PathPoint& p : path) {
        float v[3];
        reference.sample(p.x, p.y, v);
        const std::uint8_t* c =
            canvas.committed().at(static_cast<int>(p.x + 0.5f), static_cast<int>(p.y + 0.5f));
        for (int k = 0; k < 3; ++k) {
            want[k] += v[k];
            have[k] += c[k];
        }
    }
    const double n = static_cast<double>(path.size());
    for (int k = 0; k < 3; ++k) {
        want[k] /= n;
        have[k] /= n;
    }
    return solveColor(brush, want, have);
}

// The colour that suits the pixels a played stroke actually changed, each counted
// as much as the stroke changed it.
Color8 Painter::footprintColor(const Canvas& canvas, const image::RgbPicture& target, const Brush& brush,
                               const image::Rect& rect)
{
    double weight = 0;
    double want[3] = {};
    double have[3] = {};
    for (int y = rect.top; y <= rect.bottom; ++y) {
        const std::uint8_t* now = canvas.row(y) + static_cast<std::size_t>(rect.left) * 3;
        const std::uint8_t* before = canvas.committed().at(rect.left, y);
        const std::uint8_t* t = target.at(rect.left, y);
        for (int x = rect.left; x <= rect.right; ++x, now += 3, before += 3, t += 3) {
            const int w = std::abs(now[0] - before[0]) + std::abs(now[1] - before[1]) + std::abs(now[2] - before[2]);
            if (w == 0)
                continue;
            weight += w;
            for (int c = 0; c < 3; ++c) {
                want[c] += static_cast<double>(w) * t[c];
                have[c] += static_cast<double>(w) * before[c];
            }
        }
    }
    if (weight <= 0)
        return {};
    for (int c = 0; c < 3; ++c) {
        want[c] /= weight;
        have[c] /= weight;
    }
    return solveColor(brush, want, have);
}

// The gain of a variant played on `canvas` (the canvas is left as it was); *rect
// gets what it changed.
long long Painter::measure(Canvas& canvas, const Variant& variant, image::Rect* rect) const
{
    std::vector<std::uint8_t> bytes;
    appendBrush(bytes, variant.command);
    bool played = false;
    *rect = canvas.play(bytes, &played);
    const long long gain = played ? -canvas.errorChange(*rect) : 0;
    return gain;
}

// Strokes through one place: the path along the field with the layer's brushes
// and, in the finer layers, with a narrower tip, along a shorter part of it and
// through points half a tip to either side; then the best of them again in the
// colour that suits what it covered. Taking a variant back restores the registers, so keeping the
// choice later paints exactly what was measured.
Outcome Painter::tryPlace(Canvas& canvas, const LayerWork& work, const Place& place, std::uint64_t seed)
{
    const LayerPlan& layer = *work.plan;
    Random random(seed);
    const float diameter = static_cast<float>(work.size);
    const float spacing = std::max(1.0f, work.radius * 0.35f);
    std::vector<Variant> variants;
    auto add = [&](const Brush& brush, const std::vector<PathPoint>& path, int size) {
        Variant v{brushCommand(brush, size, path), &brush, pathLength(path), size};
        if (v.command.points.size() < 2) // a single dab is a blot, not a stroke
            return;
        v.command.color = strokeColor(canvas, brush, work.reference, path);
        variants.push_back(std::move(v));
    };
    const float angle = random.angle();
    // Through the place itself and, for the finer layers, half a tip to either side
    // across the structure, so that a stroke can lie on one side of an edge.
    float alongX = 0;
    float alongY = 0;
    const bool sides = !layer.broad && work.field.direction(static_cast<float>(place.x), static_cast<float>(place.y),
                                                            &alongX, &alongY);
    for (int side = 0; side < (sides ? 3 : 1); ++side) {
        const float offset = side == 0 ? 0.0f : (side == 1 ? work.radius : -work.radius);
        const float x = std::clamp(static_cast<float>(place.x) - alongY * offset, 0.0f,
                                   static_cast<float>(target_.width - 1));
        const float y = std::clamp(static_cast<float>(place.y) + alongX * offset, 0.0f,
                                   static_cast<float>(target_.height - 1));
        float color[3];
        work.reference.sample(x, y, color);
        const float calm = 1.0f / (1.0f + work.field.busy(x, y));
        PathRules rules;
        rules.step = std::max(1.5f, work.radius * 0.7f);
        rules.maxLength = diameter * (layer.shortest + (layer.longest - layer.shortest) * calm);
        rules.minLength = diameter * (layer.broad ? layer.shortest : 2.0f);
        rules.tolerance = std::max(45.0f, layer.threshold * 3.0f);
        rules.left = work.left;
        rules.right = work.right;
        const std::vector<PathPoint> control = tracePath(work.field, work.reference, x, y, color, rules, angle);
        // A broad stroke that the picture's border keeps short is left to the finer layers.
        if (control.size() < 2 || (layer.broad && pathLength(control) < rules.minLength - rules.step))
            continue;
        const std::vector<PathPoint> path = smoothPath(control, spacing);
        add(layer.brush, path, work.size);
        // A narrower tip along the same path, for the finer layers' thin features.
        if (side == 0 && !layer.broad)
            add(layer.brush, path, std::max(2, work.size * 2 / 3));
        if (side == 0 && (layer.other.styleIndex != layer.brush.styleIndex || layer.other.command != layer.brush.command))
            add(layer.other, path, work.size);
        if (side == 0 && plan_.light)
            add(*plan_.light, path, work.size);
        const float shorter = pathLength(control) * 0.55f;
        if (side == 0 && !layer.broad)
            add(layer.brush, smoothPath(middlePart(control, shorter), spacing), work.size);
    }
    if (variants.empty())
        return {};

    Outcome best;
    for (std::size_t i = 0; i < variants.size(); ++i) {
        image::Rect rect;
        // The style's own brush is first; the others have to do clearly better.
        long long gain = measure(canvas, variants[i], &rect);
        if (variants[i].brush != &layer.brush)
            gain = std::llround(static_cast<double>(gain) * variants[i].brush->handicap);
        Color8 refined{};
        const bool refine = variants[i].brush->lay != Lay::Smear && gain > best.gain;
        if (refine)
            refined = footprintColor(canvas, target_, *variants[i].brush, rect);
        canvas.takeBack(rect);
        if (gain > best.gain) {
            best = {variants[i], gain, rect, true};
            if (refine && !(refined == variants[i].command.color)) {
                Variant again = variants[i];
                again.command.color = refined;
                image::Rect r2;
                long long g2 = measure(canvas, again, &r2);
                if (again.brush != &layer.brush)
                    g2 = std::llround(static_cast<double>(g2) * again.brush->handicap);
                canvas.takeBack(r2);
                if (g2 > best.gain)
                    best = {std::move(again), g2, r2, true};
            }
        }
    }
    return best;
}

// The places most in need of a stroke: a grid of cells over the picture, each
// with the mean difference of the painting from the picture at the layer's scale
// (only on the pixels `weights` marks, when given); the worst cells first, each at
// its worst pixel.
std::vector<Place> Painter::places(const LayerWork& work, const std::vector<int>& failures,
                                   const std::vector<std::uint8_t>* weights)
{
    const int cells = work.columns * work.rows;
    std::vector<Place> all(static_cast<std::size_t>(cells));
    const image::RgbPicture& now = replicas_.first().committed();
    replicas_.run(work.rows, [&](int row, Canvas&) {
        const int cy = row * work.cell;
        const int y1 = std::min(cy + work.cell, target_.height);
        for (int column = work.firstColumn; column <= work.lastColumn; ++column) {
            const int cx = column * work.cell;
            const int x1 = std::min(cx + work.cell, target_.width);
            float sum = 0;
            float worst = -1;
            Place p{cx, cy, row * work.columns + column, 0};
            for (int y = cy; y < y1; ++y)
                for (int x = cx; x < x1; ++x) {
                    const float* r = work.reference.at(x, y);
                    const std::uint8_t* c = now.at(x, y);
                    float d = std::abs(r[0] - c[0]) + std::abs(r[1] - c[1]) + std::abs(r[2] - c[2]);
                    if (weights)
                        d *= (*weights)[static_cast<std::size_t>(y) * target_.width + x];
                    sum += d;
                    if (d > worst) {
                        worst = d;
                        p.x = x;
                        p.y = y;
                    }
                }
            p.score = sum / static_cast<float>((x1 - cx) * (y1 - cy));
            all[static_cast<std::size_t>(p.cell)] = p;
        }
    });
    std::vector<Place> found;
    for (const Place& p : all)
        if (p.score > work.plan->threshold && failures[static_cast<std::size_t>(p.cell)] < kMostFailures)
            found.push_back(p);
    const std::size_t keep =
        std::min(found.size(), static_cast<std::size_t>(work.plan->broad ? kBroadRoundPlaces : kRoundPlaces));
    std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(keep), found.end(),
                      [](const Place& a, const Place& b) {
                          return a.score != b.score ? a.score > b.score : a.cell < b.cell;
                      });
    found.resize(keep);
    return found;
}

LayerWork Painter::prepareLayer(const LayerPlan& layer, int index) const
{
    LayerWork work;
    work.plan = &layer;
    work.size = std::max(3, static_cast<int>(std::lround(layer.size * static_cast<float>(target_.width))));
    work.radius = static_cast<float>(work.size) * 0.5f;
    work.reference = blurred(targetFloat_, work.radius * 0.5f);
    work.field = orientationField(work.reference, std::max(2.0f, work.radius * 1.5f));
    work.cell = std::max(3, static_cast<int>(work.radius));
    work.columns = (target_.width + work.cell - 1) / work.cell;
    work.rows = (target_.height + work.cell - 1) / work.cell;
    work.seed = mix(options_.seed, static_cast<std::uint64_t>(index) + 1);
    work.lastColumn = work.columns - 1;
    work.right = static_cast<float>(target_.width - 1);
    return work;
}

// Paints the layer's strokes within band `band` (-1: the whole picture).
void Painter::paintLayer(LayerWork& work, int band, int budget)
{
    const auto start = Clock::now();
    const LayerPlan& layer = *work.plan;
    const float width = static_cast<float>(target_.width);
    if (band >= 0) {
        work.firstColumn = work.columns * band / kBands;
        work.lastColumn = work.columns * (band + 1) / kBands - 1;
        const float reach = width / kBands / 4;
        work.left = std::max(0.0f, width * static_cast<float>(band) / kBands - reach);
        work.right = std::min(width - 1, width * static_cast<float>(band + 1) / kBands + reach);
    } else {
        work.firstColumn = 0;
        work.lastColumn = work.columns - 1;
        work.left = 0;
        work.right = width - 1;
    }
    work.seed = mix(work.seed, static_cast<std::uint64_t>(band) + 7);
    std::vector<int> failures(static_cast<std::size_t>(work.columns * work.rows), 0);
    std::vector<float> lengths;
    std::vector<float> widths;
    int kept = 0;
    for (std::uint64_t round = 0; kept < budget; ++round) {
        const std::vector<Place> list = places(work, failures, layer.edges ? &edgePixels_ : nullptr);
        if (list.empty())
            break;
        std::vector<Outcome> outcomes(list.size());
        replicas_.run(static_cast<int>(list.size()), [&](int i, Canvas& canvas) {
            const Place& p = list[static_cast<std::size_t>(i)];
            outcomes[static_cast<std::size_t>(i)] =
                tryPlace(canvas, work, p, mix(work.seed, round * 1000003ull + static_cast<std::uint64_t>(p.cell)));
        });
        step_.tried += static_cast<int>(list.size());
        // The best strokes that do not touch one another are kept together.
        std::vector<std::size_t> order(list.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return outcomes[a].gain > outcomes[b].gain; });
        // Only the best quarter of the places is painted in a round: the rest are
        // looked at again next round, when the strokes around them have changed.
        const int perRound = std::max(1, static_cast<int>(list.size()) / 4);
        std::vector<image::Rect> taken;
        std::vector<std::vector<std::uint8_t>> strokes;
        std::vector<std::size_t> from;
        for (std::size_t i : order) {
            const Outcome& o = outcomes[i];
            if (!o.found || o.gain <= 0) {
                ++failures[static_cast<std::size_t>(list[i].cell)];
                continue;
            }
            if (kept + static_cast<int>(strokes.size()) >= budget || static_cast<int>(strokes.size()) >= perRound)
                break;
            // Strokes whose boxes overlap a little are measured well enough apart;
            // each is measured again as it is kept.
            auto area = [](const image::Rect& r) {
                return static_cast<long long>(r.right - r.left + 1) * (r.bottom - r.top + 1);
            };
            image::Rect overlap;
            if (std::any_of(taken.begin(), taken.end(), [&](const image::Rect& r) {
                    return image::intersect(r, o.rect, &overlap) && area(overlap) * 4 > area(o.rect);
                }))
                continue;
            taken.push_back(o.rect);
            strokes.emplace_back();
            appendBrush(strokes.back(), o.variant.command);
            from.push_back(i);
        }
        std::vector<char> done;
        commitAll(strokes, &done);
        for (std::size_t k = 0; k < strokes.size(); ++k) {
            if (!done[k]) {
                ++failures[static_cast<std::size_t>(list[from[k]].cell)];
                continue;
            }
            commands_.insert(commands_.end(), strokes[k].begin(), strokes[k].end());
            lengths.push_back(outcomes[from[k]].variant.length);
            widths.push_back(static_cast<float>(outcomes[from[k]].variant.width));
            ++step_.commands;
            ++step_.strokes;
            ++strokes_;
            ++kept;
        }
        progress();
    }
    std::string name(layer.name);
    if (band >= 0)
        name += std::string(" (") + kBandNames[band] + ")";
    finishStep(std::move(name), start, std::move(widths), std::move(lengths));
}

int Painter::untilShare(float share) const
{
    return std::min(budget_, static_cast<int>(std::lround(share * static_cast<float>(budget_))));
}

// Half of the banded strokes are shared out evenly, half by the bands' detail
// (their summed edge strength); the most detailed band is painted first.
void Painter::planBands()
{
    double detail[kBands] = {};
    double total = 0;
    const int w = target_.width;
    for (int y = 0; y < target_.height; ++y)
        for (int x = 0; x < w; ++x) {
            const double e = edges_.strength[static_cast<std::size_t>(y) * w + x];
            detail[std::min(kBands - 1, x * kBands / w)] += e;
            total += e;
        }
    std::stable_sort(bandOrder_, bandOrder_ + kBands, [&](int a, int b) { return detail[a] > detail[b]; });
    for (int i = 0; i < kBands; ++i) {
        const int band = bandOrder_[i];
        bandShare_[i] = 0.5f / kBands + (total > 0 ? static_cast<float>(0.5 * detail[band] / total) : 0.5f / kBands);
    }
}

void Painter::markEdges()
{
    edges_ = edgeStrength(target_);
    const EdgeStrength& edges = edges_;
    const int w = target_.width;
    edgePixels_.assign(edges.strength.size(), 0);
    for (int y = 0; y < target_.height; ++y)
        for (int x = 0; x < w; ++x)
            if (edges.strength[static_cast<std::size_t>(y) * w + x] >= edges.strongest)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = std::clamp(x + dx, 0, w - 1);
                        const int ny = std::clamp(y + dy, 0, target_.height - 1);
                        edgePixels_[static_cast<std::size_t>(ny) * w + nx] = 1;
                    }
}

bool Painter::run(Painting* out, std::string* error)
{
    const int threads = options_.threads > 0 ? options_.threads : availableCores();
    if (!replicas_.open(threads, options_.resolution, &target_, error))
        return false;
    budget_ = std::max(0, options_.strokes);
    targetFloat_ = toFloat(target_);
    markEdges();
    planBands();
    paintPaper();
    const auto layers = plan_.layers;
    std::vector<LayerWork> works;
    float banded = 0;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        works.push_back(prepareLayer(layers[i], static_cast<int>(i)));
        if (!layers[i].edges)
            banded += layers[i].share;
    }
    float bandsBefore = 0;
    for (int i = 0; i < kBands; ++i) {
        float within = 0;
        for (std::size_t k = 0; k < layers.size(); ++k) {
            if (layers[k].edges)
                continue;
            within += layers[k].share;
            const int until = untilShare((bandsBefore + bandShare_[i] * within / banded) * banded);
            paintLayer(works[k], bandOrder_[i], std::max(0, until - strokes_));
        }
        bandsBefore += bandShare_[i];
    }
    // The smears blend what the layers laid; the edges are drawn after them, last,
    // so that they stay crisp. The last layer takes what the others left.
    float share = banded + plan_.smearShare;
    if (plan_.smearShare > 0) {
        const LayerPlan smears{"smears", 0.02f, 0, plan_.smear, plan_.smear, 2.0f, 4.0f, 12.0f, false};
        LayerWork work = prepareLayer(smears, static_cast<int>(layers.size()));
        paintLayer(work, -1, std::max(0, untilShare(share) - strokes_));
    }
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (!layers[i].edges)
            continue;
        share += layers[i].share;
        const int until = i + 1 == layers.size() ? budget_ : untilShare(share);
        paintLayer(works[i], -1, std::max(0, until - strokes_));
    }

    out->macro.clear();
    if (!options_.title.empty())
        appendTitle(out->macro, options_.title);
    out->macro.insert(out->macro.end(), commands_.begin(), commands_.end());
    out->steps = steps_;
    out->strokes = strokes_;
    out->picture = replicas_.first().committed();
    if (options_.progress)
        options_.progress(1.0);
    return true;
}

} // namespace

int paintWidth(int resolution) { return documentWidthFor(resolution); }
int paintHeight(int resolution) { return documentHeightFor(resolution); }

bool paintPicture(const image::RgbPicture& target, const PaintOptions& options, Painting* out, std::string* error)
{
    if (options.resolution < 1 || options.resolution > 1000 || target.width != paintWidth(options.resolution) ||
        target.height != paintHeight(options.resolution) ||
        target.pixels.size() != static_cast<std::size_t>(target.width) * target.height * 3) {
        *error = "the picture does not have the document's size";
        return false;
    }
    Painter painter(target, options);
    return painter.run(out, error);
}

} // namespace paint
