/*
 * Plays a macro without a window and writes the final picture, a time-lapse as video or numbered
 * work in a folder, or a contact sheet of several macros. The command line is first gathered into
 * one request, then checked as a whole, because options may come in any order and some only make
 * sense together. Only then is the macro read, the time-lapse outputs opened and the engine run,
 * which hands frames and progress back through callbacks. The still picture is written last. Usage
 * errors return 2, later failures 1, and oddities that still give a result are only warnings.
 */
#include "app/progress_bar.h"
#include "app/timelapse_output.h"
#include "app/tools.h"
#include "host/headless_render.h"
#include "host/picture_layout.h"
#include "platform/quote_name.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

namespace app {
namespace {

// The usage messages below spell these limits out as digits, so a change here needs the same
// change there.
constexpr int kMaxScreenSide = 16384;
constexpr int kMaxSeconds = 3600;
constexpr int kMaxFps = 120;

// True only when the number fills the whole text, so "12a", " 12" and "+12" are refused, as is a
// value beyond int.
bool parseInt(std::string_view text, int* out)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Splits at the first x: "800x600" gives "800" and "600". A missing side leaves an empty half and
// a second x stays in the right half, as in "800x600x2"; parseInt refuses both. The sides may be
// partly written on failure.
bool parseScreen(std::string_view text, int* width, int* height)
{
    auto x = text.find_first_of("xX");
    return x != std::string_view::npos && parseInt(text.substr(0, x), width) && parseInt(text.substr(x + 1), height) &&
           *width > 0 && *height > 0 && *width <= kMaxScreenSide && *height <= kMaxScreenSide;
}

// Adds the pointer to the help page and returns 2, so that callers can report and leave in one
// statement.
int usageError(const std::string& message)
{
    reportError("render", message + " (see daubery render --help)");
    return 2;
}

int failure(const std::string& message)
{
    reportError("render", message);
    return 1;
}

// Everything the command line asked for, before it is checked as a whole.
struct RenderRequest {
    // Empty strings and unset optionals mean "not given". checkRequest relies on this to find
    // options that would have no effect, so defaults for the optionals are filled in only by
    // renderCommand.
    std::string macro;
    std::vector<std::string> extraMacros;  // the contact sheet's further pieces
    std::string output;
    std::optional<std::string> format;
    // Serves only as a sign that --screen was given; the parsed size is in the two fields below,
    // whose 800 x 600 cannot tell a default from a request.
    std::optional<std::string> screen;
    int screenWidth = 800;
    int screenHeight = 600;
    std::optional<int> percent;
    host::RenderView view = host::RenderView::Document;
    std::optional<int> depth;
    std::string video;
    std::string frames;
    bool force = false;
    std::optional<int> seconds;
    std::optional<int> fps;
    std::string contactSheet;
    bool quiet = false;
};

// Parses the arguments; returns 0 or the exit code of a usage error it reported.
int parseRequest(const std::vector<std::string_view>& args, RenderRequest& r)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view v;
        // Moves on to the option's value and puts it in v. Unlike the checks on the value itself,
        // a missing one is reported here, so callers just return 2.
        auto value = [&](const char* what) -> bool {
            if (i + 1 >= args.size()) {
                usageError(std::string(arg) + " needs " + what);
                return false;
            }
            v = args[++i];
            return true;
        };
        if (arg == "-o" || arg == "--output") {
            if (!value("a file name (or - for standard output)"))
                return 2;
            r.output = v;
        } else if (arg == "--format") {
            if (!value("png, ppm or bmp"))
                return 2;
            // Refusing unknown names here means that renderCommand can convert the stored name
            // again without a check.
            if (host::imageFileKindByName(std::string(v)) == host::ImageFileKind::Unknown)
                return usageError("--format takes png, ppm or bmp, not " + platform::quotedName(v));
            r.format = v;
        } else if (arg == "--screen") {
            if (!value("WIDTHxHEIGHT"))
                return 2;
            if (!parseScreen(v, &r.screenWidth, &r.screenHeight))
                return usageError("--screen takes WIDTHxHEIGHT with each 1 to 16384, for example 800x600");
            r.screen = v;
        } else if (arg == "--percent") {
            int p = 0;
            if (!value("a whole number"))
                return 2;
            if (!parseInt(v, &p))
                return usageError("--percent takes a whole number (the saver uses 40 to 100), not " +
                                  platform::quotedName(v));
            // Any whole number is kept, even outside 40 to 100; renderCommand warns about it
            // instead of refusing.
            r.percent = p;
        } else if (arg == "--view") {
            if (!value("document or screen"))
                return 2;
            if (v != "document" && v != "screen")
                return usageError("--view takes document or screen, not " + platform::quotedName(v));
            r.view = v == "screen" ? host::RenderView::Screen : host::RenderView::Document;
        } else if (arg == "--depth") {
            int d = 0;
            if (!value("24, 8 or 4"))
                return 2;
            if (!parseInt(v, &d) || (d != 24 && d != 8 && d != 4))
                return usageError("--depth takes 24, 8 or 4, not " + platform::quotedName(v));
            r.depth = d;
        } else if (arg == "--video") {
            if (!value("a file name ending .mp4, .webm or .gif"))
                return 2;
            if (videoKind(std::string(v)) == VideoKind::Unknown)
                return usageError("--video makes .mp4, .webm or .gif files; name it so (" + platform::quotedName(v) +
                                  ")");
            r.video = v;
        } else if (arg == "--frames") {
            if (!value("a folder"))
                return 2;
            // An empty name would look like "not given" to the later checks, and the option would
            // be dropped without a word.
            if (v.empty())
                return usageError("--frames needs a folder");
            r.frames = v;
        } else if (arg == "--force") {
            r.force = true;
        } else if (arg == "--seconds") {
            int s = 0;
            if (!value("a whole number of seconds"))
                return 2;
            if (!parseInt(v, &s) || s < 1 || s > kMaxSeconds)
                return usageError("--seconds takes a whole number from 1 to 3600, not " + platform::quotedName(v));
            r.seconds = s;
        } else if (arg == "--fps") {
            int f = 0;
            if (!value("frames per second"))
                return 2;
            if (!parseInt(v, &f) || f < 1 || f > kMaxFps)
                return usageError("--fps takes a whole number from 1 to 120, not " + platform::quotedName(v));
            r.fps = f;
        } else if (arg == "--contact-sheet") {
            if (!value("a file name ending .png"))
                return 2;
            r.contactSheet = v;
        } else if (arg == "--quiet" || arg == "-q") {
            r.quiet = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option " + platform::quotedName(arg));
        } else if (r.macro.empty()) {
            r.macro = arg;
        } else {
            // Whether further macros are allowed depends on --contact-sheet, which may come later
            // on the line, so checkRequest decides.
            r.extraMacros.emplace_back(arg);
        }
    }
    return 0;
}

