/*
 * Turns RGB pictures into PNG or PPM bytes in memory and moves whole files between memory and
 * disk. Encoding is finished before any output is opened, so a picture that cannot be encoded
 * leaves an existing file untouched. A regular or new output file goes through link resolution, a
 * temporary file and a rename, while devices, pipes and standard output are written directly.
 * Functions that return a string report failure by it, and an empty string means success.
 */
#include "host/image_file.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

std::string lowerExtension(const std::string& path)
{
    auto dot = path.find_last_of('.');
    auto slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder: "a.b/c" has its dot at 1 and its slash at
    // 3, so it has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    // Taking the character as unsigned keeps bytes above 127 from reaching tolower as negative
    // values, which is undefined.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

std::string systemError() { return std::strerror(errno); }

// Writes all of `bytes` to `fd`, going on after interruptions and short writes.
bool writeAll(int fd, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, since retrying a write that makes no progress could loop
        // forever.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Follows a chain of symbolic links to the name at its end, which may not exist
// yet (a link to a file still to be made). Fails on a loop.
bool linkTarget(std::string path, std::string* out)
{
    // The hop limit is what ends a loop of links; a longer chain fails the same way, with ELOOP
    // for the caller's systemError.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        // A name that cannot be examined also ends the chain, which is how a link to a file still
        // to be made yields its target.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *out = path;
            return true;
        }
        char buffer[PATH_MAX];
        ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
        if (n < 0)
            return false;
        // readlink adds no terminating zero, so the length must come from its result.
        std::string target(buffer, static_cast<std::size_t>(n));
        if (target.empty() || target[0] != '/') {
            auto slash = path.find_last_of('/');
            // A relative target counts from the link's own folder: "/a/b" pointing to "c" becomes
            // "/a/c".
            target = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
        }
        path = target;
    }
    errno = ELOOP;
    return false;
}

// A new file beside `path`, renamed over it once every byte is written.
std::string writeReplacing(const std::string& path, std::span<const std::uint8_t> bytes)
{
    struct stat old;
    bool existed = ::stat(path.c_str(), &old) == 0;
    // The same folder means the same file system, which rename needs; the old file stays whole
    // until that step.
    std::string temporary = path + ".tmp-XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return systemError();
    // mkstemp makes the file private to its owner, so the replaced file's permission bits are
    // carried over, or the usual ones for a new file worked out.
    mode_t mode = existed ? (old.st_mode & 07777) : 0666;
    if (!existed) {
        // The mask can only be read by setting it, so it is put back at once. With a mask of 022,
        // 0666 becomes 0644.
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    std::string error;
    if (::fchmod(fd, mode) != 0 || !writeAll(fd, bytes))
        error = systemError();
    // close can report a write error that came late, so it must succeed before the rename; an
    // earlier error is kept.
    if (::close(fd) != 0 && error.empty())
        error = systemError();
    if (error.empty() && std::rename(temporary.c_str(), path.c_str()) != 0)
        error = systemError();
    if (!error.empty())
        ::unlink(temporary.c_str());
    return error;
}

// Reaches the callbacks as both libpng's error pointer and its output pointer, so it must outlive
// the write struct.
struct PngWriteState {
    std::vector<std::uint8_t>* out;
    std::string error;
};

// libpng requires that its error handler does not return; the jump lands at the setjmp in
// encodePng.
void onPngError(png_structp png, png_const_charp message)
{
    static_cast<PngWriteState*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

void onPngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
    state->out->insert(state->out->end(), data, data + length);
}

void onPngFlush(png_structp) {}

} // namespace

ImageFileKind imageFileKind(const std::string& path) { return imageFileKindByName(lowerExtension(path)); }

// The match is exact, so "PNG" gives Unknown here; imageFileKind lowers the extension first.
ImageFileKind imageFileKindByName(const std::string& name)
{
    if (name == "png")
        return ImageFileKind::Png;
    if (name == "ppm")
        return ImageFileKind::Ppm;
    if (name == "bmp")
        return ImageFileKind::Bmp;
    return ImageFileKind::Unknown;
}

