#include "host/headless_render.h"

#include "brush/stroke.h"
#include "host/bitmap_export.h"
#include "host/engine_setup.h"
#include "host/pacing.h"
#include "host/saver.h"
#include "host/picture_layout.h"
#include "host/screen_session.h"
#include "display/view.h"
#include "image/command_args.h"
#include "image/conversion.h"
#include "image/document.h"
#include "image/host_hooks.h"
#include "image/pixel_buffer.h"
#include "macro/command_table.h"
#include "macro/macro_file.h"
#include "macro/player.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <cmath>
#include <cstring>

namespace host {
namespace {

bool documentToRgb(const image::Document* document, image::RgbPicture* out)
{
    image::PixelBuffer* buffer = image::baseBuffer(document);
    if (!buffer)
        return false;
    out->width = image::bufferWidth(buffer);
    out->height = image::bufferHeight(buffer);
    const std::size_t stride = static_cast<std::size_t>(out->width) * 3;
    out->pixels.assign(stride * static_cast<std::size_t>(out->height), 0);
    for (int y = 0; y < out->height; ++y) {
        const std::uint8_t* row = image::pixelPointer(buffer, 0, y);
        if (!image::convertRowToRgb(buffer, row, out->pixels.data() + stride * static_cast<std::size_t>(y),
                                    out->width))
            return false;
    }
    return true;
}

// An RGB pixel buffer holding `picture`; nullptr when out of memory.
image::PixelBufferPtr rgbBuffer(const image::RgbPicture& picture, int resolution)
{
    image::PixelBufferPtr buffer(
        image::createPixelBuffer(image::PixelType::Rgb, nullptr, picture.width, picture.height, resolution));
    if (!buffer)
        return buffer;
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 3;
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(image::pixelPointer(buffer.get(), 0, y), &picture.pixels[stride * static_cast<std::size_t>(y)],
                    stride);
    return buffer;
}

// ---- Where and why a macro ends ------------------------------------------------

std::string rowLabel(int byte)
{
    const macro::CommandDescriptor* row = macro::commandRow(byte);
    std::string label = "byte " + std::to_string(byte);
    if (row && !row->name.empty())
        label += " (" + std::string(row->name) + ")";
    return label;
}

std::string endReason(const macro::ReadResult& read)
{
    switch (read.end) {
    case macro::StreamEnd::EndOfFile: return "end of file";
    case macro::StreamEnd::ZeroByte: return "command byte 0 ends the macro";
    case macro::StreamEnd::NoReader: return rowLabel(read.commandByte) + " has no reader";
    case macro::StreamEnd::TextOnly: return rowLabel(read.commandByte) + " has arguments only in the text form";
    case macro::StreamEnd::NoSuchRow: return rowLabel(read.commandByte) + " names no command";
    case macro::StreamEnd::CutShort: return rowLabel(read.commandByte) + " is cut short";
    case macro::StreamEnd::OutOfMemory: return "out of memory";
    }
    return "unknown";
}

bool looksLikeText(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFF)
        return false;
    std::size_t n = std::min<std::size_t>(bytes.size(), 4096);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t c = bytes[i];
        if (!(c >= 0x20 && c < 0x7F) && c != '\n' && c != '\r' && c != '\t' && c < 0x80)
            return false;
    }
    return n > 0;
}

// ---- The time-lapse --------------------------------------------------------------

// Samples the screen on the pacing clock: frame k is the screen once the work done
// reaches k / fps seconds of the clock. A stroke reports each of its points, so it
// grows over its share. Between two samples of a fill or any other command that is
// not a stroke, the change is uncovered from its top row to its bottom row, so a
// fill takes its share of the time instead of appearing in one frame.
struct Sampler {
    const TimeLapse* timeLapse = nullptr;
    ScreenSession* session = nullptr;
    PacingClock* clock = nullptr;
    long nextFrame = 0;
    double start = 0;         // clock seconds when the current command started
    double end = 0;           // and when its work is done
    std::vector<std::uint8_t> before;  // the screen before the current command
    image::RgbPicture frame;           // scratch for composed frames
    image::RgbPicture last;            // the frame sent last
    bool haveLast = false;
    std::string error;

    double frameTime(long k) const { return double(k) / timeLapse->fps; }

