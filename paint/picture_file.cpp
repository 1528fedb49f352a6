#include "paint/picture_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <sys/stat.h>

namespace paint {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool tooLarge(long long w, long long h) { return w <= 0 || h <= 0 || w * h > kMaxPicturePixels; }

std::string sizeError(long long w, long long h)
{
    return "the picture is " + std::to_string(w) + " x " + std::to_string(h) +
           " pixels; at most 400 million pixels can be read";
}

bool readWholePng(std::FILE* file, Picture* out, std::string* error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&image, file)) {
        *error = std::string("damaged PNG: ") + image.message;
        png_image_free(&image);
        return false;
    }
    if (tooLarge(image.width, image.height)) {
        *error = sizeError(image.width, image.height);
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    *out = makePicture(static_cast<int>(image.width), static_cast<int>(image.height));
    const png_color background{255, 255, 255};
    if (!png_image_finish_read(&image, &background, out->rgb.data(), 0, nullptr)) {
        *error = std::string("damaged PNG: ") + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

// Averages blocks of k x k pixels as the rows arrive, so that a large picture is
// never held whole: the result is ceil(width / k) x ceil(height / k).
struct RowShrinker {
    int width = 0;
    int height = 0;
    int k = 1;
    Picture out;
    std::vector<std::uint32_t> sums;
    int rows = 0; // rows added to the band being summed
    int y = 0;    // output row of that band

    void start(int w, int h, int factor)
    {
        width = w;
        height = h;
        k = factor;
        out = makePicture((w + k - 1) / k, (h + k - 1) / k);
        sums.assign(static_cast<std::size_t>(out.width) * 3, 0);
    }
    void add(const std::uint8_t* rgb)
    {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                sums[static_cast<std::size_t>(x / k) * 3 + c] += rgb[x * 3 + c];
        if (++rows == k || y * k + rows == height)
            flush();
    }
    void flush()
    {
        for (int x = 0; x < out.width; ++x) {
            const std::uint32_t n = static_cast<std::uint32_t>(std::min(k, width - x * k) * rows);
            for (int c = 0; c < 3; ++c) {
                std::uint32_t& sum = sums[static_cast<std::size_t>(x) * 3 + c];
                out.at(x, y)[c] = static_cast<std::uint8_t>((sum + n / 2) / n);
                sum = 0;
            }
        }
        rows = 0;
        ++y;
    }
};

struct PngMessage {
    char text[200];
};

[[noreturn]] void pngFail(png_structp png, png_const_charp message)
{
    auto* m = static_cast<PngMessage*>(png_get_error_ptr(png));
    std::snprintf(m->text, sizeof m->text, "%s", message);
    png_longjmp(png, 1);
}

void pngWarn(png_structp, png_const_charp) {}

// Reads a non-interlaced PNG row by row into `shrinker` when it is at least
// `factor` times the size wanted both ways. Gives 1 when read, 0 when damaged
// (with *error), -1 when the file is better read whole (interlaced, or not large).
// Kept apart so that the jump back from libpng crosses no C++ object.
int readLargePng(std::FILE* file, int atLeastWidth, int atLeastHeight, RowShrinker* shrinker, std::string* error)
{
    PngMessage message{};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, pngFail, pngWarn);
    if (!png)
        return -1;
    png_infop info = png_create_info_struct(png);
    std::uint8_t* volatile row = nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        std::free(row);
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        *error = std::string("damaged PNG: ") + message.text;
        return 0;
    }
    png_set_user_limits(png, 1000000, 1000000);
    png_init_io(png, file);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    const int factor = atLeastWidth > 0 && atLeastHeight > 0
                           ? static_cast<int>(std::min(w / static_cast<png_uint_32>(atLeastWidth),
                                                       h / static_cast<png_uint_32>(atLeastHeight)))
                           : 1;
    if (factor < 2 || png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        png_destroy_read_struct(&png, &info, nullptr);
        return -1;
    }
    if (tooLarge(w, h)) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error = sizeError(w, h);
        return 0;
    }
    // Every colour type and depth as 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    row = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(w) * 4));
    if (!row) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error = "not enough memory for the picture";
        return 0;
    }
    shrinker->start(static_cast<int>(w), static_cast<int>(h), factor);
    for (png_uint_32 y = 0; y < h; ++y) {
        png_read_row(png, row, nullptr);
        // Laid on white, in place: RGBA becomes RGB.
        for (png_uint_32 x = 0; x < w; ++x) {
            const std::uint8_t* p = row + x * 4;
            const int a = p[3];
            for (int c = 0; c < 3; ++c)
                row[x * 3 + c] = static_cast<std::uint8_t>((p[c] * a + 255 * (255 - a) + 127) / 255);
        }
        shrinker->add(row);
    }
    png_read_end(png, nullptr);
    std::free(row);
    png_destroy_read_struct(&png, &info, nullptr);
    return 1;
}

