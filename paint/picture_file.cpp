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

#include "platform/quote_name.h"

namespace paint {
namespace {

bool tooLarge(long long w, long long h) { return w <= 0 || h <= 0 || w * h > kMaxPicturePixels; }

std::string sizeError(long long w, long long h)
{
    return "the picture is " + std::to_string(w) + " x " + std::to_string(h) +
           " pixels; at most 400 million pixels can be read";
}

// Averages blocks of k x k pixels as the rows arrive, so that a large picture is
// never held whole: the result is ceil(width / k) x ceil(height / k).
struct RowShrinker {
    int width = 0;
    int height = 0;
    int k = 1;
    image::RgbPicture out;
    std::vector<std::uint32_t> sums;
    int rows = 0; // rows added to the band being summed
    int y = 0;    // output row of that band

    void start(int w, int h, int factor)
    {
        width = w;
        height = h;
        k = factor;
        out = image::makeRgbPicture((w + k - 1) / k, (h + k - 1) / k);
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

// The first bytes of a picture, read to tell its format. The readers take them as
// the start of the stream and read on from there, so that a pipe is read once.
struct Head {
    std::uint8_t bytes[8] = {};
    std::size_t size = 0;
};

// Both libraries report errors by a jump back to the reader. Everything that lives
// across that jump is plain data in a job record, and the work between a `setjmp`
// and its jump is done in functions of their own that hold no object with a
// destructor: a step either runs to its end or is abandoned whole by the jump.

struct PngJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::FILE* file = nullptr;
    char message[200] = {};
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool interlaced = false;
    int passes = 1;
    int channels = 0;           // 3 (RGB) or 4 (RGBA) after the transforms
    std::uint8_t* rows = nullptr; // one row, or the whole picture when interlaced
    RowShrinker* shrinker = nullptr;
};

[[noreturn]] void pngFail(png_structp png, png_const_charp message)
{
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    std::snprintf(job->message, sizeof job->message, "%s", message);
    png_longjmp(png, 1);
}

void pngWarn(png_structp, png_const_charp) {}

// Laid on white, in place: RGBA becomes RGB.
void layOnWhite(std::uint8_t* row, png_uint_32 width)
{
    for (png_uint_32 x = 0; x < width; ++x) {
        const std::uint8_t* p = row + x * 4;
        const int a = p[3];
        for (int c = 0; c < 3; ++c)
            row[x * 3 + c] = static_cast<std::uint8_t>((p[c] * a + 255 * (255 - a) + 127) / 255);
    }
}

void pngReadHeader(PngJob* job)
{
    png_set_sig_bytes(job->png, 8);
    png_set_user_limits(job->png, 1000000, 1000000);
    png_init_io(job->png, job->file);
    png_read_info(job->png, job->info);
    job->width = png_get_image_width(job->png, job->info);
    job->height = png_get_image_height(job->png, job->info);
    job->interlaced = png_get_interlace_type(job->png, job->info) != PNG_INTERLACE_NONE;
}

// Every colour type and depth as 8-bit RGB, with alpha where the file has any.
// Sixteen-bit samples keep their high byte, as their 8-bit equivalent holds it.
void pngSetTransforms(PngJob* job)
{
    png_set_expand(job->png);
    png_set_strip_16(job->png);
    png_set_gray_to_rgb(job->png);
    job->passes = png_set_interlace_handling(job->png);
    png_read_update_info(job->png, job->info);
    job->channels = png_get_channels(job->png, job->info);
}

void pngReadRows(PngJob* job)
{
    const std::size_t stride = static_cast<std::size_t>(job->width) * job->channels;
    if (job->interlaced) {
        // Each pass adds pixels to every row, so the picture is held whole.
        for (int pass = 0; pass < job->passes; ++pass)
            for (png_uint_32 y = 0; y < job->height; ++y)
                png_read_row(job->png, job->rows + stride * y, nullptr);
    }
    for (png_uint_32 y = 0; y < job->height; ++y) {
        std::uint8_t* row = job->interlaced ? job->rows + stride * y : job->rows;
        if (!job->interlaced)
            png_read_row(job->png, row, nullptr);
        if (job->channels == 4)
            layOnWhite(row, job->width);
        job->shrinker->add(row);
    }
    png_read_end(job->png, nullptr);
}

bool pngStep(PngJob* job, void (*step)(PngJob*))
{
    if (setjmp(png_jmpbuf(job->png)))
        return false;
    step(job);
    return true;
}

struct PngJobEnd {
    PngJob* job;
    ~PngJobEnd()
    {
        std::free(job->rows);
        png_destroy_read_struct(&job->png, job->info ? &job->info : nullptr, nullptr);
    }
};

// Reads the PNG after its signature row by row, shrunk by a whole factor when it is
// at least that many times the size wanted both ways.
bool readPng(std::FILE* file, image::RgbPicture* out, std::string* error, int atLeastWidth, int atLeastHeight)
{
    PngJob job;
    job.file = file;
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, pngFail, pngWarn);
    if (!job.png) {
        *error = "not enough memory for the picture";
        return false;
    }
    PngJobEnd end{&job};
    job.info = png_create_info_struct(job.png);
    if (!job.info) {
        *error = "not enough memory for the picture";
        return false;
    }
    auto damaged = [&] {
        *error = std::string("damaged PNG: ") + job.message;
        return false;
    };
    if (!pngStep(&job, pngReadHeader))
        return damaged();
    if (tooLarge(job.width, job.height)) {
        *error = sizeError(job.width, job.height);
        return false;
    }
    if (!pngStep(&job, pngSetTransforms))
        return damaged();
    const int factor = atLeastWidth > 0 && atLeastHeight > 0
                           ? static_cast<int>(std::min(job.width / static_cast<png_uint_32>(atLeastWidth),
                                                       job.height / static_cast<png_uint_32>(atLeastHeight)))
                           : 1;
    // Four bytes a pixel at most: the alpha is laid on white in place.
    const std::size_t stride = static_cast<std::size_t>(job.width) * 4;
    job.rows = static_cast<std::uint8_t*>(std::malloc(job.interlaced ? stride * job.height : stride));
    if (!job.rows) {
        *error = "not enough memory for the picture";
        return false;
    }
    RowShrinker shrinker;
    shrinker.start(static_cast<int>(job.width), static_cast<int>(job.height), std::max(1, factor));
    job.shrinker = &shrinker;
    if (!pngStep(&job, pngReadRows))
        return damaged();
    *out = std::move(shrinker.out);
    return true;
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
image::RgbPicture orient(const image::RgbPicture& in, int orientation)
{
    if (orientation <= 1)
        return in;
    const bool swap = orientation >= 5;
    image::RgbPicture out = image::makeRgbPicture(swap ? in.height : in.width, swap ? in.width : in.height);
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

// libjpeg's error manager, with the jump back to the reader.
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

// A source that gives the bytes read to tell the format first, then the rest of
// the stream; at its end, an end-of-image marker, as libjpeg's own stdio source does.
struct JpegSource {
    jpeg_source_mgr manager;
    std::FILE* file;
    JOCTET buffer[4096];
};

void jpegSourceStart(j_decompress_ptr) {}
void jpegSourceEnd(j_decompress_ptr) {}

boolean jpegSourceFill(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<JpegSource*>(info->src);
    std::size_t n = std::fread(source->buffer, 1, sizeof source->buffer, source->file);
    if (n == 0) {
        WARNMS(info, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        n = 2;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = n;
    return TRUE;
}

void jpegSourceSkip(j_decompress_ptr info, long count)
{
    jpeg_source_mgr* source = info->src;
    while (count > static_cast<long>(source->bytes_in_buffer)) {
        count -= static_cast<long>(source->bytes_in_buffer);
        (void)jpegSourceFill(info);
    }
    if (count > 0) {
        source->next_input_byte += count;
        source->bytes_in_buffer -= static_cast<std::size_t>(count);
    }
}

struct JpegJob {
    jpeg_decompress_struct info{};
    JpegError error{};
    JpegSource source{};
    Head head;
    bool created = false;
    int atLeastWidth = 0;
    int atLeastHeight = 0;
    long memoryAllowance = 0;
    int orientation = 1;
    int width = 0;
    int height = 0;
    int channels = 0;
    std::uint8_t* pixels = nullptr; // width x height x 3, then one decoded row
};

void jpegReadHeader(JpegJob* job)
{
    job->created = true; // a struct that failed half-way through creation is destroyed safely
    jpeg_create_decompress(&job->info);
    JpegSource& s = job->source;
    s.manager.init_source = jpegSourceStart;
    s.manager.fill_input_buffer = jpegSourceFill;
    s.manager.skip_input_data = jpegSourceSkip;
    s.manager.resync_to_restart = jpeg_resync_to_restart;
    s.manager.term_source = jpegSourceEnd;
    s.manager.next_input_byte = job->head.bytes;
    s.manager.bytes_in_buffer = job->head.size;
    job->info.src = &s.manager;
    jpeg_save_markers(&job->info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&job->info, TRUE);
}

void jpegStart(JpegJob* job)
{
    jpeg_decompress_struct& info = job->info;
    job->orientation = exifOrientation(info.marker_list);
    // Decode at the smallest of 1/8, 1/4, 1/2 and 1 that still covers the size wanted
    // (both sides count either way round, since the picture may be turned).
    const long long need = std::max(job->atLeastWidth, job->atLeastHeight);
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
    info.mem->max_memory_to_use = job->memoryAllowance;
    jpeg_start_decompress(&info);
    job->width = static_cast<int>(info.output_width);
    job->height = static_cast<int>(info.output_height);
    job->channels = info.output_components;
}

void jpegReadRows(JpegJob* job)
{
    jpeg_decompress_struct& info = job->info;
    const int w = job->width;
    std::uint8_t* line = job->pixels + static_cast<std::size_t>(w) * job->height * 3;
    // Stops at the first row past the data: a few hundred bytes may declare a picture
    // of millions of rows, which the decoder would otherwise fill with gray one by one.
    while (info.output_scanline < info.output_height && !job->error.truncated) {
        const std::size_t y = info.output_scanline;
        JSAMPROW row = line;
        jpeg_read_scanlines(&info, &row, 1);
        std::uint8_t* dst = job->pixels + y * w * 3;
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* s = line + static_cast<std::size_t>(x) * job->channels;
            if (job->channels == 4) {
                // Adobe's CMYK JPEGs store inverted inks: each byte is already the light let through.
                for (int c = 0; c < 3; ++c)
                    dst[x * 3 + c] = static_cast<std::uint8_t>(s[c] * s[3] / 255);
            } else {
                std::memcpy(dst + x * 3, s, 3);
            }
        }
    }
    if (!job->error.truncated)
        jpeg_finish_decompress(&info);
}

bool jpegStep(JpegJob* job, void (*step)(JpegJob*))
{
    if (setjmp(job->error.jump))
        return false;
    step(job);
    return true;
}

struct JpegJobEnd {
    JpegJob* job;
    ~JpegJobEnd()
    {
        std::free(job->pixels);
        if (job->created)
            jpeg_destroy_decompress(&job->info);
    }
};

// Decoding memory a JPEG file of `fileBytes` may use: 64 MB, and 256 bytes more for
// every byte of the file (a photograph compresses well below that), at most 2 GB.
long jpegMemoryAllowance(long long fileBytes)
{
    constexpr long long kBase = 64LL << 20;
    constexpr long long kMost = 2LL << 30;
    return static_cast<long>(std::min(kMost, kBase + 256 * std::max(0LL, fileBytes)));
}

bool decodeJpeg(std::FILE* file, const Head& head, long long fileBytes, image::RgbPicture* out, int* orientation,
                std::string* error, int atLeastWidth, int atLeastHeight)
{
    auto job = std::make_unique<JpegJob>();
    job->info.err = jpeg_std_error(&job->error.manager);
    job->error.manager.error_exit = jpegFail;
    job->error.manager.emit_message = jpegMessage;
    job->source.file = file;
    job->head = head;
    job->atLeastWidth = atLeastWidth;
    job->atLeastHeight = atLeastHeight;
    job->memoryAllowance = jpegMemoryAllowance(fileBytes);
    JpegJobEnd end{job.get()};
    auto damaged = [&] {
        if (job->error.manager.msg_code == JERR_NO_BACKING_STORE)
            *error = "damaged JPEG: the file is far too small for the " + std::to_string(job->info.image_width) +
                     " x " + std::to_string(job->info.image_height) + " pixels it declares";
        else
            *error = std::string("damaged JPEG: ") + job->error.message;
        return false;
    };
    if (!jpegStep(job.get(), jpegReadHeader))
        return damaged();
    if (tooLarge(job->info.image_width, job->info.image_height)) {
        *error = sizeError(job->info.image_width, job->info.image_height);
        return false;
    }
    if (!jpegStep(job.get(), jpegStart))
        return damaged();
    const std::size_t w = static_cast<std::size_t>(job->width);
    job->pixels = static_cast<std::uint8_t*>(std::malloc(w * job->height * 3 + w * 4));
    if (!job->pixels) {
        *error = "not enough memory for the picture";
        return false;
    }
    if (!jpegStep(job.get(), jpegReadRows))
        return damaged();
    if (job->error.truncated) {
        *error = "damaged JPEG: the file ends before the picture does";
        return false;
    }
    *orientation = job->orientation;
    *out = image::makeRgbPicture(job->width, job->height);
    std::memcpy(out->pixels.data(), job->pixels, out->pixels.size());
    return true;
}

// The rest of a stream after `bytes`, at most 256 MB in all (as the tools read any
// other input); false at a read error or past that.
bool readRest(std::FILE* file, std::vector<std::uint8_t>* bytes)
{
    constexpr std::size_t kMost = std::size_t{256} << 20;
    std::uint8_t chunk[1 << 16];
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, file);
        if (n == 0)
            return !std::ferror(file);
        if (bytes->size() + n > kMost)
            return false;
        bytes->insert(bytes->end(), chunk, chunk + n);
    }
}

struct InputEnd {
    std::FILE* file;
    bool standardInput;
    ~InputEnd()
    {
        if (file && !standardInput)
            std::fclose(file);
    }
};

} // namespace

bool readPicture(const std::string& path, image::RgbPicture* out, std::string* error, int atLeastWidth, int atLeastHeight)
{
    const bool standardInput = path == "-";
    const std::string name = standardInput ? std::string("standard input") : platform::quotedName(path);
    InputEnd input{standardInput ? stdin : std::fopen(path.c_str(), "rb"), standardInput};
    if (!input.file) {
        *error = "cannot open " + name + ": " + std::strerror(errno);
        return false;
    }
    struct stat st{};
    if (::fstat(::fileno(input.file), &st) == 0 && S_ISDIR(st.st_mode)) {
        *error = "cannot read " + name + ": is a folder";
        return false;
    }
    // Read once from the start, never rewound, so that pipes and FIFOs work.
    Head head;
    head.size = std::fread(head.bytes, 1, sizeof head.bytes, input.file);
    std::string why;
    bool ok = false;
    if (head.size == 8 && png_sig_cmp(head.bytes, 0, 8) == 0) {
        ok = readPng(input.file, out, &why, atLeastWidth, atLeastHeight);
    } else if (head.size >= 3 && head.bytes[0] == 0xFF && head.bytes[1] == 0xD8 && head.bytes[2] == 0xFF) {
        image::RgbPicture decoded;
        int orientation = 1;
        if (::fstat(::fileno(input.file), &st) == 0 && S_ISREG(st.st_mode)) {
            ok = decodeJpeg(input.file, head, st.st_size, &decoded, &orientation, &why, atLeastWidth, atLeastHeight);
        } else {
            // A pipe tells its length only at its end, and the decoder's memory
            // allowance goes by the length: the stream is held first.
            std::vector<std::uint8_t> bytes(head.bytes, head.bytes + head.size);
            if (!readRest(input.file, &bytes)) {
                const char* reason = std::ferror(input.file)
                                         ? std::strerror(errno)
                                         : "is larger than 256 MB, the most of a JPEG read from a pipe";
                *error = "cannot read " + name + ": " + reason;
                return false;
            }
            std::FILE* memory = ::fmemopen(bytes.data(), bytes.size(), "rb");
            if (!memory) {
                *error = "not enough memory for the picture";
                return false;
            }
            ok = decodeJpeg(memory, Head{}, static_cast<long long>(bytes.size()), &decoded, &orientation, &why,
                            atLeastWidth, atLeastHeight);
            std::fclose(memory);
        }
        if (ok)
            *out = orient(decoded, orientation);
    } else if (std::ferror(input.file)) {
        *error = "cannot read " + name + ": " + std::strerror(errno);
        return false;
    } else {
        *error = name + " is not a PNG or JPEG picture";
        return false;
    }
    if (!ok)
        *error = "cannot read " + name + ": " + why;
    return ok;
}

image::RgbPicture fitPicture(const image::RgbPicture& in, int width, int height)
{
    image::RgbPicture out = image::makeRgbPicture(width, height);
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

} // namespace paint
