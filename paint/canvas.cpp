/*
 * Plays recorded macro commands on an RGB document and measures how much nearer each attempt
 * brings it to a target picture. The document holds the attempt, while committed_ holds the last
 * accepted pixels, with error_ and totalError_ describing those. After play(), errorChange()
 * weighs the returned rectangle, then commit() accepts it or takeBack() restores it.
 */
#include "paint/canvas.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "brush/scatter.h"
#include "fill/noise.h"
#include "image/command_args.h"
#include "image/document.h"
#include "image/new_image.h"
#include "image/pixel_buffer.h"
#include "macro/macro_file.h"
#include "macro/player.h"

namespace paint {
namespace {

// The squared error, which the painter lowers: it weighs a few pixels far off,
// as on an edge, more than many a little off.
int pixelError(const std::uint8_t* a, const std::uint8_t* b)
{
    // The bytes widen to int, so differences may be negative; the largest result is 3 * 255 * 255
    // = 195075, which fits both int and the cells of error_.
    const int r = a[0] - b[0];
    const int g = a[1] - b[1];
    const int u = a[2] - b[2];
    return r * r + g * g + u * u;
}

} // namespace

int documentWidthFor(int resolution) { return static_cast<int>(std::round(resolution * kDocumentWidthInches)); }
int documentHeightFor(int resolution) { return static_cast<int>(std::round(resolution * kDocumentHeightInches)); }

Canvas::~Canvas()
{
    // open() can fail after document_ is set, and the document is still released here.
    if (document_)
        image::releaseDocument(document_);
}

bool Canvas::open(int resolution, const image::RgbPicture* target)
{
    image::NewImageArgs args;
    args.pixelType = static_cast<int>(image::PixelType::Rgb);
    args.widthInches = kDocumentWidthInches;
    args.heightInches = kDocumentHeightInches;
    args.resolution = resolution;
    if (!image::executeNewImage(nullptr, &args) || !image::currentDocument())
        return false;
    document_ = image::currentDocument();
    // The target must match in size because one x, y indexes both pictures; play() needs the
    // context to execute commands.
    if (!image::documentInfo(document_, &width_, &height_, nullptr, nullptr, nullptr) || !document_->context ||
        !target || target->width != width_ || target->height != height_)
        return false;
    resolution_ = resolution;
    target_ = target;
    committed_ = image::makeRgbPicture(width_, height_);
    error_.assign(static_cast<std::size_t>(width_) * height_, 0);
    totalError_ = 0;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            int e = pixelError(committed_.at(x, y), target_->at(x, y));
            error_[static_cast<std::size_t>(y) * width_ + x] = static_cast<std::uint32_t>(e);
            totalError_ += e;
        }
    return true;
}

const std::uint8_t* Canvas::row(int y) const { return image::pixelPointer(image::baseBuffer(document_), 0, y); }

// These registers live outside the canvas, so restoring pixels alone does not rewind them.
Canvas::Registers Canvas::registers() { return {brush::scatterState().reg, fill::gradientNoise().reg}; }

void Canvas::setRegisters(const Registers& registers)
{
    brush::scatterState().reg = registers.scatter;
    fill::gradientNoise().reg = registers.noise;
}

image::Rect Canvas::play(std::span<const std::uint8_t> bytes, bool* played)
{
    // Each call overwrites the saved registers, so takeBack() can rewind only the latest play.
    saved_ = registers();
    image::Rect changed = image::kEmptyRect;
    bool ok = true;
    macro::MacroFile file = macro::macroFromBytes(bytes);
    while (macro::remainingBytes(file) > 0) {
        macro::ReadResult read = macro::readCommand(&file);
        // An unreadable command ends the loop, whereas one that fails to execute only clears ok;
        // in both cases earlier changes stay in the document and in the returned rectangle.
        if (!read.node) {
            ok = false;
            break;
        }
        if (!macro::executeCommand(read.node, document_->context))
            ok = false;
        // Read after execution, when the command has reported its rectangle, and before the node
        // is destroyed.
        const image::CommandArgs* args = read.node->args;
        if (args && image::reportsRect(args->updateFlags) && !(args->updateFlags & image::kUpdateMaskRectFlag))
            changed = image::unite(changed, args->updateRect);
        macro::destroyNode(read.node);
    }
    if (played)
        *played = ok;
    image::Rect clipped;
    // The other methods index rows directly with this rectangle, so it must not reach outside the
    // document.
    if (!image::intersect(changed, image::documentRect(document_), &clipped))
        return image::kEmptyRect;
    return clipped;
}