bool readPng(std::FILE* file, Picture* out, std::string* error, int atLeastWidth, int atLeastHeight)
{
    RowShrinker shrinker;
    const int read = readLargePng(file, atLeastWidth, atLeastHeight, &shrinker, error);
    if (read == 1)
        *out = std::move(shrinker.out);
    if (read >= 0)
        return read == 1;
    std::rewind(file);
    return readWholePng(file, out, error);
}

// libjpeg reports errors by a jump back to the reader.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool truncated;
};

void jpegFail(j_common_ptr info)
{
    auto* e = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, e->message);
    std::longjmp(e->jump, 1);
}

void jpegMessage(j_common_ptr info, int level)
{
    // Data that ends early, at the file's end or at a marker, leaves the rest of the
    // picture gray: that is a damaged file, not a picture.
    auto* e = reinterpret_cast<JpegError*>(info->err);
    if (level < 0 && (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER))
        e->truncated = true;
}

// The orientation tag (1..8) of the Exif block, or 1.
int exifOrientation(const jpeg_saved_marker_ptr markers)
{
    for (jpeg_saved_marker_ptr m = markers; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < 14 || std::memcmp(m->data, "Exif\0\0", 6) != 0)
            continue;
        const std::uint8_t* tiff = m->data + 6;
        const std::size_t size = m->data_length - 6;
        const bool little = tiff[0] == 'I';
        auto u16 = [&](std::size_t at) -> unsigned {
            if (at + 2 > size)
                return 0;
            return little ? tiff[at] | (tiff[at + 1] << 8) : (tiff[at] << 8) | tiff[at + 1];
        };
        auto u32 = [&](std::size_t at) -> std::size_t {
            if (at + 4 > size)
                return 0;
            return little ? (std::size_t{tiff[at]} | (std::size_t{tiff[at + 1]} << 8) |
                             (std::size_t{tiff[at + 2]} << 16) | (std::size_t{tiff[at + 3]} << 24))
                          : ((std::size_t{tiff[at]} << 24) | (std::size_t{tiff[at + 1]} << 16) |
                             (std::size_t{tiff[at + 2]} << 8) | std::size_t{tiff[at + 3]});
        };
        const std::size_t ifd = u32(4);
        const unsigned count = u16(ifd);
        for (unsigned i = 0; i < count; ++i) {
            const std::size_t entry = ifd + 2 + 12 * static_cast<std::size_t>(i);
            if (entry + 12 > size)
                break;
            if (u16(entry) == 0x0112) {
                const unsigned v = u16(entry + 8);
                return v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
            }
        }
    }
    return 1;
}

// The picture turned as the orientation tag says it is to be shown.
Picture orient(const Picture& in, int orientation)
{
    if (orientation <= 1)
        return in;
    const bool swap = orientation >= 5;
    Picture out = makePicture(swap ? in.height : in.width, swap ? in.width : in.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
            case 2: sx = in.width - 1 - x; break;
            case 3: sx = in.width - 1 - x; sy = in.height - 1 - y; break;
            case 4: sy = in.height - 1 - y; break;
            case 5: sx = y; sy = x; break;
            case 6: sx = y; sy = in.height - 1 - x; break;
            case 7: sx = in.width - 1 - y; sy = in.height - 1 - x; break;
            case 8: sx = in.width - 1 - y; sy = x; break;
            default: break;
            }
            std::memcpy(out.at(x, y), in.at(sx, sy), 3);
        }
    return out;
}

