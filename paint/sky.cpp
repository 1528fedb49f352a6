#include "paint/sky.h"

#include "paint/canvas.h"

namespace paint {

bool skyCommands(const FloatPicture&, Canvas&, int, int, std::vector<std::uint8_t>*) { return false; }

} // namespace paint
