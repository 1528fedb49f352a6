// Putting the surface's pixels on an X drawable in the drawable's visual.

#include "platform/x11/internal.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform::x11 {
namespace {

int gLastError = 0;

// Rows converted and put at a time through shared memory: about a megabyte at full
// HD, which the server copies while the next band is converted.
constexpr int kShmBandRows = 128;

int recordError(Display*, XErrorEvent* event)
{
    gLastError = event->error_code;
    return 0;
}

// The shift and width of a channel's mask (0x00ff0000: 16 and 8).
void maskShape(unsigned long mask, int* shift, int* bits)
{
    *shift = mask ? std::countr_zero(mask) : 0;
    *bits = std::popcount(mask);
}

// Table of a channel's pixel bits for each 8-bit value: the value's top bits in the
// mask's place (a 5-bit red of 0xf800 takes value >> 3, shifted to 11).
void fillChannel(std::array<std::uint32_t, 256>& table, unsigned long mask)
{
    int shift = 0, bits = 0;
    maskShape(mask, &shift, &bits);
    for (int v = 0; v < 256; ++v) {
        std::uint32_t top = bits >= 8 ? static_cast<std::uint32_t>(v) << (bits - 8) : static_cast<std::uint32_t>(v) >> (8 - bits);
        table[v] = static_cast<std::uint32_t>(top << shift) & static_cast<std::uint32_t>(mask);
    }
}

bool hostOrder(const XImage* image)
{
    return (image->byte_order == LSBFirst) == (std::endian::native == std::endian::little);
}

// One row in any other format: the pixel value from the tables or the colour cells,
// stored as the image's bits per pixel ask.
void convertRow(ImagePush& push, const Pixel* src, int x, int y, int count)
{
    XImage* image = push.image;
    char* row = image->data + static_cast<long>(y) * image->bytes_per_line;
    const bool native = hostOrder(image);
    std::uint32_t lastRgb = 0xffffffffu;
    unsigned long lastPixel = 0;
    for (int i = 0; i < count; ++i) {
        unsigned long pixel;
        const std::uint32_t rgb = src[i] & 0xffffffu;
        if (push.trueColour) {
            pixel = push.redBits[rgb >> 16] | push.greenBits[(rgb >> 8) & 0xff] | push.blueBits[rgb & 0xff];
        } else {
            if (rgb != lastRgb) {
                lastRgb = rgb;
                lastPixel = push.colours.pixelFor(rgb);
            }
            pixel = lastPixel;
        }
        int px = x + i;
        if (image->bits_per_pixel == 8) {
            row[px] = static_cast<char>(pixel);
        } else if (image->bits_per_pixel == 16 && native) {
            auto v = static_cast<std::uint16_t>(pixel);
            std::memcpy(row + 2 * px, &v, 2);
        } else if (image->bits_per_pixel == 32 && native) {
            auto v = static_cast<std::uint32_t>(pixel);
            std::memcpy(row + 4 * px, &v, 4);
        } else {
            XPutPixel(image, px, y, pixel);
        }
    }
}

void dropSegmentUser(void* context)
{
    auto* segment = static_cast<MappedSegment*>(context);
    if (--segment->users > 0)
        return;
    shmdt(segment->address);
    delete segment;
}

void destroyImage(ImagePush& push)
{
    if (!push.image)
        return;
    if (push.shmUsed) {
        // The server lets the segment go first; our mapping stays while the surface
        // still keeps its pixels in it.
        XShmDetach(push.display, &push.shm);
        XSync(push.display, False);
        push.image->data = nullptr;
        push.shmUsed = false;
        dropSegmentUser(push.segment);
        push.segment = nullptr;
    }
    XDestroyImage(push.image);
    push.image = nullptr;
}

XImage* makeShmImage(ImagePush& push, int width, int height)
{
    XImage* image = XShmCreateImage(push.display, push.visual, static_cast<unsigned>(push.depth), ZPixmap, nullptr,
                                    &push.shm, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image)
        return nullptr;
    std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height);
    push.shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (push.shm.shmid < 0) {
        XDestroyImage(image);
        return nullptr;
    }
    void* address = shmat(push.shm.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(push.shm.shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        return nullptr;
    }
    push.shm.shmaddr = static_cast<char*>(address);
    push.shm.readOnly = False;
    image->data = push.shm.shmaddr;
    // A server on another machine cannot reach our memory: it answers BadAccess.
    clearError();
    Status attached = XShmAttach(push.display, &push.shm);
    int error = takeError(push.display);
    // Marked for removal now, so the segment goes away with the last detach even if we crash.
    shmctl(push.shm.shmid, IPC_RMID, nullptr);
    if (!attached || error) {
        shmdt(push.shm.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        return nullptr;
    }
    push.segment = new MappedSegment{push.shm.shmaddr, 1};
    push.shmUsed = true;
    return image;
}

XImage* makePlainImage(ImagePush& push, int width, int height)
{
    XImage* image = XCreateImage(push.display, push.visual, static_cast<unsigned>(push.depth), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!image)
        return nullptr;
    // XDestroyImage frees the data with free().
    image->data = static_cast<char*>(
        std::calloc(static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height), 1));
    if (!image->data) {
        XDestroyImage(image);
        return nullptr;
    }
    return image;
}

} // namespace

