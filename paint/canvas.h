#pragma once
// The document the painter paints on: made as the saver makes its document, and
// painted only by playing macro bytes through the engine's own reader and
// executors, so that what the saver shows is what the painter measured.
//
// A canvas keeps a copy of its last committed pixels. A command is tried, measured
// against the target and then either committed or taken back: taking back restores
// the pixels it changed and the engine's process-wide scatter and noise registers,
// so that the engine continues exactly as when the command had never been played.

#include <cstdint>
#include <span>
#include <vector>

#include "image/rect.h"
#include "image/rgb_picture.h"

namespace image {
struct Document;
}

namespace paint {

// The saver's document is 6.4 x 4.8 inches at the screen's resolution.
constexpr double kDocumentWidthInches = 6.4;
constexpr double kDocumentHeightInches = 4.8;

// Document pixels for a resolution: round(resolution x inches).
int documentWidthFor(int resolution);
int documentHeightFor(int resolution);

class Canvas {
public:
    Canvas() = default;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    ~Canvas();

    // Makes the RGB document (black, as the saver clears it) and measures it against
    // `target`, which must have the document's size. False when out of memory.
    [[nodiscard]] bool open(int resolution, const image::RgbPicture* target);

    int width() const { return width_; }
    int height() const { return height_; }
    int resolution() const { return resolution_; }
    image::Document* document() const { return document_; }

    // Plays the commands in `bytes`. Gives the union of what they changed, clipped
    // to the document (empty when nothing changed); *played (may be null) is false
    // when a command could not be read or failed.
    image::Rect play(std::span<const std::uint8_t> bytes, bool* played = nullptr);
    // Sum over `rect` of the squared channel differences to the target, for the
    // pixels as they are now, minus the same for the committed pixels. Negative
    // when the change brought the picture closer.
    long long errorChange(const image::Rect& rect) const;
    void commit(const image::Rect& rect);
    void takeBack(const image::Rect& rect);
    // Takes the committed pixels of `rect` from `other` (a canvas of the same size
    // and target, on another thread) as if this canvas had played what it did.
    void copyFrom(const Canvas& other, const image::Rect& rect);

    // The engine's scatter and noise registers on this thread, which the next
    // command starts from.
    struct Registers {
        std::uint32_t scatter = 0;
        std::uint32_t noise = 0;
    };
    static Registers registers();
    static void setRegisters(const Registers& registers);

    // The committed pixels and the squared error of each pixel (channels summed).
    const image::RgbPicture& committed() const { return committed_; }
    const std::vector<std::uint32_t>& errorMap() const { return error_; }
    long long totalError() const { return totalError_; }
    // Mean absolute error per channel, 0..255, of the committed pixels.
    void channelError(double out[3]) const;
    // The document's current pixels (what the engine holds now).
    const std::uint8_t* row(int y) const;

private:
    Registers saved_;
    image::Document* document_ = nullptr;
    const image::RgbPicture* target_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int resolution_ = 0;
    image::RgbPicture committed_;
    std::vector<std::uint32_t> error_;
    long long totalError_ = 0;
};

} // namespace paint
