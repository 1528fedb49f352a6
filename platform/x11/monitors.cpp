// The monitors of an X screen, as the server tells them: RandR 1.5 monitors, else
// the RandR 1.2 CRTCs that show something, else the Xinerama heads, else the whole
// screen as one.

#include "platform/x11/internal.h"

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace platform::x11 {
namespace {

struct Head {
    // In root window coordinates, right and bottom exclusive.
    Rect area;
    bool primary = false;
};

// The strict comparisons keep neighbours apart: monitors spanning 0 to 1920 and 1920 to 3840 share
// an edge but no pixel, so they do not overlap.
bool overlap(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Does not test for empty input as uniteRects does; queryMonitors drops empty areas before it
// merges.
Rect bounds(const Rect& a, const Rect& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

std::vector<Head> randrMonitors(Display* d, ::Window root)
{
    std::vector<Head> heads;
    int count = 0;
    // True asks for active monitors only. The result may be null, which the loop condition and the
    // free below both allow for.
    XRRMonitorInfo* monitors = XRRGetMonitors(d, root, True, &count);
    for (int i = 0; monitors && i < count; ++i) {
        const XRRMonitorInfo& m = monitors[i];
        heads.push_back({{m.x, m.y, m.x + m.width, m.y + m.height}, m.primary != 0});
    }
    if (monitors)
        XRRFreeMonitors(monitors);
    return heads;
}

std::vector<Head> randrCrtcs(Display* d, ::Window root)
{
    std::vector<Head> heads;
    // The Current variant returns what the server already knows, without probing the outputs
    // again, which can be slow.
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(d, root);
    if (!resources)
        return heads;
    // Stays 0 when there is no primary output or it drives no CRTC. No real CRTC has id 0, so then
    // no head is marked primary.
    RRCrtc primaryCrtc = 0;
    if (RROutput primary = XRRGetOutputPrimary(d, root)) {
        if (XRROutputInfo* output = XRRGetOutputInfo(d, resources, primary)) {
            primaryCrtc = output->crtc;
            XRRFreeOutputInfo(output);
        }
    }
    for (int i = 0; i < resources->ncrtc; ++i) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(d, resources, resources->crtcs[i]);
        if (!crtc)
            continue;
        // A CRTC that is switched off has no mode or no outputs. Outputs cloned from one CRTC give
        // a single head, as the loop goes by CRTC.
        if (crtc->mode != None && crtc->noutput > 0 && crtc->width > 0 && crtc->height > 0)
            heads.push_back({{crtc->x, crtc->y, crtc->x + static_cast<int>(crtc->width),
                              crtc->y + static_cast<int>(crtc->height)},
                             resources->crtcs[i] == primaryCrtc});
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(resources);
    return heads;
}

// No head is marked primary here, so the server's order decides which comes first.
std::vector<Head> xineramaHeads(Display* d)
{
    std::vector<Head> heads;
    int eventBase = 0, errorBase = 0;
    if (!XineramaQueryExtension(d, &eventBase, &errorBase) || !XineramaIsActive(d))
        return heads;
    int count = 0;
    XineramaScreenInfo* screens = XineramaQueryScreens(d, &count);
    for (int i = 0; screens && i < count; ++i)
        heads.push_back({{screens[i].x_org, screens[i].y_org, screens[i].x_org + screens[i].width,
                          screens[i].y_org + screens[i].height},
                         false});
    if (screens)
        XFree(screens);
    return heads;
}

} // namespace

bool watchMonitors(Display* display, int* eventBase)
{
    int errorBase = 0, major = 0, minor = 0;
    // RandR 1.1 is refused and 1.2 accepted, since the CRTC and output events selected below came
    // with 1.2. Use *eventBase only when this returns true.
    if (!XRRQueryExtension(display, eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
        (major == 1 && minor < 2))
        return false;
    XRRSelectInput(display, DefaultRootWindow(display),
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask |
                       RRResourceChangeNotifyMask);
    return true;
}

bool isMonitorEvent(XEvent& event, int eventBase)
{
    // Monitors set by hand (RandR 1.5) come as a new configuration of the root window.
    if (event.type == ConfigureNotify && event.xconfigure.window == DefaultRootWindow(event.xany.display))
        return true;
    if (eventBase < 0)
        return false;
    // RRNotify is one event number for the CRTC, output and resource changes, which differ only by
    // subtype, so two comparisons cover the whole selection made in watchMonitors.
    if (event.type != eventBase + RRScreenChangeNotify && event.type != eventBase + RRNotify)
        return false;
    // Updates the screen size Xlib has cached. Without it DisplayWidth and DisplayHeight, which
    // queryMonitors clips to, would keep the old values.
    XRRUpdateConfiguration(&event);
    return true;
}

std::vector<Rect> queryMonitors(Display* display)
{
    ::Window root = DefaultRootWindow(display);
    const Rect screen{0, 0, DisplayWidth(display, DefaultScreen(display)),
                      DisplayHeight(display, DefaultScreen(display))};
    // Each source is tried only while this is empty, so a server with RandR 1.5 that reports no
    // monitors still falls through to the CRTCs and then to Xinerama.
    std::vector<Head> heads;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (XRRQueryExtension(display, &eventBase, &errorBase) && XRRQueryVersion(display, &major, &minor)) {
        if (major > 1 || minor >= 5)
            heads = randrMonitors(display, root);
        if (heads.empty() && (major > 1 || minor >= 2))
            heads = randrCrtcs(display, root);
    }
    if (heads.empty())
        heads = xineramaHeads(display);
    // The primary first, the others in the server's order.
    std::stable_partition(heads.begin(), heads.end(), [](const Head& h) { return h.primary; });

    // Only what lies on the screen; monitors that overlap (mirrors) are one, in the
    // place of the first of them.
    std::vector<Rect> areas;
    for (const Head& head : heads) {
        // On a screen 1920 wide, a head from 1600 to 2240 is cut to 1600 to 1920, and one starting
        // at 1920 comes out empty and is left out.
        Rect r{std::max(head.area.left, 0), std::max(head.area.top, 0), std::min(head.area.right, screen.right),
               std::min(head.area.bottom, screen.bottom)};
        if (!isEmpty(r))
            areas.push_back(r);
    }
    // Starts over after each merge, because the grown area may now reach one that was clear
    // before. With equal heights, 0-100, 150-250 and 80-160 first give 0-160 and 150-250, then
    // 0-250. Each merge removes an area, so the loop ends, with no two areas overlapping.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < areas.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < areas.size() && !merged; ++j)
                if (overlap(areas[i], areas[j])) {
                    // The union takes the earlier place, so an area holding the primary stays
                    // first.
                    areas[i] = bounds(areas[i], areas[j]);
                    // Moves the later elements down; setting merged ends both loops before the
                    // indices are used again.
                    areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                }
    }
    // The result thus has at least one area, so a caller may take the first without checking.
    if (areas.empty())
        areas.push_back(screen);
    return areas;
}

} // namespace platform::x11