// Reads until end of file rather than trusting the reported size, because pipes and standard input
// have none to give. On failure `out` is left empty.
std::string readInputFile(const std::string& path, std::vector<std::uint8_t>* out, std::size_t limit)
{
    out->clear();
    bool standardInput = path == "-";
    int fd = standardInput ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return systemError();
    struct stat st;
    std::string error;
    if (::fstat(fd, &st) != 0)
        error = systemError();
    else if (S_ISDIR(st.st_mode))
        error = "is a folder";
    else if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > limit)
        error = std::string("is larger than ") + kInputLimitText; // known before a byte is read
    std::uint8_t chunk[1 << 16];
    while (error.empty()) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno == EISDIR ? std::string("is a folder") : systemError();
            break;
        }
        if (n == 0)
            break;
        // Checked before the chunk is added, so `out` never grows past the limit; input of exactly
        // `limit` bytes is accepted.
        if (out->size() + static_cast<std::size_t>(n) > limit) {
            error = std::string("is larger than ") + kInputLimitText;
            break;
        }
        out->insert(out->end(), chunk, chunk + n);
    }
    // Descriptor 0 was not opened here, so it stays open.
    if (!standardInput)
        ::close(fd);
    if (!error.empty())
        out->clear();
    return error;
}

std::vector<std::uint8_t> encodePpm(const image::RgbPicture& image)
{
    // For 800 x 600 the header takes 15 bytes, and the pixels follow it unchanged.
    std::string header = "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    std::vector<std::uint8_t> bytes;
    bytes.reserve(header.size() + image.pixels.size());
    bytes.insert(bytes.end(), header.begin(), header.end());
    bytes.insert(bytes.end(), image.pixels.begin(), image.pixels.end());
    return bytes;
}

// Gives an empty vector on any libpng failure, which callers take as the error sign.
std::vector<std::uint8_t> encodePng(const image::RgbPicture& image, int compressionLevel)
{
    std::vector<std::uint8_t> bytes;
    PngWriteState state{&bytes, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    // The first pass returns 0 and encodes; an error raised in any call below comes back here
    // nonzero and drops the partial output.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &state, onPngWrite, onPngFlush);
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, compressionLevel);
        // The fast levels also skip trying every row filter: one filter that suits
        // painted pictures is most of the gain at a fraction of the time.
        if (compressionLevel <= 2)
            png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_write_info(png, info);
        const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
        for (int y = 0; y < image.height; ++y)
            png_write_row(png, image.pixels.data() + stride * static_cast<std::size_t>(y));
        png_write_end(png, nullptr);
    } else {
        bytes.clear();
    }
    png_destroy_write_struct(&png, &info);
    return bytes;
}

std::string writeOutputFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    if (path == "-")
        return writeAll(1, bytes) ? std::string() : systemError();
    struct stat st;
    // stat follows links, so the checks below judge what a link points to, not the link.
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return "is a folder";
        if (!S_ISREG(st.st_mode)) {
            // A device, a FIFO or a terminal (also through /dev/stdout): written as
            // it stands; replacing it with a file would take it from the user.
            int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return systemError();
            std::string error = writeAll(fd, bytes) ? std::string() : systemError();
            if (::close(fd) != 0 && error.empty())
                error = systemError();
            return error;
        }
    } else if (errno != ENOENT) {
        // Only a missing file may go on to be created; other failures, such as a folder that may
        // not be searched, end here.
        return systemError();
    }
    std::string target;
    // Renaming over the link itself would replace it with a plain file, so the name at its end is
    // replaced instead.
    if (!linkTarget(path, &target))
        return systemError();
    return writeReplacing(target, bytes);
}

std::string writePng(const std::string& path, const image::RgbPicture& image)
{
    std::vector<std::uint8_t> bytes = encodePng(image);
    if (bytes.empty())
        return "cannot encode the picture as PNG";
    return writeOutputFile(path, bytes);
}

std::string writePpm(const std::string& path, const image::RgbPicture& image) { return writeOutputFile(path, encodePpm(image)); }

} // namespace host