// Kept apart so that the jump back from libjpeg crosses no C++ object.
// Decoding memory a JPEG file may use: 64 MB, and 256 bytes more for every byte of
// the file (a photograph compresses well below that), at most 2 GB.
long jpegMemoryAllowance(std::FILE* file)
{
    constexpr long long kBase = 64LL << 20;
    constexpr long long kMost = 2LL << 30;
    struct stat st{};
    long long size = ::fstat(::fileno(file), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0;
    return static_cast<long>(std::min(kMost, kBase + 256 * size));
}

bool decodeJpeg(std::FILE* file, Picture* out, int* orientation, std::string* error, int atLeastWidth,
                int atLeastHeight)
{
    jpeg_decompress_struct info{};
    JpegError e{};
    info.err = jpeg_std_error(&e.manager);
    e.manager.error_exit = jpegFail;
    e.manager.emit_message = jpegMessage;
    std::uint8_t* volatile pixels = nullptr;
    if (setjmp(e.jump)) {
        std::free(pixels);
        const bool overAllowance = e.manager.msg_code == JERR_NO_BACKING_STORE;
        const std::string declared = std::to_string(info.image_width) + " x " + std::to_string(info.image_height);
        jpeg_destroy_decompress(&info);
        *error = overAllowance ? "damaged JPEG: the file is far too small for the " + declared +
                                     " pixels it declares"
                               : std::string("damaged JPEG: ") + e.message;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    if (tooLarge(info.image_width, info.image_height)) {
        *error = sizeError(info.image_width, info.image_height);
        jpeg_destroy_decompress(&info);
        return false;
    }
    *orientation = exifOrientation(info.marker_list);
    // Decode at the smallest of 1/8, 1/4, 1/2 and 1 that still covers the size wanted
    // (both sides count either way round, since the picture may be turned).
    const long long need = std::max(atLeastWidth, atLeastHeight);
    for (unsigned denom = 8; denom > 1; denom /= 2)
        if (need > 0 && std::min<long long>(info.image_width, info.image_height) / denom >= need) {
            info.scale_num = 1;
            info.scale_denom = denom;
            break;
        }
    info.out_color_space = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK ? JCS_CMYK : JCS_RGB;
    // A progressive file keeps every coefficient of the picture until its last scan,
    // which for the size a header declares can be gigabytes. Real files are large
    // when their pictures are: allow what the file's own size can justify, so a few
    // hundred bytes claiming a huge picture end with an error instead of taking the
    // memory.
    info.mem->max_memory_to_use = jpegMemoryAllowance(file);
    jpeg_start_decompress(&info);
    const int w = static_cast<int>(info.output_width);
    const int h = static_cast<int>(info.output_height);
    const int channels = info.output_components;
    pixels = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(w) * h * 3 + static_cast<std::size_t>(w) * 4));
    if (!pixels) {
        jpeg_destroy_decompress(&info);
        *error = "not enough memory for the picture";
        return false;
    }
    std::uint8_t* line = pixels + static_cast<std::size_t>(w) * h * 3;
    // Stops at the first row past the data: a few hundred bytes may declare a picture
    // of millions of rows, which the decoder would otherwise fill with gray one by one.
    while (info.output_scanline < info.output_height && !e.truncated) {
        const std::size_t y = info.output_scanline;
        JSAMPROW row = line;
        jpeg_read_scanlines(&info, &row, 1);
        std::uint8_t* dst = pixels + y * w * 3;
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* s = line + static_cast<std::size_t>(x) * channels;
            if (channels == 4) {
                // Adobe's CMYK JPEGs store inverted inks: each byte is already the light let through.
                for (int c = 0; c < 3; ++c)
                    dst[x * 3 + c] = static_cast<std::uint8_t>(s[c] * s[3] / 255);
            } else {
                std::memcpy(dst + x * 3, s, 3);
            }
        }
    }
    const bool truncated = e.truncated;
    if (!truncated)
        jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (truncated) {
        std::free(pixels);
        *error = "damaged JPEG: the file ends before the picture does";
        return false;
    }
    *out = makePicture(w, h);
    std::memcpy(out->rgb.data(), pixels, out->rgb.size());
    std::free(pixels);
    return true;
}

} // namespace

