/*
 * Opens a connection to a display, creates mapped windows on it and turns a window's contents into
 * packed RGB bytes, whatever the visual's pixel layout. A caller checks the connection, passes a
 * window to the reader and then looks up pixels in the returned copy, which no longer depends on
 * the server. Windows made here last no longer than the connection, so the display object has to
 * outlive their use.
 */
#pragma once
// A test's own connection to the X server: bare windows for the saver to draw in,
// and reading a window's pixels back as 8-bit RGB.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_x11 {

struct Readback {
    int width = 0;
    int height = 0;
    // Stays at 8 for colormap visuals; a 5-6-5 visual gives 5, 6, 5, so comparisons should ignore
    // the lower bits.
    int bits[3] = {8, 8, 8}; // significant top bits per channel on this visual
    std::vector<std::uint8_t> rgb;
    // Packs the pixel as 0xRRGGBB; x and y must lie inside width and height. With width 4, pixel
    // (1, 2) starts at byte (2 * 4 + 1) * 3 = 27.
    std::uint32_t at(int x, int y) const
    {
        const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    }
};

class TestDisplay {
public:
    // A failed open leaves a null pointer, so check get() before making or reading windows.
    explicit TestDisplay(const std::string& name) : display_(XOpenDisplay(name.c_str())) {}
    ~TestDisplay()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    Display* get() const { return display_; }

    // A mapped top-level window with a black background that selects no events.
    ::Window makeWindow(int width, int height)
    {
        int screen = DefaultScreen(display_);
        ::Window w = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, static_cast<unsigned>(width),
                                         static_cast<unsigned>(height), 0, BlackPixel(display_, screen),
                                         BlackPixel(display_, screen));
        XMapWindow(display_, w);
        // The round trip ensures the server has handled the creation before another client is
        // given the id.
        XSync(display_, False);
        return w;
    }

    Readback read(::Window window)
    {
        XSync(display_, False);
        XWindowAttributes a{};
        XGetWindowAttributes(display_, window, &a);
        Readback out;
        out.width = a.width;
        out.height = a.height;
        // The bytes start at zero, so if no image is obtained the result has the window's size and
        // reads as black.
        out.rgb.resize(static_cast<std::size_t>(a.width) * a.height * 3);
        XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(a.width),
                                  static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
        if (!image)
            return out;
        const Visual* v = a.visual;
        bool trueColour = v->c_class == TrueColor || v->c_class == DirectColor;
        std::vector<XColor> cells;
        if (!trueColour) {
            cells.resize(static_cast<std::size_t>(v->map_entries));
            // XQueryColors looks up the pixel field of each cell, so the indices are filled in
            // first.
            for (std::size_t i = 0; i < cells.size(); ++i)
                cells[i].pixel = i;
            XQueryColors(display_, a.colormap, cells.data(), static_cast<int>(cells.size()));
        } else {
            unsigned long masks[3] = {v->red_mask, v->green_mask, v->blue_mask};
            for (int c = 0; c < 3; ++c)
                out.bits[c] = std::popcount(masks[c]);
        }
        for (int y = 0; y < a.height; ++y) {
            for (int x = 0; x < a.width; ++x) {
                unsigned long pixel = XGetPixel(image, x, y);
                std::uint8_t* p = &out.rgb[(static_cast<std::size_t>(y) * a.width + x) * 3];
                if (trueColour) {
                    unsigned long masks[3] = {v->red_mask, v->green_mask, v->blue_mask};
                    for (int c = 0; c < 3; ++c) {
                        // For a 5-6-5 pixel 0xFFFF, red is 0xF800 >> 11 = 31, then 31 << 3 = 248;
                        // white thus reads as 248, 252, 248.
                        unsigned long value = (pixel & masks[c]) >> std::countr_zero(masks[c]);
                        p[c] = static_cast<std::uint8_t>(value << (8 - out.bits[c]));
                    }
                } else {
                    const XColor& cell = cells[pixel];
                    // Colormap channels are 16 bits wide; the high byte is kept.
                    p[0] = static_cast<std::uint8_t>(cell.red >> 8);
                    p[1] = static_cast<std::uint8_t>(cell.green >> 8);
                    p[2] = static_cast<std::uint8_t>(cell.blue >> 8);
                }
            }
        }
        XDestroyImage(image);
        return out;
    }

private:
    Display* display_;
};

} // namespace testing_x11