    void send(const image::RgbPicture& picture)
    {
        if (!error.empty())
            return;
        if (!timeLapse->everySample && haveLast && picture.width == last.width && picture.pixels == last.pixels)
            return;
        error = timeLapse->frame(picture);
        last = picture;
        haveLast = true;
    }

    const image::RgbPicture& screen()
    {
        frame.width = session->surface.width;
        frame.height = session->surface.height;
        frame.pixels = platform::surfaceRgb(session->surface);
        return frame;
    }

    // Every frame due by `seconds` shows the screen as it is now.
    void showUpTo(double seconds)
    {
        while (error.empty() && frameTime(nextFrame) <= seconds + 1e-9) {
            send(screen());
            ++nextFrame;
        }
    }

    // `atStart` of the command's work is done as it starts, `total` once it ends.
    void commandStarts(double atStart, double total, bool stroke)
    {
        start = workSeconds(*clock);
        end = start + total / clock->totalWork * clock->paintSeconds;
        before.clear();
        if (stroke)
            showUpTo(start + atStart / clock->totalWork * clock->paintSeconds);
        else if (!timeLapse->everySample && frameTime(nextFrame) <= end)
            before = platform::surfaceRgb(session->surface);
    }

    void strokePoint() { showUpTo(workSeconds(*clock)); }

    void commandEnds()
    {
        const platform::Surface& s = session->surface;
        const std::vector<std::uint8_t> now = before.empty() ? std::vector<std::uint8_t>() : platform::surfaceRgb(s);
        if (!before.empty() && before.size() == now.size()) {
            const std::size_t stride = static_cast<std::size_t>(s.width) * 3;
            auto same = [&](int y) {
                return std::memcmp(&before[y * stride], &now[y * stride], stride) == 0;
            };
            int first = 0;
            int lastRow = s.height - 1;
            while (first <= lastRow && same(first))
                ++first;
            while (lastRow >= first && same(lastRow))
                --lastRow;
            while (error.empty() && first <= lastRow && frameTime(nextFrame) < end - 1e-9) {
                double f = end > start ? (frameTime(nextFrame) - start) / (end - start) : 1.0;
                int cut = first + static_cast<int>(std::max(0.0, f) * (lastRow - first + 1));
                frame.width = s.width;
                frame.height = s.height;
                frame.pixels = before;
                std::memcpy(frame.pixels.data(), now.data(), stride * static_cast<std::size_t>(cut));
                send(frame);
                ++nextFrame;
            }
        }
        before.clear();
        showUpTo(end);
    }

    void finish(const image::RgbPicture& finalScreen)
    {
        showUpTo(timeLapse->seconds);
        send(finalScreen);
        // The hold: the finished screen for a while at the end, as identical frames.
        const long hold = std::lround(kHoldSeconds * timeLapse->fps);
        for (long i = 1; i < hold && error.empty(); ++i)
            error = timeLapse->frame(finalScreen);
    }
};

// The stroke engine's progress reaches the one render of the process through these.
Sampler* gSampler = nullptr;
PacingClock* gClock = nullptr;
bool (*gScreenPump)() = nullptr;
const std::function<void(double)>* gProgress = nullptr;
bool gInStroke = false;

void reportProgress()
{
    if (gProgress && *gProgress)
        (*gProgress)(std::min(1.0, gClock->workDone / gClock->totalWork));
}

// Runs at every stroke point: one unit of work.
bool pumpWithProgress()
{
    if (gInStroke && gClock) {
        addWork(*gClock, 1.0);
        if (gSampler)
            gSampler->strokePoint();
        reportProgress();
    }
    return gScreenPump ? gScreenPump() : false;
}

// The render's hold on the process-wide state through which the stroke engine's
// progress reaches it: installed for one render and put back however it ends.
class ProgressHooks {
public:
    ProgressHooks(PacingClock& clock, Sampler* sampler, const std::function<void(double)>& progress)
        : savedInterval_(brush::strokeProgress().interval), savedPump_(image::hostHooks().pumpMessages)
    {
        gClock = &clock;
        gSampler = sampler;
        gProgress = &progress;
        gScreenPump = savedPump_;
        // Every stroke point reaches the pump, so the time-lapse and the progress see
        // strokes grow; the pixels do not depend on how often it runs.
        brush::strokeProgress().interval = 1;
        image::hostHooks().pumpMessages = pumpWithProgress;
    }
    ~ProgressHooks()
    {
        image::hostHooks().pumpMessages = savedPump_;
        brush::strokeProgress().interval = savedInterval_;
        gSampler = nullptr;
        gClock = nullptr;
        gProgress = nullptr;
        gScreenPump = nullptr;
        gInStroke = false;
    }
    ProgressHooks(const ProgressHooks&) = delete;
    ProgressHooks& operator=(const ProgressHooks&) = delete;

private:
    int savedInterval_;
    bool (*savedPump_)();
};