// Refuses what cannot be done and options that would have no effect.
int checkRequest(const RenderRequest& r)
{
    const bool timeLapse = !r.video.empty() || !r.frames.empty();
    // The contact sheet has rules of its own and returns from this block, so the checks below
    // concern a single macro only.
    if (!r.contactSheet.empty()) {
        if (host::imageFileKind(r.contactSheet) != host::ImageFileKind::Png)
            return usageError("--contact-sheet writes a .png file");
        if (r.macro.empty())
            return usageError("--contact-sheet needs the macros to show");
        // A view is noticed only when it differs from the default, so an explicit "--view
        // document" passes here.
        if (!r.output.empty() || r.format || timeLapse || r.force || r.seconds || r.fps || r.percent || r.depth ||
            r.view != host::RenderView::Document)
            return usageError("--contact-sheet takes only --screen and --quiet besides its macros");
        return 0;
    }
    if (r.macro.empty())
        return usageError("no macro given (daubery render MACRO -o OUT.png)");
    if (!r.extraMacros.empty())
        return usageError("more than one macro given (" + platform::quotedName(r.extraMacros.front()) +
                          "); --contact-sheet shows many");
    if (r.output.empty() && !timeLapse)
        return usageError("no output given (-o OUT.png, --video OUT.mp4 or --frames DIR)");
    // "-" has no extension to tell the format from. This also lets the extension check below leave
    // "-" out.
    if (r.output == "-" && !r.format)
        return usageError("-o - writes to standard output and needs --format png, ppm or bmp");
    if (r.format && r.output.empty())
        return usageError("--format has no effect without -o");
    if (!r.output.empty() && r.output != "-" && !r.format &&
        host::imageFileKind(r.output) == host::ImageFileKind::Unknown)
        return usageError("cannot tell the picture format of " + platform::quotedName(r.output) +
                          ": name it .png, .ppm or .bmp, or give --format");
    if (r.depth && r.view != host::RenderView::Screen)
        return usageError("--depth has no effect with the document view; add --view screen");
    // "--view screen" alters only the still picture, so it needs -o even when a time-lapse is
    // asked for.
    if (r.view == host::RenderView::Screen && r.output.empty())
        return usageError("--view has no effect without -o: a time-lapse always shows the screen");
    if (r.force && r.frames.empty())
        return usageError("--force has no effect without --frames");
    // When both were given, the message names --seconds.
    if ((r.seconds || r.fps) && !timeLapse)
        return usageError(std::string(r.seconds ? "--seconds" : "--fps") +
                          " has no effect without --video or --frames");
    return 0;
}

} // namespace

