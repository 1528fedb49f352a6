// `daubery paint PICTURE -o OUT.bcm`: a macro that paints the user's own picture
// with the saver's brushes.

#include "app/paint_command.h"
#include "app/progress_bar.h"
#include "host/image_file.h"
#include "paint/measures.h"
#include "paint/painter.h"
#include "paint/picture_file.h"
#include "platform/quote_name.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>

namespace app {
namespace {

using Clock = std::chrono::steady_clock;

// Returns the exit code, so that a caller can report and leave in one statement; failure below
// does the same with 1.
int usageError(const std::string& message)
{
    std::fprintf(stderr, "daubery paint: %s\n", message.c_str());
    return 2;
}

int failure(const std::string& message)
{
    std::fprintf(stderr, "daubery paint: %s\n", message.c_str());
    return 1;
}

// Accepts text only when the number fills it: "30x" stops at the x, so end falls short and the
// result is false. Empty text and values too large for T fail through ec. *out may already be
// changed on failure, so callers must not go on to use it.
template <typename T>
bool parseNumber(std::string_view text, T* out)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return ec == std::errc() && end == text.data() + text.size();
}

// "oil, pastel, watercolor, chalk or marker", from the painter's table of styles.
std::string styleChoices()
{
    std::string text;
    for (int i = 0; i < paint::kStyleCount; ++i) {
        // Only the last style is preceded by " or "; the ones between get a comma.
        if (i > 0)
            text += i + 1 < paint::kStyleCount ? ", " : " or ";
        text += paint::styleName(static_cast<paint::Style>(i));
    }
    return text;
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

} // namespace

namespace {

// Runs the whole job in order: parse, read, fit, paint, write, report. Every problem leaves
// through usageError or failure, except running out of memory, which paintCommand catches.
int paintCommandChecked(const std::vector<std::string_view>& args)
{
    paint::PaintOptions options;
    std::string input;
    std::string output;
    bool report = false;
    bool titleGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view v;
        // Moves i on to the option's value and puts it in v. At the end of the line it returns
        // false and leaves v empty, so the callers test it first and let || skip the checks on v.
        auto value = [&] {
            if (i + 1 >= args.size())
                return false;
            v = args[++i];
            return true;
        };
        if (arg == "-o" || arg == "--output") {
            if (!value() || v.empty())
                return usageError("-o needs a file name");
            output = v;
        } else if (arg == "--style") {
            if (!value() || !paint::styleFromName(v))
                return usageError("--style takes " + styleChoices());
            options.style = *paint::styleFromName(v);
        } else if (arg == "--strokes") {
            // Parses straight into options; a bad or out-of-range number ends the command, so it
            // is never painted with.
            if (!value() || !parseNumber(v, &options.strokes) || options.strokes < 1 || options.strokes > 100000)
                return usageError("--strokes takes a whole number from 1 to 100000");
        } else if (arg == "--title") {
            if (!value())
                return usageError("--title needs a text");
            // The limit counts bytes. headerSize in macro_text_commands.cpp reads a title's length
            // from a single byte, which holds at most 255.
            if (v.size() > 255)
                return usageError("--title takes at most 255 characters");
            options.title = v;
            // Kept apart from the text so that --title "" stays an empty title and is not replaced
            // by the file name.
            titleGiven = true;
        } else if (arg == "--seed") {
            if (!value() || !parseNumber(v, &options.seed))
                return usageError("--seed takes a whole number");
        } else if (arg == "--resolution") {
            if (!value() || !parseNumber(v, &options.resolution) || options.resolution < 10 ||
                options.resolution > 400)
                return usageError("--resolution takes pixels per inch from 10 to 400 (125 makes 800 x 600)");
        } else if (arg == "--report") {
            report = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is not taken for an option; it falls through to become the input.
            return usageError("unknown option " + platform::quotedName(arg));
        } else if (input.empty()) {
            input = arg;
        } else {
            return usageError("more than one picture given");
        }
    }
    if (input.empty())
        return usageError("no picture given (daubery paint PICTURE -o OUT.bcm)");
    if (output.empty())
        return usageError("no output given (-o OUT.bcm)");
    // "photos/cat.jpg" gives the title "cat". The cut applies the same 255-byte limit as --title,
    // here without an error. Standard input has no file name, so its title stays at the default in
    // options.
    if (!titleGiven && input != "-")
        options.title = std::filesystem::path(input).stem().string().substr(0, 255);