void installErrorHandler() { XSetErrorHandler(recordError); }

void clearError() { gLastError = 0; }

int takeError(Display* display)
{
    XSync(display, False);
    int error = gLastError;
    gLastError = 0;
    return error;
}

unsigned long ColourCells::pixelFor(std::uint32_t rgb)
{
    if (auto found = known.find(rgb); found != known.end())
        return found->second;
    XColor colour{};
    colour.red = static_cast<unsigned short>(((rgb >> 16) & 0xff) * 257);
    colour.green = static_cast<unsigned short>(((rgb >> 8) & 0xff) * 257);
    colour.blue = static_cast<unsigned short>((rgb & 0xff) * 257);
    colour.flags = DoRed | DoGreen | DoBlue;
    unsigned long pixel = 0;
    // A read-only cell of exactly this colour (a static colormap gives the closest it has).
    if (XAllocColor(display, colormap, &colour)) {
        pixel = colour.pixel;
        allocated.push_back(pixel);
    } else {
        // The colormap is full: the nearest colour it holds, by squared distance.
        if (cells.empty() && size > 0) {
            cells.resize(static_cast<std::size_t>(size));
            for (int i = 0; i < size; ++i)
                cells[static_cast<std::size_t>(i)].pixel = static_cast<unsigned long>(i);
            XQueryColors(display, colormap, cells.data(), size);
        }
        long best = LONG_MAX;
        int r = static_cast<int>((rgb >> 16) & 0xff), g = static_cast<int>((rgb >> 8) & 0xff), b = static_cast<int>(rgb & 0xff);
        for (const XColor& cell : cells) {
            long dr = (cell.red >> 8) - r, dg = (cell.green >> 8) - g, db = (cell.blue >> 8) - b;
            long d = dr * dr + dg * dg + db * db;
            if (d < best) {
                best = d;
                pixel = cell.pixel;
            }
        }
    }
    known.emplace(rgb, pixel);
    return pixel;
}

void ColourCells::release()
{
    if (display && !allocated.empty())
        XFreeColors(display, colormap, allocated.data(), static_cast<int>(allocated.size()), 0);
    allocated.clear();
    known.clear();
    cells.clear();
}

void initImagePush(ImagePush& push, Display* display, Drawable drawable, Visual* visual, int depth, Colormap colormap,
                   bool useShm)
{
    push.display = display;
    push.drawable = drawable;
    push.visual = visual;
    push.depth = depth;
    push.gc = XCreateGC(display, drawable, 0, nullptr);
    push.shmWanted = useShm && XShmQueryExtension(display);
    // DirectColor is driven like TrueColor: its default colormap ramps are linear.
    push.trueColour = visual->c_class == TrueColor || visual->c_class == DirectColor;
    if (push.trueColour) {
        fillChannel(push.redBits, visual->red_mask);
        fillChannel(push.greenBits, visual->green_mask);
        fillChannel(push.blueBits, visual->blue_mask);
    }
    push.colours.display = display;
    push.colours.colormap = colormap;
    push.colours.size = visual->map_entries;
}

bool sizeImagePush(ImagePush& push, int width, int height)
{
    if (push.image && push.width == width && push.height == height)
        return true;
    destroyImage(push);
    push.width = push.height = 0;
    if (width <= 0 || height <= 0)
        return false;
    push.image = push.shmWanted ? makeShmImage(push, width, height) : nullptr;
    if (!push.image) {
        push.shmWanted = false;
        push.image = makePlainImage(push, width, height);
    }
    if (!push.image)
        return false;
    push.standard32 = push.trueColour && push.image->bits_per_pixel == 32 && hostOrder(push.image) &&
                      push.visual->red_mask == 0xff0000 && push.visual->green_mask == 0xff00 &&
                      push.visual->blue_mask == 0xff;
    push.width = width;
    push.height = height;
    return true;
}

