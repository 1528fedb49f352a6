#include "host/picture_layout.h"

#include <algorithm>

namespace host {

PictureLayout computePictureLayout(int width, int height, int percent)
{
    PictureLayout layout;
    long long w0 = width;
    long long h0 = height;
    // A portrait screen gets its picture in its upper 4:3 area.
    if (w0 < h0)
        h0 = w0 * 3 / 4;
    layout.percent = std::clamp(percent, kMinPercent, kMaxPercent);
    // A screen wider than 4:3 gets a 4:3 picture of its full height, centred: the
    // width W would make the document taller than the screen and cut it off.
    long long fitted = w0 * 3 > h0 * 4 ? h0 * 4 / 3 : w0;
    long long w = (fitted * layout.percent + 50) / 100;
    long long h = (h0 * layout.percent + 50) / 100;
    layout.left = static_cast<int>((w0 - w) / 2);
    layout.top = static_cast<int>((h0 - h) / 2);
    layout.right = static_cast<int>(layout.left + w + 1);
    layout.bottom = static_cast<int>(layout.top + h + 1);
    layout.resolution = static_cast<int>((static_cast<long long>(layout.right - layout.left) * 100 + 420) / 640);
    return layout;
}

} // namespace host