// The render state keeps the shown object of the last render: it goes with the
// document.
struct ReleaseDocument {
    void operator()(image::Document* document) const
    {
        display::releaseRenderState();
        image::releaseDocument(document);
    }
};
using OwnedDocument = std::unique_ptr<image::Document, ReleaseDocument>;

// Closes the screen session when the render ends, unless it was closed before.
struct SessionCloser {
    ScreenSession* session = nullptr;
    void close()
    {
        if (session)
            closeScreenSession(*session);
        session = nullptr;
    }
    ~SessionCloser() { close(); }
};

} // namespace

std::string checkScreenSize(int width, int height, int percent)
{
    PictureLayout layout = computePictureLayout(width, height, percent);
    const int pictureWidth = layout.right - layout.left - 1;
    const int pictureHeight = layout.bottom - layout.top - 1;
    if (layout.resolution >= 1 && pictureWidth >= 2 && pictureHeight >= 2)
        return {};
    return "a screen of " + std::to_string(width) + "x" + std::to_string(height) + " is too small for a picture: at " +
           std::to_string(layout.percent) + " % it would be " + std::to_string(std::max(0, pictureWidth)) + " x " +
           std::to_string(std::max(0, pictureHeight)) + " pixels";
}

std::string checkMacroBytes(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return "is empty";
    macro::MacroFile file = macro::macroFromBytes(bytes);
    macro::skipMacroHeader(&file);
    bool any = false;
    macro::ReadResult read;
    for (;;) {
        read = macro::readCommand(&file);
        if (!read.node)
            break;
        any = true;
        macro::destroyNode(read.node);
    }
    bool early = read.end != macro::StreamEnd::EndOfFile && read.end != macro::StreamEnd::ZeroByte;
    // Only a file of which nothing plays is refused: printable bytes may well hold a
    // readable command.
    if (early && !any && looksLikeText(bytes))
        return "is a text file, not a macro (daubery asm turns the text form into a macro)";
    if (early && !any && read.end != macro::StreamEnd::OutOfMemory)
        return "is not a macro: its first command, " + endReason(read);
    return {};
}

