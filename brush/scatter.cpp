#include "brush/scatter.h"

#include <cstring>

namespace brush {

ScatterState& scatterState()
{
    static ScatterState state;
    return state;
}

void resetScatter() { scatterState().reg = kScatterSeed; }

void scatterBlock(std::uint8_t* alpha, int w, int h, int stride, int density, std::int16_t* error)
{
    if (w <= 0 || h <= 0)
        return;
    std::memset(error, 0, (static_cast<std::size_t>(w) + 1) * sizeof(std::int16_t));
    std::uint32_t reg = scatterState().reg;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = alpha + static_cast<std::ptrdiff_t>(y) * stride;
        for (int i = 0; i < w; ++i) {
            // The residual goes either to the next pixel of this row or stays for the
            // pixel below, as the register decides.
            int v = density + error[i];
            int residual;
            if (v <= 127) {
                row[i] = 0;
                residual = v;
            } else {
                residual = v - 255;
            }
            if (scatterDraw(reg)) {
                error[i] = 0;
                error[i + 1] = static_cast<std::int16_t>(error[i + 1] + residual);
            } else {
                error[i] = static_cast<std::int16_t>(residual);
            }
        }
    }
    scatterState().reg = reg;
}

} // namespace brush
