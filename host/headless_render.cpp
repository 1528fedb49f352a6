#include "host/headless_render.h"

#include "brush/stroke.h"
#include "host/engine_setup.h"
#include "host/picture_layout.h"
#include "host/screen_session.h"
#include "image/command_args.h"
#include "image/conversion.h"
#include "image/document.h"
#include "image/host_hooks.h"
#include "image/new_image.h"
#include "image/pixel_buffer.h"
#include "macro/command_table.h"
#include "macro/macro_file.h"
#include "macro/player.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host {
namespace {

bool documentToRgb(const image::Document* document, RgbImage* out)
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

// ---- The work of a macro -------------------------------------------------------
//
// A command's work is about the number of pixels it paints, in thousands, plus a
// little for reading it: a stroke lays dabs of its size along its path at a
// quarter of the size apart, a fill or gradient covers the picture. Only the
// shares matter: the time-lapse spreads its seconds over the total.

constexpr double kCommandWork = 1.0;

// Lengths along a brush's recorded path, from its first point to each point.
std::vector<double> strokeLengths(const image::BrushArgs& brush)
{
    std::vector<double> lengths;
    if (!brush.points || brush.pointCount <= 0)
        return lengths;
    lengths.reserve(static_cast<std::size_t>(brush.pointCount));
    const int stride = image::brushPointStride(brush);
    double total = 0;
    for (int i = 0; i < brush.pointCount; ++i) {
        if (i > 0) {
            const std::int16_t* a = brush.points + static_cast<std::ptrdiff_t>(i - 1) * stride;
            const std::int16_t* b = a + stride;
            // A point repeated starts a new sub-stroke, which lays at least one dab.
            total += std::max(1.0, std::hypot(double(b[0] - a[0]), double(b[1] - a[1])));
        }
        lengths.push_back(total);
    }
    return lengths;
}

double commandWork(const macro::CommandDescriptor& row, const image::CommandArgs* args, double pictureArea)
{
    double work = kCommandWork;
    if (row.brushStroke && args) {
        const auto& brush = *static_cast<const image::BrushArgs*>(args);
        auto lengths = strokeLengths(brush);
        double length = lengths.empty() ? 0.0 : lengths.back() + 1.0;
        double size = std::max(1, brush.size);
        double dabs = length / std::max(1.0, size / 4.0);
        return work + dabs * size * size / 1000.0;
    }
    switch (row.row) {
    case 12: // Gradient
    case 13: // TintFill
    case 14: // Clear
    case 15: // Cut
    case 6:  // Invert
    case 72: // DrawFreehand
    case 73: // DrawPencil
    case 30: // SmartMask
    case 46: // FeatherMask
    case 47: // FeatherObject
    case 89: // RemoveHoles
    case 0:
    case 1:
    case 2:
    case 8:
    case 9:
    case 10: // rotations and mirrors
        return work + pictureArea / 1000.0;
    default: return work;
    }
}

double macroWork(std::span<const std::uint8_t> bytes, double pictureArea)
{
    macro::MacroFile file = macro::macroFromBytes(bytes);
    macro::skipMacroHeader(&file);
    double total = 0;
    for (;;) {
        macro::ReadResult read = macro::readCommand(&file);
        if (!read.node)
            return total;
        total += commandWork(*macro::commandForId(read.node->commandId), read.node->args, pictureArea);
        macro::destroyNode(read.node);
    }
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

// Samples the screen on the work clock: frame k is the screen once the work done
// reaches k / fps seconds' worth. Between two samples of a fill or any other
// command that is not a stroke, the change is uncovered from its top row to its
// bottom row, so a fill takes its share of the time instead of one frame.
struct Sampler {
    const TimeLapse* timeLapse = nullptr;
    ScreenSession* session = nullptr;
    double secondsPerUnit = 0;
    long nextFrame = 0;
    double clock = 0;         // seconds of work done before the current command
    double span = 0;          // the current command's seconds
    std::vector<std::uint8_t> before;  // the screen before the current command
    RgbImage frame;           // scratch for composed frames
    RgbImage last;            // the frame sent last
    bool haveLast = false;
    long sent = 0;
    std::string error;

    double frameTime(long k) const { return double(k) / timeLapse->fps; }

    void send(const RgbImage& picture)
    {
        if (!error.empty())
            return;
        if (haveLast && picture.pixels == last.pixels && picture.width == last.width)
            return;
        error = timeLapse->frame(picture);
        last = picture;
        haveLast = true;
        ++sent;
    }

    const RgbImage& screen()
    {
        frame.width = session->surface.width;
        frame.height = session->surface.height;
        frame.pixels = session->surface.pixels;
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

    void commandStarts(double units, bool stroke)
    {
        span = units * secondsPerUnit;
        before.clear();
        if (!stroke && frameTime(nextFrame) <= clock + span)
            before = session->surface.pixels;
    }

    // A stroke point: `done` of the stroke's path is painted.
    void strokeProgress(double done) { showUpTo(clock + span * done); }

    void commandEnds()
    {
        double end = clock + span;
        const platform::Surface& s = session->surface;
        if (!before.empty() && before.size() == s.pixels.size()) {
            const std::size_t stride = static_cast<std::size_t>(s.width) * 3;
            int first = 0;
            int lastRow = s.height - 1;
            while (first <= lastRow && std::memcmp(&before[first * stride], &s.pixels[first * stride], stride) == 0)
                ++first;
            while (lastRow >= first &&
                   std::memcmp(&before[lastRow * stride], &s.pixels[lastRow * stride], stride) == 0)
                --lastRow;
            while (error.empty() && frameTime(nextFrame) < end - 1e-9 && first <= lastRow) {
                double f = span > 0 ? (frameTime(nextFrame) - clock) / span : 1.0;
                int cut = first + static_cast<int>(f * (lastRow - first + 1));
                frame.width = s.width;
                frame.height = s.height;
                frame.pixels = before;
                std::memcpy(frame.pixels.data(), s.pixels.data(), stride * static_cast<std::size_t>(std::max(0, cut)));
                send(frame);
                ++nextFrame;
            }
        }
        before.clear();
        clock = end;
        showUpTo(clock);
    }

    void finish(const RgbImage& finalScreen)
    {
        showUpTo(timeLapse->seconds);
        send(finalScreen);
        // The hold: the finished picture for a while at the end, as identical frames.
        const long hold = std::lround(kHoldSeconds * timeLapse->fps);
        for (long i = 1; i < hold && error.empty(); ++i) {
            error = timeLapse->frame(finalScreen);
            ++sent;
        }
    }
};

// The hooks reach the one render of the process through these.
Sampler* gSampler = nullptr;
bool (*gScreenPump)() = nullptr;
const std::function<void(double)>* gProgress = nullptr;
double gTotalWork = 0;
double gWorkDone = 0;
double gCommandWork = 0;
std::vector<double> gStroke;  // path lengths of the stroke being played
std::size_t gStrokePoint = 0;

bool pumpWithProgress()
{
    if (!gStroke.empty()) {
        double done = gStroke.back() > 0 ? gStroke[std::min(gStrokePoint, gStroke.size() - 1)] / gStroke.back() : 1.0;
        ++gStrokePoint;
        if (gSampler)
            gSampler->strokeProgress(done);
        if (gProgress && *gProgress && gTotalWork > 0)
            (*gProgress)((gWorkDone + gCommandWork * done) / gTotalWork);
    }
    return gScreenPump ? gScreenPump() : false;
}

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
    if (early && looksLikeText(bytes))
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
    image::NewImageArgs newImage;
    newImage.pixelType = static_cast<int>(image::PixelType::Rgb);
    newImage.widthInches = kDocumentWidthInches;
    newImage.heightInches = kDocumentHeightInches;
    newImage.resolution = layout.resolution;
    if (!image::executeNewImage(nullptr, &newImage) || !image::currentDocument()) {
        report.error = "not enough memory for a document of that screen size";
        return report;
    }
    image::Document* document = image::currentDocument();
    image::CommandContext* context = document->context;

    ScreenSession session;
    if (!context || !openScreenSession(session, document, options.screenWidth, options.screenHeight, options.depth,
                                       layout)) {
        report.error = "not enough memory for a screen of that size";
        return report;
    }
    const double pictureArea = double(document->width) * document->height;
    const double totalWork = macroWork(options.macro, pictureArea);

    Sampler sampler;
    if (options.timeLapse) {
        sampler.timeLapse = options.timeLapse;
        sampler.session = &session;
        sampler.secondsPerUnit = totalWork > 0 ? options.timeLapse->seconds / totalWork : 0;
        gSampler = &sampler;
    }
    gProgress = &options.progress;
    gTotalWork = totalWork;
    gWorkDone = 0;
    // Every stroke point reaches the pump, so the time-lapse and the progress see
    // strokes grow; the pixels do not depend on how often it runs.
    auto& strokeProgress = brush::strokeProgress();
    const int savedInterval = strokeProgress.interval;
    strokeProgress.interval = 1;
    gScreenPump = image::hostHooks().pumpMessages;
    image::hostHooks().pumpMessages = pumpWithProgress;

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
        const macro::CommandDescriptor* row = macro::commandForId(read.node->commandId);
        gCommandWork = commandWork(*row, read.node->args, pictureArea);
        if (row->brushStroke && read.node->args)
            gStroke = strokeLengths(*static_cast<const image::BrushArgs*>(read.node->args));
        gStrokePoint = 0;
        if (gSampler)
            sampler.commandStarts(gCommandWork, row->brushStroke);
        (void)macro::executeCommand(read.node, context);
        macro::destroyNode(read.node);
        gStroke.clear();
        ++report.commandsPlayed;
        followDocumentSize(session);
        updateScreen(session);
        if (gSampler)
            sampler.commandEnds();
        gWorkDone += gCommandWork;
        if (options.progress && totalWork > 0)
            options.progress(gWorkDone / totalWork);
        if (!sampler.error.empty() || image::pumpMessages())
            break;
    }
    followDocumentSize(session);
    updateScreen(session);

    image::hostHooks().pumpMessages = gScreenPump;
    strokeProgress.interval = savedInterval;
    gSampler = nullptr;
    gProgress = nullptr;

    RgbImage screen{session.surface.width, session.surface.height, session.surface.pixels};
    if (options.timeLapse && sampler.error.empty())
        sampler.finish(screen);

    RgbImage picture;
    bool pictureRead = options.view == RenderView::Screen ? (picture = std::move(screen), true)
                                                           : documentToRgb(document, &picture);
    closeScreenSession(session);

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
    default: break;
    }
    if (report.picture.empty()) {
        report.error = "cannot encode the picture";
        return report;
    }
    report.result = RenderResult::Played;
    return report;
}

} // namespace host