bool readPicture(const std::string& path, Picture* out, std::string* error, int atLeastWidth, int atLeastHeight)
{
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        *error = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::uint8_t magic[8] = {};
    const std::size_t n = std::fread(magic, 1, sizeof magic, file.get());
    std::rewind(file.get());
    std::string why;
    bool ok = false;
    if (n == 8 && png_sig_cmp(magic, 0, 8) == 0) {
        ok = readPng(file.get(), out, &why, atLeastWidth, atLeastHeight);
    } else if (n >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) {
        Picture decoded;
        int orientation = 1;
        ok = decodeJpeg(file.get(), &decoded, &orientation, &why, atLeastWidth, atLeastHeight);
        if (ok)
            *out = orient(decoded, orientation);
    } else {
        *error = "'" + path + "' is not a PNG or JPEG picture";
        return false;
    }
    if (!ok)
        *error = "cannot read '" + path + "': " + why;
    return ok;
}

Picture fitPicture(const Picture& in, int width, int height)
{
    Picture out = makePicture(width, height);
    if (in.width <= 0 || in.height <= 0)
        return out;
    // The centred crop with the output's shape, in source pixels.
    double cropW = in.width;
    double cropH = cropW * height / width;
    if (cropH > in.height) {
        cropH = in.height;
        cropW = cropH * width / height;
    }
    const double x0 = (in.width - cropW) * 0.5;
    // A tall picture keeps more of its top, where faces and horizons tend to be.
    const double y0 = (in.height - cropH) / 3.0;
    const double scale = cropW / width; // source pixels per output pixel
    if (scale > 1.0) {
        // Area averages: each output pixel is the mean of the source area it covers.
        std::vector<double> row(static_cast<std::size_t>(width) * 3);
        for (int y = 0; y < height; ++y) {
            const double sy0 = y0 + y * scale;
            const double sy1 = sy0 + scale;
            std::fill(row.begin(), row.end(), 0.0);
            for (int sy = static_cast<int>(sy0); sy < std::min<double>(std::ceil(sy1), in.height); ++sy) {
                const double wy = std::min<double>(sy + 1, sy1) - std::max<double>(sy, sy0);
                if (wy <= 0)
                    continue;
                for (int x = 0; x < width; ++x) {
                    const double sx0 = x0 + x * scale;
                    const double sx1 = sx0 + scale;
                    for (int sx = static_cast<int>(sx0); sx < std::min<double>(std::ceil(sx1), in.width); ++sx) {
                        const double wx = std::min<double>(sx + 1, sx1) - std::max<double>(sx, sx0);
                        if (wx <= 0)
                            continue;
                        const std::uint8_t* p = in.at(sx, sy);
                        for (int c = 0; c < 3; ++c)
                            row[static_cast<std::size_t>(x) * 3 + c] += wx * wy * p[c];
                    }
                }
            }
            const double area = scale * scale;
            for (int i = 0; i < width * 3; ++i)
                out.at(0, y)[i] = static_cast<std::uint8_t>(std::clamp(std::lround(row[static_cast<std::size_t>(i)] / area), 0L, 255L));
        }
        return out;
    }
    // Bilinear between the source pixel centres.
    for (int y = 0; y < height; ++y) {
        const double sy = std::clamp(y0 + (y + 0.5) * scale - 0.5, 0.0, in.height - 1.0);
        const int ya = static_cast<int>(sy);
        const int yb = std::min(ya + 1, in.height - 1);
        const double fy = sy - ya;
        for (int x = 0; x < width; ++x) {
            const double sx = std::clamp(x0 + (x + 0.5) * scale - 0.5, 0.0, in.width - 1.0);
            const int xa = static_cast<int>(sx);
            const int xb = std::min(xa + 1, in.width - 1);
            const double fx = sx - xa;
            for (int c = 0; c < 3; ++c) {
                const double v = (in.at(xa, ya)[c] * (1 - fx) + in.at(xb, ya)[c] * fx) * (1 - fy) +
                                 (in.at(xa, yb)[c] * (1 - fx) + in.at(xb, yb)[c] * fx) * fy;
                out.at(x, y)[c] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
            }
        }
    }
    return out;
}

std::string writePicturePng(const std::string& path, const Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr))
        return image.message[0] ? image.message : "cannot write the file";
    return {};
}

} // namespace paint
