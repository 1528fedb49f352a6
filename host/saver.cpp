#include "host/saver.h"

#include "brush/stroke.h"
#include "fill/commands.h"
#include "host/art_list.h"
#include "host/bitmap_export.h"
#include "host/bitmap_resources.h"
#include "host/cycle_turns.h"
#include "host/engine_setup.h"
#include "host/paths.h"
#include "host/saver_run_state.h"
#include "host/screen_session.h"
#include "image/command_args.h"
#include "image/compose.h"
#include "image/document.h"
#include "image/host_hooks.h"
#include "macro/player.h"
#include "mask/commands.h"
#include "platform/file_replace.h"
#include "platform/quote_name.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>


namespace host {
namespace {

constexpr int kRemoveMaskId = 30408;
// The key colour of the logo, transparent when it is stamped.
constexpr platform::Rgb kLogoKey{0, 255, 0};

// The state of the cycle this thread runs.
thread_local HostState* tState = nullptr;

bool mustStop(const HostState& s)
{
    const CycleThread* t = currentCycleThread();
    return s.terminating || s.quit || runFlags().ended || (t && t->stop);
}

// Blocks until a message may be there: on a cycle's thread by handing the turn on.
void waitForMessage(std::uint32_t timeoutMs)
{
    if (CycleThread* t = currentCycleThread())
        waitForTurn(*t, timeoutMs);
    else
        (void)platform::waitMessage(timeoutMs);
}

// Dispatches the messages the scheduler handed to this cycle, then, as a window
// system does when nothing else is pending, repaints what is invalid (before the
// logo goes on, say, not over it afterwards).
void takeCycleMessages(CycleThread& t, HostState& s)
{
    while (!t.inbox.empty()) {
        platform::Message message = t.inbox.front();
        t.inbox.pop_front();
        platform::dispatchMessage(message);
    }
    t.paintDue = false;
    if (s.window && s.window->exists && !platform::isEmpty(s.window->invalid))
        platform::updateWindow(s.window);
}

// While the screen cannot be seen nothing is painted and the cycle sleeps; the
// pacing clock stands still meanwhile. True when playback must stop.
bool waitWhileHidden(HostState& s)
{
    CycleThread* t = currentCycleThread();
    if (!t || screenVisible(s))
        return mustStop(s);
    const std::uint32_t hiddenAt = platform::tickCount();
    t->waitsForVisible = true;
    while (!mustStop(s) && !screenVisible(s)) {
        waitForTurn(*t, kHiddenPollMs);
        takeCycleMessages(*t, s);
    }
    t->waitsForVisible = false;
    s.pacingStartTick += platform::tickCount() - hiddenAt;
    return mustStop(s);
}

image::Rect inclusive(const platform::WindowRect& r) { return {r.left, r.top, r.right - 1, r.bottom - 1}; }


// Keeps the view in step with the document's size and palette (a quarter turn or a
// crop changes the size; an Invert on a palette document drops its display data).
void followDocument(HostState& s)
{
    if (s.window)
        followDocumentSize(s.document, s.view, s.displayInfo.get(), s.layout, s.window);
}

// Waits until the real time has caught up with the pacing clock, handing every
// message that arrives to the pump; true when playback must stop.
bool keepPace(HostState& s)
{
    if (s.pacing.paintSeconds <= 0.0)
        return false;
    for (;;) {
        double due = workSeconds(s.pacing) * 1000.0;
        double elapsed = static_cast<std::uint32_t>(platform::tickCount() - s.pacingStartTick);
        if (elapsed >= due)
            return false;
        waitForMessage(static_cast<std::uint32_t>(std::ceil(due - elapsed)));
        if (pumpMessages())
            return true;
    }
}

// The engine's pump: between commands and every 20 stroke points.
bool enginePump()
{
    HostState& s = hostState();
    if (s.window && takeGeometryChange(s.document)) {
        // A rotation or a crop reports no rectangle: the whole picture is shown again.
        followDocument(s);
        platform::invalidateRect(s.window, nullptr, true);
        platform::updateWindow(s.window);
    }
    followDocument(s);
    if (pumpMessages() || waitWhileHidden(s))
        return true;
    return keepPace(s);
}

bool strokeProgress()
{
    addWork(hostState().pacing, kStrokePointsPerReport);
    return image::pumpMessages();
}

void commandStartedHook(int commandId, const image::CommandArgs* args)
{
    HostState& s = hostState();
    int w = s.document ? s.document->width : 0;
    int h = s.document ? s.document->height : 0;
    addWork(s.pacing, workAtCommandStart(commandId, args, w, h));
}

bool saverWindowExists()
{
    const HostState& s = hostState();
    return s.window && s.window->exists && !s.terminating;
}

void showOnScreen(image::Document* document, const image::Rect& rect)
{
    HostState& s = hostState();
    if (!s.window)
        return;
    followDocument(s);
    display::showDocumentRectOnCurrentView(document, rect);
}

void invalidateOnScreen(image::Document* document, const image::Rect* rect)
{
    display::invalidateDocumentRect(document, rect, true);
}

void installHooks()
{
    auto& hooks = image::hostHooks();
    hooks.pumpMessages = enginePump;
    hooks.escapePressed = platform::escapeKeyDown;
    hooks.showDocumentRect = showOnScreen;
    hooks.windowExists = saverWindowExists;
    hooks.invalidateDocumentRect = invalidateOnScreen;
    hooks.commandStarted = commandStartedHook;
    brush::strokeProgress().callback = strokeProgress;
}

void warnLogOnce(HostState& s, const std::string& where, const std::string& why)
{
    if (s.logWarned)
        return;
    s.logWarned = true;
    std::fprintf(stderr, "daubery: cannot write the playback log %s (%s); playing on without it\n",
                 platform::quotedName(where).c_str(),
                 why.c_str());
}

// The playback log goes into the install folder, or into the state folder when that
// cannot be written (the shipped art under /usr/share).
void openLog(HostState& s)
{
    std::string path = placeInInstallFolder("daubery.log");
    if (!platform::folderWritable(folderOf(path))) {
        std::string folder = stateFolder();
        if (!platform::makeFolders(folder)) {
            warnLogOnce(s, folder, "the folder cannot be made");
            return;
        }
        path = folder + "/daubery.log";
    }
    s.log = std::fopen(path.c_str(), "wb");
    if (s.log)
        s.logPath = path;
    else
        warnLogOnce(s, path, std::strerror(errno));
}

// The document of the run, its display data and the view that shows it 1:1 at the
// picture rectangle. The document stays null when it cannot be made: every macro
// then fails and the saver shows a black screen.
void makeDocument(HostState& s)
{
    s.document = newPictureDocument(s.layout);
    if (!s.displayInfo)
        s.displayInfo = display::setupDisplay(s.surface, 0);
    s.view = {};
    s.view.display = s.displayInfo.get();
    s.view.window = s.window;
    s.view.surface = &s.surface;
    if (s.document && s.displayInfo) {
        display::setupDocumentDisplay(*s.displayInfo, s.document, true);
        s.view.document = s.document;
        s.view.mapping =
            display::oneToOneMapping(s.document->width, s.document->height, s.layout.left, s.layout.top);
        display::setCurrentView(&s.view);
    } else {
        display::setCurrentView(nullptr);
    }
}

void releaseDocument(HostState& s)
{
    display::setCurrentView(nullptr);
    display::releaseRenderState();
    s.view.document = nullptr;
    if (s.document) {
        image::releaseDocument(s.document);
        s.document = nullptr;
    }
}

int effectivePercent(const HostState& s) { return s.overrides.percent.value_or(s.settings.percent); }

// A cycle's start-up, on Create; the run's settings, art list and log are there.
long startUp(HostState& s, platform::Window* window)
{
    s.terminating = false;
    (void)startEngine(); // without the stroke engine the brushes fail, and so their macros
    s.layout = computePictureLayout(window->width, window->height, effectivePercent(s));
    s.window = window;
    if (!platform::createSurface(s.surface, window->width, window->height, s.shell.depth))
        return -1;
    if (s.shell.attach)
        s.shell.attach(s.screen.id, window, &s.surface);
    makeDocument(s);
    installHooks();
    platform::postMessage(window, platform::MessageType::Command, kStartCommand);
    return 0;
}

// A new client size takes effect at the next macro: new picture rectangle, surface
// and document.
void applyPendingResize(HostState& s)
{
    if (s.pendingWidth <= 0 || s.pendingHeight <= 0 || !s.window)
        return;
    int width = s.pendingWidth, height = s.pendingHeight;
    s.pendingWidth = s.pendingHeight = 0;
    if (width == s.surface.width && height == s.surface.height) {
        platform::selectClipRect(s.surface, nullptr);
        return;
    }
    releaseDocument(s);
    if (!platform::createSurface(s.surface, width, height, s.shell.depth))
        return;
    s.window->width = width;
    s.window->height = height;
    s.layout = computePictureLayout(width, height, effectivePercent(s));
    if (s.shell.attach)
        s.shell.attach(s.screen.id, s.window, &s.surface);
    makeDocument(s);
    platform::invalidateRect(s.window, nullptr, true);
    platform::updateWindow(s.window);
}

void onResize(HostState& s, long param)
{
    s.pendingWidth = static_cast<int>((param >> 16) & 0xFFFF);
    s.pendingHeight = static_cast<int>(param & 0xFFFF);
    // Until the next macro nothing is drawn outside the smaller of the two sizes.
    platform::WindowRect inside{0, 0, std::min(s.pendingWidth, s.surface.width),
                                std::min(s.pendingHeight, s.surface.height)};
    platform::selectClipRect(s.surface, &inside);
}

void repaint(HostState& s, platform::Window* window)
{
    if (window->eraseBackground)
        platform::fillRect(s.surface, window->paintRect, platform::kBlack);
    if (!s.document || !display::currentView())
        return;
    image::Rect r = inclusive(window->paintRect);
    (void)display::renderRect(s.view, s.surface, &r, nullptr);
}

int selectedCount()
{
    return static_cast<int>(std::count_if(artList().begin(), artList().end(), [](const ArtEntry& e) { return e.selected; }));
}

void logMacro(HostState& s, const std::string& path, std::uint32_t milliseconds)
{
    if (!s.log)
        return;
    std::fprintf(s.log, "%s %d\r\n", path.c_str(), static_cast<int>(milliseconds));
    if (std::fflush(s.log) != 0 || std::ferror(s.log))
        warnLogOnce(s, s.logPath, std::strerror(errno));
}

// The playback cycle, on the first start command.
void playbackCycle(HostState& s)
{
    s.cycleStarted = true;
    if (s.window) {
        platform::invalidateRect(s.window, nullptr, true);
        platform::updateWindow(s.window);
    }
    int failedInARow = 0;
    bool storedOnce = false;
    while (!mustStop(s)) {
        applyPendingResize(s);
        std::string path;
        int previous = s.settings.macroNum;
        s.settings.macroNum = pickNextMacro(s.settings.macroNum, &path);
        // The stored place follows the first screen's cycle.
        if (s.screenIndex == 0 && s.overrides.artFolders.empty() && (s.settings.macroNum != previous || !storedOnce)) {
            writeSetting("iMacroNum", s.settings.macroNum);
            storedOnce = true;
        }

        std::uint32_t t0 = platform::tickCount();
        int w = s.document ? s.document->width : 0;
        int h = s.document ? s.document->height : 0;
        startPacing(s.pacing, estimateMacroFileWork(path.c_str(), w, h), s.settings.paintSeconds);
        s.pacingStartTick = t0;
        bool played = s.document ? macro::runMacro(path.c_str()) : path.empty();
        if (mustStop(s))
            return;
        if (!played) {
            // A macro that cannot be played is skipped; when every selected one fails,
            // the saver waits and clears as it does with nothing selected.
            if (++failedInARow < selectedCount())
                continue;
            path.clear();
        }
        failedInARow = 0;
        if (!path.empty()) {
            ++s.macrosPlayed;
            logMacro(s, path, platform::tickCount() - t0);
        }
        if (!path.empty() && !s.preview)
            stampLogo();
        if (s.settings.saveBitmaps && !path.empty())
            exportBitmap(path);
        // With nothing to play, a DelayTime of 0 would turn the cycle into a busy loop.
        int delay = s.preview ? kPreviewDelaySeconds : s.settings.delayTime;
        if (path.empty())
            delay = std::max(delay, 1);
        if (!waitSeconds(delay))
            return;
        clearPicture();
    }
}

void shutDown(HostState& s)
{
    s.log = nullptr; // the run's, closed when the run ends
    s.terminating = true;
    s.window = nullptr;
    s.view.window = nullptr;
}

void logoSurface(platform::Surface& scratch, const image::RgbPicture& logo)
{
    (void)platform::createSurface(scratch, logo.width, logo.height, 24);
    for (int y = 0; y < logo.height; ++y)
        for (int x = 0; x < logo.width; ++x) {
            const std::uint8_t* p = &logo.pixels[(static_cast<std::size_t>(y) * logo.width + x) * 3];
            platform::setPixel(scratch, x, y, {p[0], p[1], p[2]});
        }
}

} // namespace

HostState& firstScreenState()
{
    static HostState state;
    return state;
}

RunFlags& runFlags()
{
    static RunFlags flags;
    return flags;
}

void setThreadState(HostState* state) { tState = state; }

HostState& hostState() { return tState ? *tState : firstScreenState(); }

bool screenVisible(const HostState& s) { return !s.shell.screenVisible || s.shell.screenVisible(s.screen.id); }

void openRunLog(HostState& s) { openLog(s); }

void releaseCycleState(HostState& s)
{
    releaseDocument(s);
    s.displayInfo.reset();
    brush::releaseStrokeEngine();
    image::releaseComposeRows();
}

long saverWindowProc(platform::Window* window, const platform::Message& message)
{
    HostState& s = hostState();
    switch (message.type) {
    case platform::MessageType::Create:
        return startUp(s, window);
    case platform::MessageType::Paint:
        repaint(s, window);
        return 0;
    case platform::MessageType::Command:
        if (message.param == kStartCommand && !s.cycleStarted)
            playbackCycle(s);
        return platform::defaultWindowProc(window, message);
    case platform::MessageType::Resize:
        onResize(s, message.param);
        return 0;
    case platform::MessageType::Destroy:
        shutDown(s);
        return platform::defaultWindowProc(window, message);
    case platform::MessageType::Input:
    case platform::MessageType::Close:
        // Input on any screen, or a close, ends the whole saver.
        runFlags().ended = true;
        return platform::defaultWindowProc(window, message);
    default:
        return platform::defaultWindowProc(window, message);
    }
}

bool pumpMessages()
{
    HostState& s = hostState();
    if (CycleThread* t = currentCycleThread()) {
        yieldIfSliceUsed(*t);
        takeCycleMessages(*t, s);
        return mustStop(s);
    }
    platform::Message message;
    while (platform::peekMessage(&message)) {
        if (message.type == platform::MessageType::Quit) {
            // Put back for the outer loop, which ends on it.
            s.quit = true;
            platform::postMessage(message.window, message.type, message.param);
            return true;
        }
        platform::dispatchMessage(message);
    }
    return s.terminating || s.quit;
}

bool waitSeconds(int seconds, bool (*callback)())
{
    if (!callback)
        callback = pumpMessages;
    const std::uint32_t start = platform::tickCount();
    // Held below the 32-bit tick counter's range (about 49 days).
    constexpr int kMaxWaitSeconds = 4'000'000;
    const std::uint32_t total = 1000u * static_cast<std::uint32_t>(std::clamp(seconds, 0, kMaxWaitSeconds));
    for (;;) {
        if (callback())
            return false;
        // Unsigned differences stay right when the tick counter wraps during the wait.
        std::uint32_t elapsed = platform::tickCount() - start;
        if (elapsed >= total)
            return true;
        waitForMessage(total - elapsed);
    }
}

int pickNextMacro(int index, std::string* path)
{
    path->clear();
    int n = selectedCount();
    if (n == 0)
        return 0;
    int i = std::max(index, 0) % n;
    int k = 0;
    for (const ArtEntry& entry : artList()) {
        if (!entry.selected)
            continue;
        if (k++ == i) {
            *path = entry.path;
            break;
        }
    }
    return (i + 1) % n;
}

void transparentBlit(platform::Surface& dst, int x, int y, int width, int height, platform::Surface& src, int sx,
                     int sy)
{
    const platform::Rgb key = dst.background;
    const platform::Rgb savedDstBackground = dst.background;
    const platform::Rgb savedDstText = dst.text;
    const platform::Rgb savedSrcBackground = src.background;
    dst.text = platform::kBlack;
    platform::Surface mask;
    if (platform::createSurface(mask, width, height, 1)) {
        // Key pixels become white in the mask, all others black.
        src.background = key;
        platform::bitBlt(mask, 0, 0, width, height, src, sx, sy, platform::RasterOp::Copy);
        dst.background = platform::kWhite;
        platform::bitBlt(dst, x, y, width, height, src, sx, sy, platform::RasterOp::Xor);
        platform::bitBlt(dst, x, y, width, height, mask, 0, 0, platform::RasterOp::And);
        platform::bitBlt(dst, x, y, width, height, src, sx, sy, platform::RasterOp::Xor);
    }
    src.background = savedSrcBackground;
    dst.background = savedDstBackground;
    dst.text = savedDstText;
}

void stampLogo()
{
    HostState& s = hostState();
    if (!s.window)
        return;
    const platform::Palette* palette = nullptr;
    if (s.displayInfo && !s.displayInfo->colourPalette.entries.empty())
        palette = &s.displayInfo->colourPalette;
    stampLogoOn(s.surface, s.layout, palette);
}

void stampLogoOn(platform::Surface& surface, const PictureLayout& layout, const platform::Palette* palette)
{
    static const image::RgbPicture logo = bitmapResource(kLogoBitmap);
    if (logo.width < 1 || logo.height < 1)
        return;
    // Without a palette given, the one the current view's screen shows colours with.
    if (!palette) {
        const display::View* view = display::currentView();
        palette = view && view->display && !view->display->colourPalette.entries.empty()
                      ? &view->display->colourPalette
                      : surface.palette;
    }
    platform::Surface colour;
    logoSurface(colour, logo);
    // The logo as the window's device shows it, in the window's palette.
    platform::Surface memory;
    if (!platform::createSurface(memory, logo.width, logo.height, surface.depth))
        return;
    (void)platform::selectPalette(memory, palette);
    platform::bitBlt(memory, 0, 0, logo.width, logo.height, colour, 0, 0, platform::RasterOp::Copy);

    // The key as the device shows pure green.
    platform::Surface keyProbe;
    platform::Surface keyColour;
    if (!platform::createSurface(keyColour, 1, 1, 24) || !platform::createSurface(keyProbe, 1, 1, surface.depth))
        return;
    platform::setPixel(keyColour, 0, 0, kLogoKey);
    (void)platform::selectPalette(keyProbe, palette);
    platform::bitBlt(keyProbe, 0, 0, 1, 1, keyColour, 0, 0, platform::RasterOp::Copy);

    const int p = layout.percent;
    int sw = logo.width, sh = logo.height;
    if (p != 100) {
        sw = logo.width * p / 100;
        sh = logo.height * p / 100;
        platform::Surface scaled;
        if (sw < 1 || sh < 1 || !platform::createSurface(scaled, sw, sh, surface.depth))
            return;
        (void)platform::selectPalette(scaled, palette);
        platform::stretchBlt(scaled, 0, 0, sw, sh, memory, 0, 0, logo.width, logo.height, platform::RasterOp::Copy);
        platform::bitBlt(memory, 0, 0, sw, sh, scaled, 0, 0, platform::RasterOp::Copy);
    }
    const platform::Rgb savedBackground = surface.background;
    const platform::Palette* savedPalette = platform::selectPalette(surface, palette);
    surface.background = platform::pixelAt(keyProbe, 0, 0);
    transparentBlit(surface, layout.right - sw, layout.bottom - sh, sw, sh, memory, 0, 0);
    surface.background = savedBackground;
    (void)platform::selectPalette(surface, savedPalette);
}

void clearPicture()
{
    HostState& s = hostState();
    if (s.document) {
        (void)mask::removeSelectionMask(s.document, kRemoveMaskId);
        (void)fill::clearToBlack(s.document);
    }
    ++s.picturesCleared;
    if (s.window) {
        platform::invalidateRect(s.window, nullptr, true);
        platform::updateWindow(s.window);
    }
}

void exportBitmap(const std::string& macroPath)
{
    HostState& s = hostState();
    if (!s.document)
        return;
    // A picture that cannot be written is not there (never a part of one); the
    // first such failure of a run is said once.
    std::string path = exportPathFor(macroPath);
    errno = 0;
    if (!writeBitmapFile(path, image::baseBuffer(s.document)) && !s.exportWarned) {
        s.exportWarned = true;
        std::fprintf(stderr, "daubery: cannot save the finished picture %s (%s); playing on without saving\n",
                     platform::quotedName(path).c_str(), errno ? std::strerror(errno) : "not enough memory");
    }
}

} // namespace host
