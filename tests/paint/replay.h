#pragma once
// Plays a painter's macro as `daubery render` does: a fresh black document of the
// painter's size, the registers at their start values, the commands through the
// player, one by one.

#include <cstring>
#include <functional>
#include <vector>

#include "brush/scatter.h"
#include "fill/noise.h"
#include "image/document.h"
#include "macro/macro_file.h"
#include "macro/player.h"
#include "paint/canvas.h"
#include "paint/painter.h"

namespace paint::testing_replay {

struct Played {
    bool toTheEnd = false;
    int strokes = 0;
    image::RgbPicture picture;
};

inline image::RgbPicture canvasPicture(const Canvas& canvas)
{
    image::RgbPicture out = image::makeRgbPicture(canvas.width(), canvas.height());
    for (int y = 0; y < canvas.height(); ++y)
        std::memcpy(out.at(0, y), canvas.row(y), static_cast<std::size_t>(canvas.width()) * 3);
    return out;
}

// `afterCommand` (may be empty) is called after each command with its node and
// the canvas as it now is.
inline Played replay(const std::vector<std::uint8_t>& macro, int resolution,
                     const std::function<void(const macro::CommandNode&, const Canvas&)>& afterCommand = {})
{
    Played out;
    image::RgbPicture blank = image::makeRgbPicture(paintWidth(resolution), paintHeight(resolution));
    Canvas canvas;
    if (!canvas.open(resolution, &blank))
        return out;
    brush::resetScatter();
    fill::resetGradientNoise();
    macro::MacroFile file = macro::macroFromBytes(macro);
    macro::skipMacroHeader(&file);
    out.toTheEnd = true;
    while (macro::remainingBytes(file) > 0) {
        macro::ReadResult read = macro::readCommand(&file);
        if (!read.node) {
            out.toTheEnd = false;
            break;
        }
        const int byte = read.node->commandId - 32600;
        out.strokes += byte == 59 || byte == 60 || byte == 63;
        if (!macro::executeCommand(read.node, canvas.document()->context))
            out.toTheEnd = false;
        if (afterCommand)
            afterCommand(*read.node, canvas);
        macro::destroyNode(read.node);
    }
    out.picture = canvasPicture(canvas);
    return out;
}

} // namespace paint::testing_replay