bool sharesImageMemory(const ImagePush& push, const Surface& surface)
{
    return push.shmUsed && surface.pixels.data() == reinterpret_cast<const Pixel*>(push.shm.shmaddr) &&
           surface.width == push.width && surface.height == push.height;
}

bool shareImageMemory(ImagePush& push, Surface& surface)
{
    if (!sizeImagePush(push, surface.width, surface.height))
        return false;
    if (sharesImageMemory(push, surface))
        return true;
    if (!push.shmUsed || !push.standard32 || push.image->bytes_per_line != 4 * surface.width)
        return false;
    // The segment holds another surface's pixels: this one gets a segment of its own.
    if (push.segment->users > 1) {
        destroyImage(push);
        push.width = push.height = 0;
        if (!sizeImagePush(push, surface.width, surface.height) || !push.shmUsed)
            return false;
    }
    const std::size_t count = static_cast<std::size_t>(surface.width) * surface.height;
    ++push.segment->users;
    return replacePixelMemory(surface, PixelMemory(reinterpret_cast<Pixel*>(push.shm.shmaddr), count, dropSegmentUser,
                                                   push.segment));
}

void putSurfaceRect(ImagePush& push, const Surface& surface, Rect rect, int limitW, int limitH)
{
    if (!push.image)
        return;
    int w = std::min({push.width, surface.width, limitW});
    int h = std::min({push.height, surface.height, limitH});
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, w);
    rect.bottom = std::min(rect.bottom, h);
    if (isEmpty(rect))
        return;
    const int count = rect.right - rect.left;
    auto uw = static_cast<unsigned>(count);
    if (sharesImageMemory(push, surface)) {
        // The image is the surface: nothing to convert. The server reads the rows
        // when it takes the request, so drawing after this may already show; what
        // is drawn later is pushed again, so the window ends up with the surface.
        XShmPutImage(push.display, push.drawable, push.gc, push.image, rect.left, rect.top, push.originX + rect.left,
                     push.originY + rect.top, uw, static_cast<unsigned>(rect.bottom - rect.top), False);
        return;
    }
    if (!push.shmUsed && push.standard32 && surface.width == push.width && surface.height == push.height &&
        push.image->bytes_per_line == 4 * surface.width) {
        // Xlib writes the rows into the request as it puts them: the surface's rows
        // serve as the image's data for the call.
        char* own = push.image->data;
        push.image->data = reinterpret_cast<char*>(const_cast<Pixel*>(surface.pixels.data()));
        XPutImage(push.display, push.drawable, push.gc, push.image, rect.left, rect.top, push.originX + rect.left,
                  push.originY + rect.top, uw, static_cast<unsigned>(rect.bottom - rect.top));
        push.image->data = own;
        return;
    }
    // Through shared memory the server copies band by band while the next band is
    // converted: each band is put and flushed as soon as it is ready.
    const int bandRows = push.shmUsed ? kShmBandRows : rect.bottom - rect.top;
    for (int top = rect.top; top < rect.bottom; top += bandRows) {
        const int bottom = std::min(rect.bottom, top + bandRows);
        for (int y = top; y < bottom; ++y) {
            const Pixel* src = surfaceRow(surface, y) + rect.left;
            if (push.standard32) {
                // The surface's pixels are this visual's pixels.
                std::memcpy(push.image->data + static_cast<long>(y) * push.image->bytes_per_line +
                                4L * rect.left,
                            src, sizeof(Pixel) * static_cast<std::size_t>(count));
            } else {
                convertRow(push, src, rect.left, y, count);
            }
        }
        auto uh = static_cast<unsigned>(bottom - top);
        if (push.shmUsed) {
            XShmPutImage(push.display, push.drawable, push.gc, push.image, rect.left, top, push.originX + rect.left,
                         push.originY + top, uw, uh, False);
            XFlush(push.display);
        } else {
            XPutImage(push.display, push.drawable, push.gc, push.image, rect.left, top, push.originX + rect.left,
                      push.originY + top, uw, uh);
        }
    }
}

void releaseImagePush(ImagePush& push)
{
    if (!push.display)
        return;
    destroyImage(push);
    push.colours.release();
    if (push.gc)
        XFreeGC(push.display, push.gc);
    push.gc = nullptr;
    push.display = nullptr;
}

} // namespace platform::x11
