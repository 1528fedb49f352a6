#include "app/tools.h"
#include "host/headless_render.h"

#include <charconv>
#include <cstdio>
#include <string>

namespace app {
namespace {

bool parseInt(std::string_view text, int* out)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool parseScreen(std::string_view text, int* width, int* height)
{
    auto x = text.find_first_of("xX");
    return x != std::string_view::npos && parseInt(text.substr(0, x), width) && parseInt(text.substr(x + 1), height) &&
           *width > 0 && *height > 0 && *width <= 16384 && *height <= 16384;
}

int usageError(const std::string& message)
{
    std::fprintf(stderr, "daubery render: %s\n", message.c_str());
    return 2;
}

} // namespace

int renderCommand(const std::vector<std::string_view>& args)
{
    host::RenderOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        auto value = [&](std::string_view* out) {
            if (i + 1 >= args.size())
                return false;
            *out = args[++i];
            return true;
        };
        std::string_view v;
        if (arg == "-o" || arg == "--output") {
            if (!value(&v))
                return usageError("-o needs a file name");
            options.outputPath = v;
        } else if (arg == "--screen") {
            if (!value(&v) || !parseScreen(v, &options.screenWidth, &options.screenHeight))
                return usageError("--screen takes WIDTHxHEIGHT, for example 800x600");
        } else if (arg == "--percent") {
            if (!value(&v) || !parseInt(v, &options.percent))
                return usageError("--percent takes a whole number (40 to 100)");
        } else if (arg == "--view") {
            if (!value(&v) || (v != "document" && v != "screen"))
                return usageError("--view takes document or screen");
            options.view = v == "screen" ? host::RenderView::Screen : host::RenderView::Document;
        } else if (arg == "--depth") {
            if (!value(&v) || !parseInt(v, &options.depth) ||
                (options.depth != 24 && options.depth != 8 && options.depth != 4))
                return usageError("--depth takes 24, 8 or 4");
        } else if (arg == "--frames") {
            if (!value(&v) || v.empty())
                return usageError("--frames needs a folder");
            options.framesFolder = v;
        } else if (arg == "--frame-every") {
            if (!value(&v) || !parseInt(v, &options.frameEvery) || options.frameEvery < 1)
                return usageError("--frame-every takes a whole number of at least 1");
        } else if (!arg.empty() && arg[0] == '-') {
            return usageError("unknown option '" + std::string(arg) + "'");
        } else if (options.macroPath.empty()) {
            options.macroPath = arg;
        } else {
            return usageError("more than one macro given");
        }
    }
    if (options.macroPath.empty())
        return usageError("no macro given (daubery render MACRO.bcm -o OUT)");
    if (options.outputPath.empty())
        return usageError("no output given (-o OUT.png or OUT.ppm)");

    std::string error;
    auto result = host::renderMacro(options, &error);
    if (result != host::RenderResult::Played)
        std::fprintf(stderr, "daubery render: %s\n", error.c_str());
    return static_cast<int>(result);
}

} // namespace app
