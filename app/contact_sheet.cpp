// `daubery render --contact-sheet OUT.png MACRO...`: every piece played for the same
// screen and laid out in a grid with its title, for the README and the gallery. Each piece is
// played by a fresh run of the program, so the engine's process-wide state of one
// never reaches the next.

#include "app/sheet_lettering.h"
#include "app/tools.h"
#include "host/headless_render.h"
#include "host/image_file.h"
#include "platform/quote_name.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace app {
namespace {

constexpr int kMargin = 16;
constexpr int kMaxColumns = 4;
constexpr std::uint8_t kBackground = 40;
constexpr int kTitleScale = 2;
constexpr int kTitleGap = 8;  // between a picture and its title
constexpr int kTitleHeight = kTitleGap + kGlyphHeight * kTitleScale;
constexpr std::uint8_t kTitleColour[3] = {225, 225, 225};

// The title from the macro's header, else the file name without its folder and
// extension.
std::string pieceTitle(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xFF && bytes[2] > 0 &&
        bytes.size() >= 3u + bytes[2]) {
        std::string title(bytes.begin() + 3, bytes.begin() + 3 + bytes[2]);
        return title.substr(0, title.find('\0'));
    }
    auto slash = name.find_last_of('/');
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    return base.substr(0, base.find_last_of('.'));
}

// Runs `daubery render - -o - --format ppm` with the macro on standard input and
// reads the picture from its standard output.
std::string renderPiece(const std::vector<std::uint8_t>& macro, int width, int height, image::RgbPicture* out)
{
    std::string screen = std::to_string(width) + "x" + std::to_string(height);
    std::vector<std::string> args = {"daubery", "render", "-", "-o", "-", "--format", "ppm", "--screen", screen,
                                     "--quiet"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int in[2], outPipe[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        return std::strerror(errno);
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        ::close(in[0]), ::close(in[1]);
        return std::strerror(errno);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(outPipe[1]);
    if (rc != 0) {
        ::close(in[1]), ::close(outPipe[0]);
        return std::string("cannot run the renderer: ") + std::strerror(rc);
    }
    // The macro is at most the input limit and the child reads all of it before it
    // writes anything, so writing it first cannot block forever.
    std::size_t done = 0;
    while (done < macro.size()) {
        ssize_t n = ::write(in[1], macro.data() + done, macro.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(in[1]);
    std::vector<std::uint8_t> ppm;
    std::uint8_t chunk[1 << 16];
    for (;;) {
        ssize_t n = ::read(outPipe[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        ppm.insert(ppm.end(), chunk, chunk + n);
    }
    ::close(outPipe[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "could not be played";
    ppm.push_back(0); // the header is read as a string
    int w = 0, h = 0, max = 0, offset = 0;
    if (std::sscanf(reinterpret_cast<const char*>(ppm.data()), "P6 %d %d %d%n", &w, &h, &max, &offset) != 3 ||
        w <= 0 || h <= 0 || max != 255)
        return "gave no picture";
    std::size_t size = static_cast<std::size_t>(w) * h * 3;
    if (ppm.size() - 1 < static_cast<std::size_t>(offset) + 1 + size)
        return "gave a picture cut short";
    out->width = w;
    out->height = h;
    out->pixels.assign(ppm.begin() + offset + 1, ppm.begin() + offset + 1 + static_cast<long>(size));
    return {};
}

void place(image::RgbPicture& sheet, const image::RgbPicture& piece, int left, int top)
{
    for (int y = 0; y < piece.height; ++y)
        std::memcpy(&sheet.pixels[(static_cast<std::size_t>(top + y) * sheet.width + left) * 3],
                    &piece.pixels[static_cast<std::size_t>(y) * piece.width * 3],
                    static_cast<std::size_t>(piece.width) * 3);
}

} // namespace

int contactSheetCommand(const std::string& output, const std::vector<std::string>& macros, int screenWidth,
                        int screenHeight)
{
    std::vector<image::RgbPicture> pieces;
    std::vector<std::string> titles;
    for (const auto& name : macros) {
        std::vector<std::uint8_t> bytes;
        std::string error = readMacroArgument(name, &bytes);
        image::RgbPicture piece;
        if (error.empty()) {
            error = renderPiece(bytes, screenWidth, screenHeight, &piece);
            if (!error.empty())
                error = platform::quotedName(name) + " " + error;
        }
        if (!error.empty()) {
            reportError("render", error);
            return 1;
        }
        pieces.push_back(std::move(piece));
        titles.push_back(pieceTitle(name, bytes));
    }
    int cellWidth = 0, cellHeight = 0;
    for (const auto& p : pieces) {
        cellWidth = std::max(cellWidth, p.width);
        cellHeight = std::max(cellHeight, p.height);
    }
    const int count = static_cast<int>(pieces.size());
    const int columns = std::min(kMaxColumns, count);
    const int rows = (count + columns - 1) / columns;
    image::RgbPicture sheet;
    sheet.width = kMargin + columns * (cellWidth + kMargin);
    sheet.height = kMargin + rows * (cellHeight + kTitleHeight + kMargin);
    sheet.pixels.assign(static_cast<std::size_t>(sheet.width) * sheet.height * 3, kBackground);
    for (int i = 0; i < count; ++i) {
        const auto& p = pieces[static_cast<std::size_t>(i)];
        int left = kMargin + (i % columns) * (cellWidth + kMargin) + (cellWidth - p.width) / 2;
        int cellTop = kMargin + (i / columns) * (cellHeight + kTitleHeight + kMargin);
        place(sheet, p, left, cellTop + (cellHeight - p.height) / 2);
        // A title too wide for its cell loses letters at its end.
        std::string title = titles[static_cast<std::size_t>(i)];
        while (!title.empty() && letteringWidth(title, kTitleScale) > cellWidth)
            title.pop_back();
        int cellLeft = kMargin + (i % columns) * (cellWidth + kMargin);
        drawLettering(sheet, title, cellLeft + (cellWidth - letteringWidth(title, kTitleScale)) / 2,
                      cellTop + cellHeight + kTitleGap, kTitleScale, kTitleColour);
    }
    std::string error = host::writePng(output, sheet);
    if (!error.empty()) {
        reportError("render", "cannot write " + platform::quotedName(output) + ": " + error);
        return 1;
    }
    return 0;
}

} // namespace app
