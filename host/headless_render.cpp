#include "host/headless_render.h"

#include "host/image_file.h"
#include "host/picture_layout.h"
#include "image/conversion.h"
#include "image/document.h"
#include "image/host_hooks.h"
#include "image/new_image.h"
#include "image/pixel_buffer.h"
#include "macro/player.h"
#include "platform/window.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {
namespace {

// The headless saver window: it never gets input, so its pump reports stop only
// once the window is gone.
struct HeadlessSession {
    platform::Window* window = nullptr;
    bool quit = false;
};

HeadlessSession gSession;

long headlessWindowProc(platform::Window*, const platform::Message&) { return 0; }

bool pumpHeadless()
{
    platform::Message message;
    while (platform::peekMessage(&message)) {
        if (message.type == platform::MessageType::Quit) {
            gSession.quit = true;
            return true;
        }
        platform::dispatchMessage(message);
    }
    return gSession.quit || !gSession.window || !gSession.window->exists;
}

bool headlessWindowExists() { return gSession.window && gSession.window->exists; }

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

std::string writePicture(const std::string& path, const RgbImage& picture)
{
    return imageFileKind(path) == ImageFileKind::Png ? writePng(path, picture) : writePpm(path, picture);
}

} // namespace

RenderResult renderMacro(const RenderOptions& options, std::string* error)
{
    auto kind = imageFileKind(options.outputPath);
    if (kind == ImageFileKind::Bmp) {
        *error = "writing .bmp is not available yet; use .png or .ppm";
        return RenderResult::Usage;
    }
    if (kind == ImageFileKind::Unknown) {
        *error = "cannot tell the picture format of '" + options.outputPath + "': name it .png or .ppm";
        return RenderResult::Usage;
    }
    if (options.view == RenderView::Screen) {
        *error = "--view screen is not available yet; use --view document";
        return RenderResult::Usage;
    }
    if (std::FILE* probe = std::fopen(options.macroPath.c_str(), "rb")) {
        std::fclose(probe);
    } else {
        *error = "cannot open '" + options.macroPath + "': " + std::strerror(errno);
        return RenderResult::NotPlayed;
    }

    PictureLayout layout = computePictureLayout(options.screenWidth, options.screenHeight, options.percent);
    image::NewImageArgs newImage;
    newImage.pixelType = static_cast<int>(image::PixelType::Rgb);
    newImage.widthInches = kDocumentWidthInches;
    newImage.heightInches = kDocumentHeightInches;
    newImage.resolution = layout.resolution;
    if (!image::executeNewImage(nullptr, &newImage) || !image::currentDocument()) {
        *error = "not enough memory for a document of that screen size";
        return RenderResult::NotPlayed;
    }
    image::Document* document = image::currentDocument();

    gSession.window = platform::createWindow(options.screenWidth, options.screenHeight, headlessWindowProc, nullptr);
    image::hostHooks().pumpMessages = pumpHeadless;
    image::hostHooks().windowExists = headlessWindowExists;

    bool played = macro::runMacro(options.macroPath.c_str());
    if (!played) {
        *error = "cannot play '" + options.macroPath + "'";
        return RenderResult::NotPlayed;
    }

    RgbImage picture;
    if (!documentToRgb(document, &picture)) {
        *error = "cannot read the finished picture";
        return RenderResult::NotPlayed;
    }
    std::string writeError = writePicture(options.outputPath, picture);
    if (!writeError.empty()) {
        *error = "cannot write '" + options.outputPath + "': " + writeError;
        return RenderResult::NotPlayed;
    }
    return RenderResult::Played;
}

} // namespace host
