/*
 * Weighs a macro's commands in work units and turns the units done into a share of the painting
 * time. Both estimates run one loop that sums commandWork over the commands, and the caller hands
 * that total to startPacing. During play addWork collects the reported units, and workSeconds
 * scales them against the total.
 */
#include "host/pacing.h"

#include "image/command_args.h"
#include "macro/command_table.h"
#include "macro/macro_file.h"
#include "macro/player.h"

#include <algorithm>
#include <vector>

namespace host {
namespace {

using macro::Work;

// What the command's work is made of, as its row of the command table says.
Work workOf(int commandId)
{
    const macro::CommandDescriptor* row = macro::commandForId(commandId);
    return row ? row->work : Work::Command;
}

// The table row's work kind decides which struct args is cast to, so the row and the command's
// real argument type must agree. A negative count gives 0.
double pointsOf(int commandId, const image::CommandArgs* args)
{
    if (!args)
        return 0.0;
    switch (workOf(commandId)) {
    case Work::BrushPoints: return std::max(0, static_cast<const image::BrushArgs*>(args)->pointCount);
    case Work::DrawPoints: return std::max(0, static_cast<const image::DrawArgs*>(args)->pointCount);
    case Work::MaskPoints: return std::max(0, static_cast<const image::FreehandMaskArgs*>(args)->pointCount);
    default: return 0.0;
    }
}

double estimate(macro::MacroFile& file, int docWidth, int docHeight)
{
    double total = 0.0;
    macro::skipMacroHeader(&file);
    for (;;) {
        macro::ReadResult read = macro::readCommand(&file);
        if (!read.node)
            break;
        total += commandWork(read.node->commandId, read.node->args, docWidth, docHeight);
        // The loop owns each node it reads; args is used before this frees it.
        macro::destroyNode(read.node);
    }
    return std::max(1.0, total);
}

} // namespace

double commandWork(int commandId, const image::CommandArgs* args, int docWidth, int docHeight)
{
    // Widened before multiplying, so large sizes cannot overflow int.
    double pixels = static_cast<double>(std::max(docWidth, 0)) * std::max(docHeight, 0);
    double work = kCommandWork;
    switch (workOf(commandId)) {
    case Work::Command: break;
    case Work::WholePicture: work += pixels / kPixelsPerWorkUnit; break;
    case Work::MaskRect:
        if (args) {
            const auto* mask = static_cast<const image::ShapeMaskArgs*>(args);
            // The corners may come in either order and both count: 10 and 19 span 10 pixels.
            double w = std::abs(mask->x1 - mask->x0) + 1.0;
            double h = std::abs(mask->y1 - mask->y0) + 1.0;
            work += std::min(w * h, pixels) / kPixelsPerWorkUnit;
        }
        break;
    default: work += pointsOf(commandId, args); break;
    }
    return work;
}

double workAtCommandStart(int commandId, const image::CommandArgs* args, int docWidth, int docHeight)
{
    double work = commandWork(commandId, args, docWidth, docHeight);
    // A brush command of 100 points weighs 120 but reports 20 here; counting its points now would
    // count them twice.
    if (workOf(commandId) == Work::BrushPoints)
        work -= pointsOf(commandId, args);
    return work;
}

double estimateMacroWork(const std::uint8_t* bytes, std::size_t size, int docWidth, int docHeight)
{
    macro::MacroFile file = macro::macroFromBytes(std::span(bytes, size));
    return estimate(file, docWidth, docHeight);
}

double estimateMacroFileWork(const char* path, int docWidth, int docHeight)
{
    macro::MacroFile file;
    if (!path || !*path || !macro::openMacroFile(path, &file))
        return 1.0;
    double work = estimate(file, docWidth, docHeight);
    macro::closeMacroFile(&file);
    return work;
}

void startPacing(PacingClock& clock, double totalWork, double paintSeconds)
{
    clock.totalWork = std::max(1.0, totalWork);
    clock.paintSeconds = std::max(0.0, paintSeconds);
    clock.workDone = 0.0;
}

// Negative units are dropped, so the clock cannot run backwards.
void addWork(PacingClock& clock, double units) { clock.workDone += std::max(0.0, units); }

double workSeconds(const PacingClock& clock)
{
    if (clock.totalWork <= 0.0)
        return 0.0;
    // With 260 units over 30 seconds, 130 done gives 15; work beyond the estimate adds no time.
    return clock.paintSeconds * std::min(1.0, clock.workDone / clock.totalWork);
}

} // namespace host
