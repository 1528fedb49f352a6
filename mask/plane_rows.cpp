// Row views of mask planes.

#include <new>

#include "image/mask.h"
#include "image/pixel_buffer.h"
#include "image/undo.h"
#include "mask/plane_rows.h"

namespace mask {

// The view borrows storage->data(), so *storage must outlive *plane and keep its size while the
// view is in use.
bool maskPlaneRows(image::Mask* mask, std::vector<std::uint8_t*>* storage, PlaneRows* plane)
{
    image::PixelBuffer* buffer = mask ? mask->pixels.current : nullptr;
    if (!buffer)
        return false;
    try {
        storage->assign(buffer->height, nullptr);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = 0; y < buffer->height; ++y) {
        (*storage)[y] = image::maskRow(mask, image::kCurrentPlane, 0, y, true);
        // One missing row fails the whole call with *plane unwritten, though the rows before it
        // were already taken for writing.
        if (!(*storage)[y])
            return false;
    }
    *plane = {storage->data(), buffer->width, buffer->height, 1};
    return true;
}

} // namespace mask