int renderCommand(const std::vector<std::string_view>& args)
{
    RenderRequest r;
    // Zero means carry on; any other value is an exit code whose message has already been printed.
    if (int code = parseRequest(args, r))
        return code;
    if (int code = checkRequest(r))
        return code;
    if (!r.contactSheet.empty()) {
        std::vector<std::string> macros{r.macro};
        macros.insert(macros.end(), r.extraMacros.begin(), r.extraMacros.end());
        // Without --screen each piece is shown at 320 x 240, not at the 800 x 600 the request
        // starts with; r.screen tells the two cases apart.
        return contactSheetCommand(r.contactSheet, macros, r.screen ? r.screenWidth : 320,
                                   r.screen ? r.screenHeight : 240);
    }

    host::RenderOptions options;
    options.screenWidth = r.screenWidth;
    options.screenHeight = r.screenHeight;
    options.percent = r.percent.value_or(host::kMaxPercent);
    options.view = r.view;
    options.depth = r.depth.value_or(24);
    // --format wins over the extension, so "-o a.png --format bmp" gives a BMP. Unknown is passed
    // only when no still picture was asked for, as checkRequest has refused names it cannot place.
    options.format = r.output.empty()  ? host::ImageFileKind::Unknown
                     : r.format        ? host::imageFileKindByName(*r.format)
                                       : host::imageFileKind(r.output);

    // Depends on the percentage as well as the size, so it waits until both are settled. It still
    // runs before a file is read and counts as a usage error.
    std::string screenError = host::checkScreenSize(r.screenWidth, r.screenHeight, options.percent);
    if (!screenError.empty())
        return usageError(screenError);

    std::vector<std::uint8_t> macro;
    std::string error = readMacroArgument(r.macro, &macro);
    if (!error.empty())
        return failure(error);
    options.macro = macro;
    // The number in the warning comes from the layout code itself, so the message agrees with what
    // that code settles on. The test on r.percent keeps the default from being examined.
    if (r.percent && (*r.percent < host::kMinPercent || *r.percent > host::kMaxPercent) && !r.quiet)
        reportWarning("render", "--percent " + std::to_string(*r.percent) + " is outside 40 to 100; using " +
                                    std::to_string(host::computePictureLayout(800, 600, *r.percent).percent) +
                                    " as the saver does");

    // The time-lapse's outputs are opened before playing, so a refusal costs nothing.
    FramesFolder frames;
    VideoEncoder video;
    host::TimeLapse timeLapse;
    // The folder is opened before the encoder is started, so a refused folder ends the command
    // with no encoder running.
    if (!r.frames.empty()) {
        error = frames.open(r.frames, r.force);
        if (!error.empty())
            return failure(error);
    }
    if (!r.video.empty()) {
        // The fallbacks of 30 frames a second and 20 seconds appear again for timeLapse below.
        // They must stay equal, or the encoder would be told another rate or length than the
        // player.
        error = video.start(r.video, r.fps.value_or(30), r.screenWidth, r.screenHeight, r.seconds.value_or(20));
        if (!error.empty())
            return failure(error);
    }
    if (!r.frames.empty() || !r.video.empty()) {
        timeLapse.seconds = r.seconds.value_or(20);
        timeLapse.fps = r.fps.value_or(30);
        // Called back with each frame while the macro plays. An empty string means success. The
        // folder comes first, and when it fails the video does not get that frame; the error goes
        // back to the renderer.
        timeLapse.frame = [&](const image::RgbPicture& frame) {
            std::string e;
            if (!r.frames.empty())
                e = frames.write(frame);
            if (e.empty() && !r.video.empty())
                e = video.write(frame);
            return e;
        };
        // Hands over a pointer to a local whose callback refers to frames, video and r, so all of
        // them must live until renderMacro returns.
        options.timeLapse = &timeLapse;
    }

    ProgressBar bar("render", !r.quiet);
    options.progress = [&](double done) { bar.update(done); };
    host::RenderReport report = host::renderMacro(options);
    // Clears the bar before any error or warning below is printed.
    bar.finish();
    if (report.result != host::RenderResult::Played)
        return failure(report.error);
    if (!r.video.empty()) {
        // The video is complete only once this succeeds, so its error fails the command just as a
        // bad frame would.
        error = video.finish();
        if (!error.empty())
            return failure(error);
    }
    // A macro that stopped early still gives a picture: this warns, the output is written and the
    // exit code stays 0.
    if (!report.stoppedEarly.empty() && !r.quiet)
        reportWarning("render", platform::quotedName(r.macro) + " " + report.stoppedEarly);
    if (report.commandsPlayed == 0 && !r.quiet)
        reportWarning("render", platform::quotedName(r.macro) + " holds no command to play: the picture stays black");
    // Skipped when only a time-lapse was asked for. Coming last, it leaves an earlier picture
    // alone when playing or the video fails.
    if (!r.output.empty()) {
        error = host::writeOutputFile(r.output, report.picture);
        if (!error.empty())
            return failure("cannot write " + platform::quotedName(r.output) + ": " + error);
    }
    return 0;
}

} // namespace app