    const int width = paint::paintWidth(options.resolution);
    const int height = paint::paintHeight(options.resolution);
    const auto startRead = Clock::now();
    image::RgbPicture picture;
    std::string error;
    if (!paint::readPicture(input, &picture, &error, width, height))
        return failure(error);
    image::RgbPicture target = paint::fitPicture(picture, width, height);
    // Lets go of the picture as read before the long painting step, which needs only the fitted
    // copy.
    picture = {};
    const double readSeconds = secondsSince(startRead);

    ProgressBar bar("paint", true);
    // The callback holds bar by reference, so bar has to outlive the paintPicture call.
    options.progress = [&](double done) { bar.update(done); };
    const auto startPaint = Clock::now();
    paint::Painting painting;
    const bool painted = paint::paintPicture(target, options, &painting, &error);
    // Runs before the result is looked at, so that an error message starts on a clean line.
    bar.finish();
    if (!painted)
        return failure(error);
    const double paintSeconds = secondsSince(startPaint);

    const auto startWrite = Clock::now();
    // Beside the target and renamed, so that a failed write leaves an earlier file whole.
    error = host::writeOutputFile(output, painting.macro);
    if (!error.empty())
        return failure("cannot write " + platform::quotedName(output) + ": " + error);
    const double writeSeconds = secondsSince(startWrite);

    // Reached only after the macro has been written, so a report always belongs to a finished
    // file.
    if (report) {
        std::printf("%s, %d x %d document, %s, %d strokes in %zu bytes\n", input.c_str(), width, height,
                    std::string(paint::styleName(options.style)).c_str(), painting.strokes, painting.macro.size());
        // The column widths repeat those of the row format in the loop; change both together or
        // the table loses its alignment.
        std::printf("%-24s %7s %7s %6s %7s %7s %7s %7s %7s %7s %8s\n", "step", "strokes", "tried", "width",
                    "length", "red", "green", "blue", "mean", "psnr", "seconds");
        for (const paint::LayerReport& s : painting.steps) {
            // A plain average of the three channels: errors of 6, 9 and 12 give 9.
            const double mean = (s.error[0] + s.error[1] + s.error[2]) / 3.0;
            std::printf("%-24s %7d %7d %6.0f %7.1f %7.2f %7.2f %7.2f %7.2f %7.2f %8.2f\n", s.name.c_str(), s.strokes,
                        s.tried, s.medianWidth, s.medianLength, s.error[0], s.error[1], s.error[2], mean, s.psnr, s.seconds);
        }
        std::printf("edge error: %.2f (mean %.2f) on the strongest tenth of the edges\n",
                    paint::edgeError(target, painting.picture), paint::meanError(target, painting.picture));
        // Reading includes fitting the picture to the document. The total is the sum of the three
        // spans, so computing the edge and mean errors above is not counted.
        std::printf("time: reading %.2f s, painting %.2f s, writing %.2f s, total %.2f s\n", readSeconds,
                    paintSeconds, writeSeconds, readSeconds + paintSeconds + writeSeconds);
    }
    return 0;
}

} // namespace

// Catches only the lack of memory, to name the picture as the cause; other exceptions travel on to
// the handlers in main.
int paintCommand(const std::vector<std::string_view>& args)
{
    // A picture of hundreds of millions of pixels may not fit; say so rather than abort.
    try {
        return paintCommandChecked(args);
    } catch (const std::bad_alloc&) {
        return failure("not enough memory for the picture");
    }
}

} // namespace app
