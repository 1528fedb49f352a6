#include "host/headless_render.h"

#include "host/engine_setup.h"
#include "host/image_file.h"
#include "host/picture_layout.h"
#include "host/screen_session.h"
#include "image/conversion.h"
#include "image/document.h"
#include "image/new_image.h"
#include "image/pixel_buffer.h"
#include "macro/player.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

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

RgbImage surfaceToRgb(const platform::Surface& surface)
{
    return {surface.width, surface.height, surface.pixels};
}

std::string writePicture(const std::string& path, const RgbImage& picture)
{
    return imageFileKind(path) == ImageFileKind::Png ? writePng(path, picture) : writePpm(path, picture);
}

// Writes the screen into the frames folder after every `every` repaints.
struct FrameRecorder {
    std::string folder;
    int every = 1;
    long repaints = 0;
    long written = 0;
    std::string error;

    void repainted(const platform::Surface& surface)
    {
        if (folder.empty() || !error.empty() || ++repaints % every != 0)
            return;
        writeFrame(surface);
    }
    void writeFrame(const platform::Surface& surface)
    {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06ld.png", written);
        error = writePng((std::filesystem::path(folder) / name).string(), surfaceToRgb(surface));
        if (error.empty())
            ++written;
    }
};

std::string checkOptions(const RenderOptions& options, RenderResult* result)
{
    *result = RenderResult::Usage;
    auto kind = imageFileKind(options.outputPath);
    if (kind == ImageFileKind::Bmp)
        return "writing .bmp is not available yet; use .png or .ppm";
    if (kind == ImageFileKind::Unknown)
        return "cannot tell the picture format of '" + options.outputPath + "': name it .png or .ppm";
    if (options.frameEvery < 1)
        return "--frame-every takes a whole number of at least 1";
    *result = RenderResult::NotPlayed;
    if (std::FILE* probe = std::fopen(options.macroPath.c_str(), "rb"))
        std::fclose(probe);
    else
        return "cannot open '" + options.macroPath + "': " + std::strerror(errno);
    if (!options.framesFolder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.framesFolder, ec);
        if (ec)
            return "cannot make the frames folder '" + options.framesFolder + "': " + ec.message();
    }
    return {};
}

} // namespace

RenderResult renderMacro(const RenderOptions& options, std::string* error)
{
    RenderResult failure;
    *error = checkOptions(options, &failure);
    if (!error->empty())
        return failure;
    if (!startEngine()) {
        *error = "not enough memory to start the image engine";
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

    ScreenSession session;
    if (!openScreenSession(session, document, options.screenWidth, options.screenHeight, options.depth, layout)) {
        *error = "not enough memory for a screen of that size";
        return RenderResult::NotPlayed;
    }
    FrameRecorder frames{options.framesFolder, options.frameEvery};
    session.afterRepaint = [&] { frames.repainted(session.surface); };

    // As the saver does when its cycle starts: the black document is painted first.
    platform::invalidateRect(session.window, nullptr, true);
    updateScreen(session);

    bool played = macro::runMacro(options.macroPath.c_str());
    followDocumentSize(session);
    updateScreen(session);
    if (!frames.folder.empty() && frames.error.empty() && frames.repaints % frames.every != 0)
        frames.writeFrame(session.surface);

    RgbImage picture;
    bool pictureRead = options.view == RenderView::Screen ? (picture = surfaceToRgb(session.surface), true)
                                                           : documentToRgb(document, &picture);
    closeScreenSession(session);
    if (!played) {
        *error = "cannot play '" + options.macroPath + "'";
        return RenderResult::NotPlayed;
    }
    if (!frames.error.empty()) {
        *error = "cannot write a frame into '" + options.framesFolder + "': " + frames.error;
        return RenderResult::NotPlayed;
    }
    if (!pictureRead) {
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