RenderReport renderMacro(const RenderOptions& options)
{
    RenderReport report;
    if (!startEngine()) {
        report.error = "not enough memory to start the image engine";
        return report;
    }
    PictureLayout layout = computePictureLayout(options.screenWidth, options.screenHeight, options.percent);
    // The render's own document, released when it ends.
    OwnedDocument owned(newPictureDocument(layout));
    image::Document* document = owned.get();
    if (!document) {
        report.error = "not enough memory for a document of that screen size";
        return report;
    }
    image::CommandContext* context = document->context;

    ScreenSession session;
    if (!context || !openScreenSession(session, document, options.screenWidth, options.screenHeight, options.depth,
                                       layout)) {
        report.error = "not enough memory for a screen of that size";
        return report;
    }
    SessionCloser sessionCloser{&session};
    PacingClock clock;
    const int docWidth = document->width;
    const int docHeight = document->height;
    startPacing(clock,
                estimateMacroWork(options.macro.data(), options.macro.size(), docWidth, docHeight),
                options.timeLapse ? options.timeLapse->seconds : 1.0);

    Sampler sampler;
    if (options.timeLapse) {
        sampler.timeLapse = options.timeLapse;
        sampler.session = &session;
        sampler.clock = &clock;
    }
    std::optional<ProgressHooks> hooks(std::in_place, clock, options.timeLapse ? &sampler : nullptr,
                                       options.progress);

    // As the saver does when its cycle starts: the black document is painted first.
    platform::invalidateRect(session.window, nullptr, true);
    updateScreen(session);
    if (gSampler)
        sampler.showUpTo(0);

    macro::MacroFile file = macro::macroFromBytes(options.macro);
    macro::skipMacroHeader(&file);
    macro::ReadResult end;
    std::uint64_t endOffset = 0;
    for (;;) {
        if (image::pumpMessages())
            break;
        endOffset = file.position;
        macro::ReadResult read = macro::readCommand(&file);
        if (!read.node) {
            end = read;
            break;
        }
        const int id = read.node->commandId;
        const bool stroke = macro::commandForId(id)->brushStroke;
        const double total = commandWork(id, read.node->args, docWidth, docHeight);
        const double atStart = workAtCommandStart(id, read.node->args, docWidth, docHeight);
        const double workBefore = clock.workDone;
        if (gSampler)
            sampler.commandStarts(atStart, total, stroke);
        addWork(clock, atStart);
        gInStroke = stroke;
        (void)macro::executeCommand(read.node, context);
        gInStroke = false;
        macro::destroyNode(read.node);
        ++report.commandsPlayed;
        // A stroke that ended early (or never began) still gets its whole share.
        addWork(clock, workBefore + total - clock.workDone);
        followDocumentSize(session);
        updateScreen(session);
        if (gSampler)
            sampler.commandEnds();
        reportProgress();
        if (!sampler.error.empty() || image::pumpMessages())
            break;
    }
    followDocumentSize(session);
    updateScreen(session);
    // The finished screen as the saver window shows it: with the logo, in the
    // display's palette on 8- and 4-bit screens as the saver stamps it.
    const platform::Palette* logoPalette = nullptr;
    if (session.displayInfo && !session.displayInfo->colourPalette.entries.empty())
        logoPalette = &session.displayInfo->colourPalette;
    stampLogoOn(session.surface, layout, logoPalette);

    hooks.reset();

    // Only a time-lapse or a picture of the screen needs the screen's colours.
    image::RgbPicture screen;
    if (options.timeLapse || options.view == RenderView::Screen)
        screen = image::RgbPicture{session.surface.width, session.surface.height, platform::surfaceRgb(session.surface)};
    if (options.timeLapse && sampler.error.empty())
        sampler.finish(screen);

    // The screen goes before the document's picture is made, so the two never add up.
    sessionCloser.close();
    image::RgbPicture picture;
    bool pictureRead = options.view == RenderView::Screen ? (picture = std::move(screen), true)
                                                           : documentToRgb(document, &picture);
    // The encoders below need the document's pixels only for the saver's own
    // bitmap export of the document; without it the document (and its undo
    // planes) goes before the picture is encoded, so the two never add up.
    if (!(options.format == ImageFileKind::Bmp && options.view == RenderView::Document)) {
        owned.reset();
        document = nullptr;
    }

    if (end.end != macro::StreamEnd::EndOfFile &&
        !(end.end == macro::StreamEnd::ZeroByte && endOffset + 1 >= options.macro.size())) {
        report.stoppedEarly = "stopped at offset " + std::to_string(endOffset) + ": " + endReason(end);
        std::uint64_t after = options.macro.size() - endOffset;
        if (after > 0)
            report.stoppedEarly += "; the last " + std::to_string(after) + " bytes are not played";
    }
    if (!sampler.error.empty()) {
        report.error = sampler.error;
        return report;
    }
    if (!pictureRead) {
        report.error = "cannot read the finished picture";
        return report;
    }
    switch (options.format) {
    case ImageFileKind::Ppm: report.picture = encodePpm(picture); break;
    case ImageFileKind::Png: report.picture = encodePng(picture); break;
    case ImageFileKind::Bmp: {
        // The saver's own export: of the base object, or here of the whole screen.
        image::PixelBufferPtr shown;
        if (options.view == RenderView::Screen)
            shown = rgbBuffer(picture, layout.resolution);
        image::PixelBuffer* pixels = shown ? shown.get() : image::baseBuffer(document);
        if (options.view == RenderView::Document || shown)
            if (auto bmp = encodeBitmapFile(pixels))
                report.picture = std::move(*bmp);
        break;
    }
    case ImageFileKind::Unknown: break;
    }
    if (report.picture.empty() && options.format != ImageFileKind::Unknown) {
        report.error = "cannot encode the picture";
        return report;
    }
    report.result = RenderResult::Played;
    return report;
}

} // namespace host