// A negative result means the document is now nearer the target than the committed pixels are.
long long Canvas::errorChange(const image::Rect& rect) const
{
    long long change = 0;
    for (int y = rect.top; y <= rect.bottom; ++y) {
        const std::uint8_t* now = row(y) + static_cast<std::size_t>(rect.left) * 3;
        const std::uint8_t* want = target_->at(rect.left, y);
        const std::uint32_t* before = error_.data() + static_cast<std::size_t>(y) * width_ + rect.left;
        // The stored error is widened before subtracting: 120 against 300 must give -180, but
        // unsigned arithmetic would give 4294967116.
        for (int x = rect.left; x <= rect.right; ++x, now += 3, want += 3, ++before)
            change += pixelError(now, want) - static_cast<long long>(*before);
    }
    return change;
}

void Canvas::commit(const image::Rect& rect)
{
    if (image::isEmpty(rect))
        return;
    for (int y = rect.top; y <= rect.bottom; ++y) {
        const std::uint8_t* now = row(y) + static_cast<std::size_t>(rect.left) * 3;
        // Right is inclusive: left 4 and right 6 copy 3 pixels, or 9 bytes.
        std::memcpy(committed_.at(rect.left, y), now, static_cast<std::size_t>(rect.right - rect.left + 1) * 3);
        std::uint32_t* e = error_.data() + static_cast<std::size_t>(y) * width_ + rect.left;
        const std::uint8_t* want = target_->at(rect.left, y);
        for (int x = rect.left; x <= rect.right; ++x, now += 3, want += 3, ++e) {
            int v = pixelError(now, want);
            // Adding only the difference keeps totalError_ equal to the sum of error_ without
            // rescanning the picture.
            totalError_ += v - static_cast<long long>(*e);
            *e = static_cast<std::uint32_t>(v);
        }
    }
}

// Takes the other canvas's committed pixels, not an attempt still pending there, and commit()
// measures them against this canvas's own target. The registers are not copied.
void Canvas::copyFrom(const Canvas& other, const image::Rect& rect)
{
    if (image::isEmpty(rect))
        return;
    image::PixelBuffer* buffer = image::baseBuffer(document_);
    const std::size_t bytes = static_cast<std::size_t>(rect.right - rect.left + 1) * 3;
    for (int y = rect.top; y <= rect.bottom; ++y)
        std::memcpy(image::pixelPointer(buffer, rect.left, y), other.committed_.at(rect.left, y), bytes);
    commit(rect);
}

void Canvas::takeBack(const image::Rect& rect)
{
    // Comes before the empty check, since commands can advance the registers without changing a
    // pixel. The error totals need no undoing because play() leaves them alone.
    setRegisters(saved_);
    if (image::isEmpty(rect))
        return;
    image::PixelBuffer* buffer = image::baseBuffer(document_);
    for (int y = rect.top; y <= rect.bottom; ++y)
        std::memcpy(image::pixelPointer(buffer, rect.left, y), committed_.at(rect.left, y),
                    static_cast<std::size_t>(rect.right - rect.left + 1) * 3);
}

// Gives the mean absolute difference per channel of the committed pixels, not the squared error:
// red off by 10 and 4 over two pixels gives 7.
void Canvas::channelError(double out[3]) const
{
    long long sum[3] = {};
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* a = committed_.at(0, y);
        const std::uint8_t* b = target_->at(0, y);
        for (int i = 0; i < width_ * 3; i += 3)
            for (int c = 0; c < 3; ++c)
                sum[c] += std::abs(a[i + c] - b[i + c]);
    }
    const double n = static_cast<double>(width_) * height_;
    for (int c = 0; c < 3; ++c)
        out[c] = n > 0 ? static_cast<double>(sum[c]) / n : 0.0;
}

} // namespace paint
