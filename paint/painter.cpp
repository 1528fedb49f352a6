/*
 * Searches for a macro that makes the canvas resemble the target by playing real commands and
 * measuring the result. paintPicture checks the sizes and runs a Painter, which lays the ground,
 * paints the layers with the sky straight after the first, and ends with smears. For a layer's
 * stroke, candidates finds places, layerVariants turns a place into commands, bestOf plays each
 * and takes it back, and keep plays the winner for good. The canvas and commands_ advance together
 * in tryCommands, so the macro holds what was committed. step_ counts one step's work until
 * finishStep files and empties it.
 */
#include "paint/painter.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "brush/scatter.h"
#include "brush/stroke.h"
#include "fill/noise.h"
#include "image/undo.h"
#include "paint/canvas.h"
#include "paint/filters.h"
#include "paint/ground.h"
#include "paint/macro_bytes.h"
#include "paint/random.h"
#include "paint/sky.h"
#include "paint/stroke_path.h"

namespace paint {
namespace {

using Clock = std::chrono::steady_clock;

// Points and sizes are written at this many times the document's resolution, so
// that a larger screen plays the curves with finer steps than the document has.
constexpr int kRecordScale = 4;

// The gain asked of the ground: it is laid whatever it does to the error, since a
// light paper for the media that darken starts further from a dark picture than
// the black document does.
constexpr long long kAlways = -1;

// Adds the three channel differences without dividing, so colours in 0..255 give up to 765:
// differences of 10, 20 and 30 make 60. The layer thresholds and the 12.0 used for smears are on
// this scale.
float meanDifference(const float* a, const std::uint8_t* b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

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

// A stroke ready to play, with the brush it came from. The brush is borrowed from the plan and
// must outlive the variant; bestOf also compares these pointers to tell the style's own brush from
// the other.
struct Variant {
    BrushCommand command;
    const Brush* brush = nullptr;
};

// Places looked at together in a layer; the stroke that gains most among them is
// kept, the others wait for the next round.
constexpr int kChoices = 3;

// A place to start a stroke: the worst pixel of its grid cell. In the list that candidates
// returns, error is the mean of the cell plus a little chance, not the difference at that pixel.
struct Candidate {
    int x = 0;
    int y = 0;
    float error = 0;
};

// Serves one run: nothing clears commands_, steps_ or strokes_ at its start. The target and the
// options are held by reference, so both must outlive the object.
class Painter {
public:
    Painter(const Picture& target, const PaintOptions& options)
        : target_(target), options_(options), plan_(stylePlan(options.style)), random_(options.seed)
    {
    }

    bool run(Painting* out, std::string* error);

private:
    bool openCanvas(std::string* error);
    void paintGround();
    void paintLayer(const LayerPlan& layer, int budget);
    void paintSmears(int budget);
    void paintSky();
    struct Footprint {
        // The summed channel changes of all pixels; zero means the stroke changed nothing and the
        // two colours below are meaningless.
        double weight = 0;
        double want[3] = {}; // the picture under the stroke
        double have[3] = {}; // the canvas before it
    };
    struct Choice {
        Variant variant{};
        // Starts at zero and is beaten only by a larger value, so a stroke that leaves the error
        // equal is not chosen.
        long long gain = 0;
        bool found = false;
    };
    Choice bestOf(std::vector<Variant> variants);
    bool keep(const Variant& variant);
    std::vector<Variant> layerVariants(const LayerPlan& layer, int size, const FloatPicture& reference,
                                       const PathRules& rules, const Candidate& c);
    Footprint footprintOf(const image::Rect& rect) const;
    bool tryCommands(const std::vector<std::uint8_t>& bytes, long long minGain);
    BrushCommand brushCommand(const Brush& brush, int size, const std::vector<PathPoint>& path) const;
    Color8 strokeColor(const Brush& brush, const FloatPicture& reference, const std::vector<PathPoint>& path) const;
    std::vector<Candidate> candidates(const FloatPicture& reference, int cell, float threshold);
    void finishStep(std::string name, Clock::time_point start);
    void progress();

    const Picture& target_;
    const PaintOptions& options_;
    const StylePlan& plan_;
    Random random_;
    Canvas canvas_;
    FloatPicture targetFloat_;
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

bool Painter::openCanvas(std::string* error)
{
    // As a fresh run of the saver or the render tool starts: undo recording off,
    // the stroke engine ready, both registers at their start values.
    image::setUndoOff(true);
    if (!brush::initStrokeEngine() || !canvas_.open(options_.resolution, &target_)) {
        *error = "not enough memory for the document";
        return false;
    }
    brush::resetScatter();
    fill::resetGradientNoise();
    return true;
}

void Painter::progress()
{
    // The test on budget_ avoids dividing by zero when no strokes were asked for. The share is of
    // strokes kept, so a run that ends below its budget stays under 1 until run reports the end.
    if (options_.progress && budget_ > 0)
        options_.progress(std::min(1.0, static_cast<double>(strokes_) / budget_));
}

void Painter::finishStep(std::string name, Clock::time_point start)
{
    step_.name = std::move(name);
    canvas_.channelError(step_.error);
    step_.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    steps_.push_back(step_);
    // Emptied last, after the copy is filed, so that the next step counts from zero.
    step_ = {};
}

// Plays the bytes on the canvas, then either commits the changed area and appends the bytes to the
// macro, or takes the area back and leaves the macro alone. Doing one without the other would make
// the macro paint something other than the canvas shows.
bool Painter::tryCommands(const std::vector<std::uint8_t>& bytes, long long minGain)
{
    bool played = false;
    const image::Rect changed = canvas_.play(bytes, &played);
    const long long change = canvas_.errorChange(changed);
    // A fall in error is a negative change, so -change is the gain. With minGain 100 a gain of 100
    // is taken back and 101 is kept. kAlways skips this comparison, but commands that failed to
    // play are still taken back.
    if (!played || (minGain != kAlways && -change <= minGain)) {
        canvas_.takeBack(changed);
        return false;
    }
    canvas_.commit(changed);
    commands_.insert(commands_.end(), bytes.begin(), bytes.end());
    ++step_.commands;
    return true;
}

// Plays every variant and gives the one that brings the painting closest (none
// when no variant brings it closer at all), after trying it once more with the
// colour that suits the pixels it actually covered. The canvas is left as it was:
// taking a variant back restores the registers, so keeping the choice later
// paints exactly what was measured.
Painter::Choice Painter::bestOf(std::vector<Variant> variants)
{
    Choice choice;
    std::size_t best = variants.size();
    Footprint footprint;
    // Works by index because the refined variant is appended to the vector later, which may move
    // its elements. The stroke stays on the canvas until the end of the lambda: both the error
    // change and the footprint are read from it before it is taken back.
    auto measure = [&](std::size_t i, bool refining) {
        if (variants[i].command.points.size() < 2) // a single dab is a blot, not a stroke
            return;
        std::vector<std::uint8_t> bytes;
        appendBrush(bytes, variants[i].command);
        ++step_.tried;
        bool played = false;
        const image::Rect changed = canvas_.play(bytes, &played);
        // The style's own brush is first; the others have to do clearly better.
        const long long gain =
            -canvas_.errorChange(changed) * (variants[i].brush == variants[0].brush ? 5 : 4) / 5;
        // Another brush's gain counts for four fifths: a fall of 1200 becomes 960 and loses to
        // 1000 by the style's own brush. On a tie the earlier variant stays.
        if (played && gain > choice.gain) {
            choice.gain = gain;
            best = i;
            if (!refining)
                footprint = footprintOf(changed);
        }
        canvas_.takeBack(changed);
    };
    for (std::size_t i = 0; i < variants.size(); ++i)
        measure(i, false);
    // best still at its starting value means that no variant gained, which also covers an empty
    // list.
    if (best == variants.size())
        return choice;
    // Refers to the brush in the plan, not to the vector's element, so it stays valid after the
    // push_back below.
    const Brush& brush = *variants[best].brush;
    if (brush.lay != Lay::Smear && footprint.weight > 0) {
        Variant refined = variants[best];
        refined.command.color = solveColor(brush, footprint.want, footprint.have);
        // An unchanged colour would only repeat the measurement. A changed one replaces the first
        // choice only when it gains more; otherwise best keeps pointing at the original.
        if (!(refined.command.color == variants[best].command.color)) {
            variants.push_back(std::move(refined));
            measure(variants.size() - 1, true);
        }
    }
    choice.variant = std::move(variants[best]);
    choice.found = true;
    return choice;
}

// bestOf left the canvas without the stroke, so it is played again here. The counters move only
// after it has been committed.
bool Painter::keep(const Variant& variant)
{
    std::vector<std::uint8_t> bytes;
    appendBrush(bytes, variant.command);
    if (!tryCommands(bytes, kAlways))
        return false;
    ++strokes_;
    ++step_.strokes;
    progress();
    return true;
}

// Must be called while the stroke is played but not yet committed, because it compares the live
// rows with the committed picture. The rectangle's right and bottom edges are included.
Painter::Footprint Painter::footprintOf(const image::Rect& rect) const
{
    // Each pixel counts as much as the stroke changed it.
    Footprint f;
    double want[3] = {};
    double have[3] = {};
    for (int y = rect.top; y <= rect.bottom; ++y) {
        const std::uint8_t* now = canvas_.row(y) + static_cast<std::size_t>(rect.left) * 3;
        const std::uint8_t* before = canvas_.committed().at(rect.left, y);
        const std::uint8_t* t = target_.at(rect.left, y);
        for (int x = rect.left; x <= rect.right; ++x, now += 3, before += 3, t += 3) {
            // The weight of a pixel is its total channel change. Wanting 90 where the change was
            // 30 and 50 where it was 10 averages to (2700 + 500) / 40 = 80, so the faint rim of a
            // stroke has little say in its colour.
            const int w = std::abs(now[0] - before[0]) + std::abs(now[1] - before[1]) + std::abs(now[2] - before[2]);
            if (w == 0)
                continue;
            f.weight += w;
            for (int c = 0; c < 3; ++c) {
                want[c] += static_cast<double>(w) * t[c];
                have[c] += static_cast<double>(w) * before[c];
            }
        }
    }
    if (f.weight > 0)
        for (int c = 0; c < 3; ++c) {
            f.want[c] = want[c] / f.weight;
            f.have[c] = have[c] / f.weight;
        }
    return f;
}

// Turns a path in document pixels into a command at record scale. The colour is left for the
// caller to set, and the command may hold fewer points than the path.
BrushCommand Painter::brushCommand(const Brush& brush, int size, const std::vector<PathPoint>& path) const
{
    BrushCommand command;
    command.command = brush.command;
    command.styleIndex = brush.styleIndex;
    command.shape = brush.shape;
    command.size = size * kRecordScale;
    command.feather = brush.feather;
    command.resolution = canvas_.resolution() * kRecordScale;
    command.transparency = brush.transparency;
    // A document 800 pixels wide gives 3199. Points are stored in 16 bits, so the scaled size must
    // stay within 32767 if kRecordScale or the largest resolution is raised.
    const int maxX = canvas_.width() * kRecordScale - 1;
    const int maxY = canvas_.height() * kRecordScale - 1;
    int lastX = -1;
    int lastY = -1;
    for (const PathPoint& p : path) {
        // With a scale of 4, 10.3 becomes 41 and 10.6 becomes 42; both lie in document pixel 10,
        // so if y stays in its pixel too the second is dropped. lastX and lastY start at -1, which
        // no clamped point can match.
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

// A first guess at the colour, from plain averages along the centre line; bestOf corrects it once
// it has seen which pixels the stroke covers. The path needs at least one point, since the sums
// are divided by its length.
Color8 Painter::strokeColor(const Brush& brush, const FloatPicture& reference,
                            const std::vector<PathPoint>& path) const
{
    double want[3] = {};
    double have[3] = {};
    for (const PathPoint& p : path) {
        float v[3];
        reference.sample(p.x, p.y, v);
        // Adding a half rounds to the nearest pixel. Picture::at checks no bounds, so path points
        // have to round to a pixel inside the canvas.
        const std::uint8_t* c = canvas_.committed().at(static_cast<int>(p.x + 0.5f), static_cast<int>(p.y + 0.5f));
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

// Cuts the canvas into square cells and offers one starting place for each cell whose mean
// difference exceeds the threshold, worst first. Judging by the mean keeps a lone bad pixel from
// asking for a stroke: a difference of 90 in a cell of 30 x 30 adds just 0.1.
std::vector<Candidate> Painter::candidates(const FloatPicture& reference, int cell, float threshold)
{
    std::vector<Candidate> found;
    const Picture& now = canvas_.committed();
    for (int cy = 0; cy < canvas_.height(); cy += cell)
        for (int cx = 0; cx < canvas_.width(); cx += cell) {
            const int x1 = std::min(cx + cell, canvas_.width());
            const int y1 = std::min(cy + cell, canvas_.height());
            float sum = 0;
            // The error of -1 lets the first pixel win even when it matches the reference exactly.
            Candidate best{cx, cy, -1};
            for (int y = cy; y < y1; ++y)
                for (int x = cx; x < x1; ++x) {
                    const float d = meanDifference(reference.at(x, y), now.at(x, y));
                    sum += d;
                    if (d > best.error)
                        best = {x, y, d};
                }
            // Divides by the pixels really present, since cells at the right and bottom edges may
            // be cut short: with cells of 30, a width of 800 leaves a last column of 20.
            const float mean = sum / static_cast<float>((x1 - cx) * (y1 - cy));
            // The random addition shuffles cells of nearly equal error, so the order does not
            // simply follow the grid.
            if (mean > threshold)
                found.push_back({best.x, best.y, mean + random_.uniform() * 0.5f});
        }
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.error > b.error; });
    return found;
}

void Painter::paintGround()
{
    const auto start = Clock::now();
    // A ground that fails to play leaves the canvas as it was, and the painting carries on without
    // it.
    std::vector<std::uint8_t> bytes = groundCommands(targetFloat_, canvas_.resolution() * kRecordScale,
                                                     kRecordScale, plan_.lightGround);
    (void)tryCommands(bytes, kAlways);
    finishStep("ground", start);
}

// Traces a path from the candidate over the committed canvas with a newly drawn angle, so a place
// that waits for another round gets a fresh path each time.
std::vector<Variant> Painter::layerVariants(const LayerPlan& layer, int size, const FloatPicture& reference,
                                            const PathRules& rules, const Candidate& c)
{
    float start3[3];
    reference.sample(static_cast<float>(c.x), static_cast<float>(c.y), start3);
    std::vector<PathPoint> control = tracePath(reference, canvas_.committed(), static_cast<float>(c.x),
                                               static_cast<float>(c.y), start3, rules, random_.angle());
    // The whole path with either brush, and its first half with the first.
    std::vector<Variant> variants;
    // Points lie 0.4 of the radius apart: 4 pixels for a radius of 10, and the floor of 1.5 for a
    // radius of 3.
    const float spacing = std::max(1.5f, rules.radius * 0.4f);
    std::vector<PathPoint> path = smoothPath(control, spacing);
    for (const Brush* brush : {&layer.brush, &layer.other}) {
        // layer.brush has to come first, because bestOf treats the brush of variant 0 as the
        // style's own.
        variants.push_back({brushCommand(*brush, size, path), brush});
        variants.back().command.color = strokeColor(*brush, reference, path);
    }
    if (control.size() > 3) {
        // Rounds up, so 7 control points leave 4; the smallest case, 4, leaves 2, still enough for
        // a stroke.
        control.resize((control.size() + 1) / 2);
        std::vector<PathPoint> shorter = smoothPath(control, spacing);
        variants.push_back({brushCommand(layer.brush, size, shorter), &layer.brush});
        variants.back().command.color = strokeColor(layer.brush, reference, shorter);
    }
    return variants;
}

void Painter::paintLayer(const LayerPlan& layer, int budget)
{
    const auto start = Clock::now();
    // layer.size is a share of the canvas width: 0.05 of 800 gives a size of 40, a radius of 20, a
    // blur of 12 and cells of 20.
    const int size = std::max(3, static_cast<int>(std::lround(layer.size * static_cast<float>(canvas_.width()))));
    const float radius = static_cast<float>(size) * 0.5f;
    // Blurring in proportion to the brush removes detail too fine for it, so large strokes follow
    // broad shapes and leave the rest to smaller ones.
    FloatPicture reference = blurred(targetFloat_, radius * 0.6f);
    PathRules rules;
    rules.radius = radius;
    rules.maxSteps = std::max(2, static_cast<int>(layer.length * 2.0f));
    const int cell = std::max(2, static_cast<int>(radius));
    // Each place costs at most four tries, three variants and one refined colour, so a full round
    // of three places costs 12. The limit allows 24 for each stroke of the budget, about two
    // rounds, and is checked between rounds, so the last may run slightly past it.
    const int maxTries = budget * 8 * kChoices + 20;
    int kept = 0;
    auto stale = [&](const Candidate& c) {
        // Strokes kept since the list was made may have mended this place.
        return meanDifference(reference.at(c.x, c.y), canvas_.committed().at(c.x, c.y)) < layer.threshold;
    };
    // Each pass lists places afresh from the canvas as it now is, which finds cells that are still
    // wrong or were made worse.
    for (int pass = 0; pass < 3 && kept < budget && step_.tried < maxTries; ++pass) {
        std::vector<Candidate> list = candidates(reference, cell, layer.threshold);
        std::vector<Candidate> waiting;
        std::size_t next = 0;
        while (kept < budget && step_.tried < maxTries) {
            while (waiting.size() < static_cast<std::size_t>(kChoices) && next < list.size())
                waiting.push_back(list[next++]);
            std::erase_if(waiting, stale);
            if (waiting.empty()) {
                // Every waiting place was stale: stop this pass if the list is used up, otherwise
                // go round again to refill.
                if (next >= list.size())
                    break;
                continue;
            }
            Choice best;
            // One past the last index stands for no winner.
            std::size_t from = waiting.size();
            for (std::size_t i = 0; i < waiting.size(); ++i) {
                Choice c = bestOf(layerVariants(layer, size, reference, rules, waiting[i]));
                if (c.found && c.gain > best.gain) {
                    best = std::move(c);
                    from = i;
                }
            }
            if (from == waiting.size()) {
                waiting.clear(); // nothing here brings the painting closer
                continue;
            }
            // Removed before the stroke is played, so a place whose stroke fails to play is not
            // tried again in this pass. The losers stay and are measured anew on the changed
            // canvas.
            waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(from));
            if (keep(best.variant))
                ++kept;
        }
    }
    finishStep(std::string(layer.name), start);
}

// A single pass over one list with one variant per place. The list is not refreshed as smears are
// kept, but bestOf measures on the current canvas, so a place already mended is simply not chosen.
void Painter::paintSmears(int budget)
{
    const auto start = Clock::now();
    const Brush& brush = plan_.smear;
    // On a width of 800 this gives a size of 16, a radius of 8 and a blur of 4.
    const int size = std::max(3, static_cast<int>(std::lround(0.02f * static_cast<float>(canvas_.width()))));
    const float radius = static_cast<float>(size) * 0.5f;
    FloatPicture reference = blurred(targetFloat_, radius * 0.5f);
    PathRules rules;
    rules.radius = radius;
    rules.minSteps = 2;
    rules.maxSteps = 4;
    const int cell = std::max(2, size);
    int kept = 0;
    const int maxTries = budget * 4 + 10;
    std::vector<Candidate> list = candidates(reference, cell, 12.0f);
    for (const Candidate& c : list) {
        if (kept >= budget || step_.tried >= maxTries)
            break;
        float start3[3];
        reference.sample(static_cast<float>(c.x), static_cast<float>(c.y), start3);
        std::vector<PathPoint> control = tracePath(reference, canvas_.committed(), static_cast<float>(c.x),
                                                   static_cast<float>(c.y), start3, rules, random_.angle());
        if (control.size() < 2)
            continue;
        std::vector<PathPoint> path = smoothPath(control, std::max(1.5f, radius * 0.4f));
        BrushCommand command = brushCommand(brush, size, path);
        command.color = strokeColor(brush, reference, path);
        Choice choice = bestOf({{std::move(command), &brush}});
        if (choice.found && keep(choice.variant))
            ++kept;
    }
    finishStep("smears", start);
}

void Painter::paintSky()
{
    const auto start = Clock::now();
    SkyPlan plan;
    // Without a plan nothing is painted, but the step is still filed with its error and time.
    if (planSky(targetFloat_, canvas_, canvas_.resolution() * kRecordScale, kRecordScale, &plan)) {
        // Laid over the first strokes at a few strengths: a gradient half see-through
        // keeps what the strokes got right and evens out the rest.
        std::vector<std::uint8_t> best;
        long long bestGain = 0;
        for (int transparency : {0, 25, 50, 70}) {
            plan.gradient.transparency = transparency;
            // Selection, gradient and mask removal travel as one block, so they are kept or taken
            // back together and no mask remains to limit later strokes.
            std::vector<std::uint8_t> bytes = plan.select;
            appendGradient(bytes, plan.gradient);
            appendRemoveMask(bytes);
            bool played = false;
            const image::Rect changed = canvas_.play(bytes, &played);
            const long long gain = -canvas_.errorChange(changed);
            canvas_.takeBack(changed);
            // Each strength is measured from the same canvas. Ties go to the lower transparency,
            // which is tried first.
            if (played && gain > bestGain) {
                bestGain = gain;
                best = std::move(bytes);
            }
        }
        if (!best.empty())
            (void)tryCommands(best, kAlways);
    }
    finishStep("sky", start);
}

bool Painter::run(Painting* out, std::string* error)
{
    if (!openCanvas(error))
        return false;
    budget_ = std::max(0, options_.strokes);
    targetFloat_ = toFloat(target_);
    paintGround();
    int used = 0;
    float share = 0;
    const auto layers = plan_.layers;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        share += layers[i].share;
        // The limit is a running total, so strokes one layer leaves unused pass to the next. With
        // 3000 strokes, a smear share of 0.1 and two layers of 0.3 each, the limits are 810 and
        // 1620; if the first keeps 600, the second may keep 1020.
        const int until = static_cast<int>(std::lround(share * (1.0f - plan_.smearShare) * static_cast<float>(budget_)));
        paintLayer(layers[i], std::max(0, until - strokes_));
        used = strokes_;
        if (i == 0)
            paintSky();
    }
    // Smears get all that the layers left, which can be more than their own share.
    paintSmears(std::max(0, budget_ - used));

    // Cleared first so that a reused Painting keeps no old bytes; the title goes ahead of the
    // commands.
    out->macro.clear();
    if (!options_.title.empty())
        appendTitle(out->macro, options_.title);
    out->macro.insert(out->macro.end(), commands_.begin(), commands_.end());
    out->steps = steps_;
    out->strokes = strokes_;
    out->picture = canvas_.committed();
    if (options_.progress)
        options_.progress(1.0);
    return true;
}

} // namespace

int paintWidth(int resolution) { return documentWidthFor(resolution); }
int paintHeight(int resolution) { return documentHeightFor(resolution); }

bool paintPicture(const Picture& target, const PaintOptions& options, Painting* out, std::string* error)
{
    // Checked before a Painter exists, because the target is read at canvas coordinates without
    // bounds checks. The buffer's length is compared as well, since width and height alone do not
    // prove that the pixels are there.
    if (options.resolution < 1 || options.resolution > 1000 || target.width != paintWidth(options.resolution) ||
        target.height != paintHeight(options.resolution) ||
        target.rgb.size() != static_cast<std::size_t>(target.width) * target.height * 3) {
        *error = "the picture does not have the document's size";
        return false;
    }
    Painter painter(target, options);
    return painter.run(out, error);
}

} // namespace paint
