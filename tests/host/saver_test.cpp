// The saver: picking the next macro, the logo and its transparent stamp, and whole
// runs of the playback cycle on a headless window.

#include "host_fixture.h"

#include "brush/scatter.h"
#include "display/view.h"
#include "fill/noise.h"
#include "image/conversion.h"
#include "host/art_list.h"
#include "host/bitmap_resources.h"
#include "host/saver.h"
#include "image/document.h"
#include "image/pixel_buffer.h"
#include "macro/macro_text.h"
#include "platform/surface.h"
#include "platform/window.h"

#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace {

using host_test::HostFixture;
using host_test::readFile;

// Plays macros through the saver's own entry points and checks the pixels, settings, log and
// exported files that result. Single steps such as picking, blitting and stamping are called
// directly, while whole runs go through runHeadless, which installs a backend whose event
// collection asks a condition and requests a close once it holds. Macros are assembled from text
// into the fixture's folders, and what a run left behind is read from host::hostState() after it
// returns. Windows and host state belong to the process, so the fixture resets them before and
// after each test.
struct SaverTest : HostFixture {
    void SetUp() override
    {
        HostFixture::SetUp();
        platform::resetWindows();
        host::hostState() = host::HostState{};
    }
    void TearDown() override
    {
        platform::resetWindows();
        host::hostState() = host::HostState{};
        HostFixture::TearDown();
    }

    // Assembles macro text and stores the bytes as a file. A failed ASSERT leaves this helper
    // alone, so the calling test is marked as failed but goes on.
    void writeAssembled(const std::string& file, const std::string& text) const
    {
        auto assembled = macro::assembleMacro(text);
        ASSERT_TRUE(assembled.ok) << assembled.error;
        // Built from a pair of iterators, the string keeps zero bytes that a C string would end
        // at.
        host_test::writeFile(file, std::string(assembled.bytes.begin(), assembled.bytes.end()));
    }
};

// Replaces the shared art list. The path fills both text fields of an entry, since these tests
// need no separate title.
void setArt(const std::vector<std::pair<std::string, int>>& entries)
{
    host::artList().clear();
    for (const auto& [path, selected] : entries)
        host::artList().push_back({selected, path, path});
}

TEST_F(SaverTest, PickNextMacroCountsSelectedEntriesOnly)
{
    setArt({{"a", 1}, {"off", 0}, {"b", 1}, {"c", 1}});
    struct Case {
        int index;
        const char* path;
        int next;
    };
    // The index counts selected entries, so 1 names "b" although "off" stands between. Past the
    // end it wraps by remainder, 7 % 3 = 1 giving "b" and 3 % 3 = 0 giving "a", and a negative
    // index starts at the first. The returned value is the following place, 0 after the last.
    for (auto [index, path, next] : {Case{0, "a", 1}, Case{1, "b", 2}, Case{2, "c", 0}, Case{7, "b", 2},
                                     Case{-5, "a", 1}, Case{3, "a", 1}}) {
        SCOPED_TRACE(index);
        std::string picked = "stale";
        EXPECT_EQ(host::pickNextMacro(index, &picked), next);
        EXPECT_EQ(picked, path);
    }
    setArt({{"off", 0}});
    // The old text must be gone afterwards: with nothing selected the path is emptied and the
    // place returns to 0.
    std::string picked = "stale";
    EXPECT_EQ(host::pickNextMacro(4, &picked), 0);
    EXPECT_EQ(picked, "");
}

// Makes a surface of one colour. The check is an EXPECT because ASSERT cannot be used in a
// function that returns a value.
platform::Surface filled(int w, int h, int depth, platform::Rgb c)
{
    platform::Surface s;
    EXPECT_TRUE(platform::createSurface(s, w, h, depth));
    platform::fillRect(s, {0, 0, w, h}, c);
    return s;
}

TEST_F(SaverTest, TransparentBlitKeepsKeyPixelsAtEveryDepth)
{
    const platform::Rgb key{0, 255, 0};
    for (int depth : {24, 8, 4}) {
        SCOPED_TRACE(depth);
        platform::Surface dst;
        ASSERT_TRUE(platform::createSurface(dst, 6, 4, depth));
        // A destination with different colours in each column.
        const platform::Rgb columns[] = {platform::kWhite, platform::kBlack, {255, 0, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}};
        for (int x = 0; x < 6; ++x)
            platform::fillRect(dst, {x, 0, x + 1, 4}, columns[x]);
        // Key colour but for three pixels. The blit puts source (0, 0) at (1, 1), so the white
        // pixel at (2, 1) lands on (3, 2), in the blue column.
        platform::Surface src = filled(4, 2, depth, key);
        platform::setPixel(src, 1, 0, {255, 0, 0});
        platform::setPixel(src, 2, 1, platform::kWhite);
        platform::setPixel(src, 3, 1, platform::kBlack);
        auto before = platform::surfaceRgb(dst);
        // Distinct colours in both surfaces' drawing state, so that a blit which changes them for
        // its own work and does not restore them is noticed.
        dst.background = key;
        dst.text = {1, 2, 3};
        src.background = {9, 9, 9};
        host::transparentBlit(dst, 1, 1, 4, 2, src, 0, 0);
        EXPECT_EQ(dst.background, key);
        EXPECT_EQ(dst.text, (platform::Rgb{1, 2, 3}));
        EXPECT_EQ(src.background, (platform::Rgb{9, 9, 9}));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
                bool inside = x >= 1 && x < 5 && y >= 1 && y < 3;
                // Pixels outside the target rectangle are given the key colour, so the one rule
                // below covers them too: where the source is key, the earlier pixel stays.
                platform::Rgb s = inside ? platform::pixelAt(src, x - 1, y - 1) : key;
                platform::Rgb expected = s == key ? platform::Rgb{before[(y * 6 + x) * 3], before[(y * 6 + x) * 3 + 1],
                                                                  before[(y * 6 + x) * 3 + 2]}
                                                  : s;
                EXPECT_EQ(platform::pixelAt(dst, x, y), expected);
            }
    }
}

struct LogoCase {
    int width, height, percent;
    int x, y, w, h; // where the scaled logo lands
};

TEST_F(SaverTest, LogoIsScaledAndPlacedInTheLowerRightCorner)
{
    // The logo is scaled by the percentage, fractions dropped, and its lower right corner meets
    // the layout's. At 50 % it is 344 / 2 = 172 by 47 / 2 = 23, and with the layout ending at
    // (601, 451) it starts at (429, 428). At 100 % on 800 x 600 the layout ends at (801, 601), so
    // the logo's last column and row fall outside the surface.
    const LogoCase cases[] = {
        {800, 600, 100, 457, 554, 344, 47},
        {800, 600, 50, 429, 428, 172, 23},
        {1280, 1024, 100, 937, 978, 344, 47},   // below the picture, on black
        {1920, 1080, 100, 1337, 1034, 344, 47}, // fitted 4:3 picture, centred
        {800, 600, 30, 424, 403, 137, 18},      // used as 40
    };
    const image::RgbPicture logo = host::bitmapResource(host::kLogoBitmap);
    const platform::Rgb key{0, 255, 0};
    platform::Window window;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.percent));
        auto& s = host::hostState();
        s = host::HostState{};
        s.window = &window;
        ASSERT_TRUE(platform::createSurface(s.surface, c.width, c.height, 24));
        s.layout = host::computePictureLayout(c.width, c.height, c.percent);
        host::stampLogo();
        EXPECT_EQ(s.surface.background, platform::kWhite); // put back
        // Differences are counted and checked once, since an expectation for each of two million
        // pixels would be slow and flood the output on failure.
        long mismatches = 0, ink = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                platform::Rgb expected = platform::kBlack;
                if (x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h) {
                    // Nearest-pixel scaling with integer division: at half size, column 10 of the
                    // stamp comes from logo column 10 * 344 / 172 = 20.
                    int lx = (x - c.x) * logo.width / c.w, ly = (y - c.y) * logo.height / c.h;
                    const std::uint8_t* p = &logo.pixels[(static_cast<std::size_t>(ly) * logo.width + lx) * 3];
                    platform::Rgb l{p[0], p[1], p[2]};
                    if (!(l == key)) {
                        expected = l;
                        ++ink;
                    }
                }
                mismatches += !(platform::pixelAt(s.surface, x, y) == expected);
            }
        EXPECT_EQ(mismatches, 0);
        // Guards against an empty success: a logo read as nothing but key would also give no
        // mismatches.
        EXPECT_GT(ink, 100);
    }
}

TEST_F(SaverTest, WaitEndsOnInputAtOnce)
{
    // Static, so that the pump below can use it without capturing anything.
    static platform::Window* window = nullptr;
    window = platform::createWindow(10, 10, platform::defaultWindowProc, nullptr);
    platform::postMessage(window, platform::MessageType::Input);
    // The pump destroys the window on the input and asks to stop; a day's wait ends.
    auto pump = [] {
        platform::Message m;
        while (platform::peekMessage(&m))
            platform::dispatchMessage(m);
        // True asks the wait to stop. The wait then returns false, as opposed to true when its
        // time has run out.
        return !window->exists;
    };
    EXPECT_FALSE(host::waitSeconds(86'400, pump));
    EXPECT_TRUE(host::waitSeconds(0, [] { return false; }));
}

// A headless run of the saver that ends, through a requested close, as soon as
// `done` says so; every event collection asks it.
struct Run {
    // The backend's hook is a plain function without arguments, so the condition has to live in
    // static storage.
    static inline std::function<bool()> done;
    static void collect()
    {
        if (done && done())
            platform::requestClose();
    }
};

// Runs the saver in this process until `done` holds, and returns its exit code. The condition must
// come true at some point, because nothing else here ends the run. Host state is not cleared
// afterwards, which lets the caller inspect the last surface, layout and counters.
int runHeadless(const host::SaverShell& shell, const host::SaverOverrides& overrides, std::function<bool()> done)
{
    // A fresh window system and the engine's process-wide registers from their start,
    // as in a new process.
    platform::resetWindows();
    brush::resetScatter();
    fill::resetGradientNoise();
    image::resetConversionState();
    // Set before the backend is installed, so that the first event collection already finds it.
    Run::done = std::move(done);
    platform::Backend backend;
    backend.collectEvents = Run::collect;
    platform::installBackend(backend);
    int code = host::runSaver(shell, overrides);
    Run::done = nullptr;
    return code;
}

// Splits text at line feeds. A carriage return stays at the end of its line, which the log test
// relies on.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Red with a blue top left quarter. The mask spans 320 x 240 pixels at resolution 100, or 3.2 x
// 2.4 inches of a 6.4 x 4.8 inch document; at resolution 125 that is 400 x 300 pixels.
constexpr const char* kPlain = "title \"Plain\"\n"
                               "TintFill transparency=0 mergeMode=0 color=rgb(200,30,30)\n"
                               "ShapeMask figure=0 maskMode=2 resolution=100 x0=0 y0=0 x1=319 y1=239\n"
                               "TintFill transparency=0 mergeMode=0 color=rgb(30,30,200)\n"
                               "RemoveMask\n";
// Yellow with a green top left quarter, then turned by 180 degrees, so the green ends at the
// bottom right.
constexpr const char* kTurned = "title \"Turned\"\n"
                                "TintFill transparency=0 mergeMode=0 color=rgb(240,220,40)\n"
                                "ShapeMask figure=0 maskMode=2 resolution=100 x0=0 y0=0 x1=319 y1=239\n"
                                "TintFill transparency=0 mergeMode=0 color=rgb(30,150,60)\n"
                                "RemoveMask\n"
                                "Rotate180\n";

// Python with Pillow from the distribution: an independent reader of the exported files.
std::string readBackWithPillow(const std::string& bmp)
{
    // The format, mode, size, palette length, and the mean colours of the top left and
    // bottom right 100 x 100 corners (error diffusion keeps a flat colour's mean).
    std::string command =
        "/usr/bin/python3 -c \"import sys; from PIL import Image, ImageStat; im = Image.open(sys.argv[1]); "
        "rgb = im.convert('RGB'); w, h = im.size; "
        "m = lambda box: [round(v) for v in ImageStat.Stat(rgb.crop(box)).mean]; "
        "print(im.format, im.mode, w, h, len(im.getpalette()) // 3, *m((0, 0, 100, 100)), "
        "*m((w - 100, h - 100, w, h)))\" " +
        bmp + " 2>&1";
    std::string out;
    // If the pipe cannot be opened the text stays empty, and the caller's check of its stream
    // fails. Error output is merged into the text, so a Python failure shows up in the test's
    // message.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

// Error diffusion keeps a mean only roughly, so a channel may be off by up to 6.
bool near(int a, int b) { return std::abs(a - b) <= 6; }

TEST_F(SaverTest, WholeCycleSkipsAFailingMacroLogsStoresAndExports)
{
    const std::string art = path("art");
    writeAssembled(art + "/1-plain.bcm", kPlain);
    writeAssembled(art + "/2-gone.bcm", kPlain);
    writeAssembled(art + "/3-turned.bcm", kTurned);
    setInstallFolder(art);
    // Place 1 is the second file, 2-gone. PaintSeconds 0 switches pacing off, and the other values
    // ask for a short wait, a log and exports.
    writeSettings("\"iMacroNum\"=dword:00000001\n\"DelayTime\"=dword:00000001\n\"bLog\"=dword:00000001\n"
                  "\"bSaveBitmaps\"=dword:00000001\n\"PaintSeconds\"=dword:00000000\n");
    host::SaverShell shell;
    // The list is built by now: the macro it names next is gone when its turn comes.
    shell.attach = [&](int, platform::Window*, platform::Surface*) { std::filesystem::remove(art + "/2-gone.bcm"); };
    int code = runHeadless(shell, {}, [] { return host::hostState().macrosPlayed >= 2; });
    EXPECT_EQ(code, 0);

    auto log = lines(readFile(art + "/daubery.log"));
    // Two lines for three macros tried: the skipped one is not logged.
    ASSERT_EQ(log.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string& line = log[i];
        SCOPED_TRACE(line);
        std::string expectedPath = art + (i == 0 ? "/3-turned.bcm" : "/1-plain.bcm");
        ASSERT_EQ(line.rfind(expectedPath + " ", 0), 0u);
        ASSERT_EQ(line.back(), '\r');
        // What remains after the path is a space, the milliseconds and the carriage return; the 2
        // takes off the space and the return.
        std::string ms = line.substr(expectedPath.size() + 1, line.size() - expectedPath.size() - 2);
        EXPECT_FALSE(ms.empty());
        EXPECT_EQ(ms.find_first_not_of("0123456789"), std::string::npos);
    }
    // 2-gone was skipped (2), 3-turned played (0), 1-plain played (1).
    EXPECT_EQ(host::readSetting("iMacroNum", -1), 1);

    // The exports, read back by an independent reader.
    std::istringstream plain(readBackWithPillow(art + "/1-plain.BMP"));
    std::string format, mode;
    int width = 0, height = 0, entries = 0, r1, g1, b1, r2, g2, b2;
    // Any missing or malformed field puts the stream into a failed state, which the next line
    // tests before the values are used.
    plain >> format >> mode >> width >> height >> entries >> r1 >> g1 >> b1 >> r2 >> g2 >> b2;
    ASSERT_TRUE(plain) << plain.str();
    EXPECT_EQ(format, "BMP");
    EXPECT_EQ(mode, "P");
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_EQ(entries, 256);
    // Top left is blue and bottom right red, which also shows that the rows were not exported
    // upside down.
    EXPECT_TRUE(near(r1, 30) && near(g1, 30) && near(b1, 200)) << plain.str();
    EXPECT_TRUE(near(r2, 200) && near(g2, 30) && near(b2, 30)) << plain.str();
    std::istringstream turned(readBackWithPillow(art + "/3-turned.BMP"));
    turned >> format >> mode >> width >> height >> entries >> r1 >> g1 >> b1 >> r2 >> g2 >> b2;
    ASSERT_TRUE(turned) << turned.str();
    // The green corner went from the top left to the bottom right.
    EXPECT_TRUE(near(r1, 240) && near(g1, 220) && near(b1, 40)) << turned.str();
    EXPECT_TRUE(near(r2, 30) && near(g2, 150) && near(b2, 60)) << turned.str();

    // The screen shows the last picture with the logo, which the document lacks.
    const auto& s = host::hostState();
    EXPECT_EQ(platform::pixelAt(s.surface, 10, 10), (platform::Rgb{30, 30, 200}));
    // The blue quarter is 400 pixels wide and ends at column 399, so this is the first red column.
    EXPECT_EQ(platform::pixelAt(s.surface, 400, 100), (platform::Rgb{200, 30, 30}));
    const image::RgbPicture logo = host::bitmapResource(host::kLogoBitmap);
    int ink = 0;
    // At 800 x 600 the 344 x 47 logo starts at (457, 554); the loop covers the 343 x 46 pixels of
    // it that are on the screen.
    for (int y = 554; y < 600; ++y)
        for (int x = 457; x < 800; ++x) {
            const std::uint8_t* p = &logo.pixels[(static_cast<std::size_t>(y - 554) * logo.width + (x - 457)) * 3];
            if (!(p[0] == 0 && p[1] == 255 && p[2] == 0)) {
                EXPECT_EQ(platform::pixelAt(s.surface, x, y), (platform::Rgb{p[0], p[1], p[2]}));
                ++ink;
            }
        }
    EXPECT_GT(ink, 100);
}

TEST_F(SaverTest, TurnedPictureIsRepaintedOnTheScreen)
{
    const std::string art = path("own");
    writeAssembled(art + "/turned.bcm", kTurned);
    writeSettings("\"DelayTime\"=dword:00000001\n\"PaintSeconds\"=dword:00000000\n");
    host::SaverOverrides overrides;
    overrides.artFolders = {art};
    // Applies to this run alone: the layout below follows it, and the settings must not gain an
    // iPercent.
    overrides.percent = 50;
    host::SaverShell shell;
    shell.preview = true; // no logo, no log
    ASSERT_EQ(runHeadless(shell, overrides, [] { return host::hostState().macrosPlayed >= 1; }), 0);
    // 800 x 600 at 50 %: the 403 x 302 document from (200, 150); the window shows the
    // document as it is, turned.
    const auto& s = host::hostState();
    EXPECT_EQ(s.layout.left, 200);
    EXPECT_EQ(s.layout.top, 150);
    // One column left of the picture, so still the black ground. The next two points lie 5 or 6
    // pixels inside opposite corners, where a picture left unturned would show the colours the
    // other way round.
    EXPECT_EQ(platform::pixelAt(s.surface, 199, 300), platform::kBlack);
    EXPECT_EQ(platform::pixelAt(s.surface, 205, 155), (platform::Rgb{240, 220, 40}));
    EXPECT_EQ(platform::pixelAt(s.surface, 595, 445), (platform::Rgb{30, 150, 60}));
    EXPECT_FALSE(std::filesystem::exists(art + "/daubery.log"));
    // Art given for the run stores nothing: no selections, no place in the list.
    std::string text = settingsText();
    EXPECT_EQ(text.find("MacroList"), std::string::npos) << text;
    EXPECT_EQ(text.find("iMacroNum"), std::string::npos) << text;
    EXPECT_EQ(text.find("iPercent"), std::string::npos) << text;
}

TEST_F(SaverTest, NothingPlayableWaitsAndClearsInsteadOfSpinning)
{
    const std::string art = path("art");
    writeAssembled(art + "/gone.bcm", kPlain);
    setInstallFolder(art);
    writeSettings("\"DelayTime\"=dword:00000001\n\"bLog\"=dword:00000001\n");
    host::SaverShell shell;
    // Removes the sole macro after the list is built, so the list is not empty but each attempt to
    // play fails.
    shell.attach = [&](int, platform::Window*, platform::Surface*) { std::filesystem::remove(art + "/gone.bcm"); };
    // The run ends on the first clearing of the picture, which proves that the saver reached its
    // wait rather than retrying without end.
    ASSERT_EQ(runHeadless(shell, {}, [] { return host::hostState().picturesCleared >= 1; }), 0);
    EXPECT_EQ(host::hostState().macrosPlayed, 0);
    // Logging is on, yet a macro that could not be played leaves no line.
    EXPECT_EQ(readFile(art + "/daubery.log"), "");
}

TEST_F(SaverTest, LogGoesToTheStateFolderWhenTheInstallFolderIsReadOnly)
{
    // A "folder" below a plain file can never be written, not even by root.
    host_test::writeFile(path("file"), "x");
    setInstallFolder(path("file/art"));
    writeSettings("\"DelayTime\"=dword:00000000\n\"bLog\"=dword:00000001\n");
    host::SaverOverrides overrides;
    // No such folder is created, so there is nothing to play; the log file must still appear in
    // the state folder.
    overrides.artFolders = {path("none")};
    ASSERT_EQ(runHeadless({}, overrides, [] { return host::hostState().picturesCleared >= 1; }), 0);
    EXPECT_TRUE(std::filesystem::exists(path("state/daubery/daubery.log")));
}

TEST_F(SaverTest, ResizeTakesEffectAtTheNextMacro)
{
    const std::string art = path("own");
    writeAssembled(art + "/plain.bcm", kPlain);
    writeSettings("\"DelayTime\"=dword:00000001\n\"PaintSeconds\"=dword:00000000\n");
    host::SaverOverrides overrides;
    overrides.artFolders = {art};
    // Static for the capture-free callback, and cleared because its contents would outlast a
    // repeated test.
    static std::vector<std::pair<int, int>> attached;
    attached.clear();
    host::SaverShell shell;
    shell.attach = [](int, platform::Window* w, platform::Surface* s) {
        // Called again when the surface is replaced, so the list records the size of each surface
        // in turn.
        attached.emplace_back(s->width, s->height);
        // Width goes in the upper 16 bits and height in the lower. Posting on the first call alone
        // keeps the second surface from causing yet another resize.
        if (attached.size() == 1)
            platform::postMessage(w, platform::MessageType::Resize, (640L << 16) | 480);
    };
    ASSERT_EQ(runHeadless(shell, overrides, [] { return host::hostState().macrosPlayed >= 2; }), 0);
    ASSERT_EQ(attached.size(), 2u);
    EXPECT_EQ(attached[1], (std::pair{640, 480}));
    const auto& s = host::hostState();
    // The right edge lies one past the surface width, as in the other full-size layouts.
    EXPECT_EQ(s.layout.right, 641);
    EXPECT_EQ(s.surface.width, 640);
    EXPECT_EQ(platform::pixelAt(s.surface, 10, 10), (platform::Rgb{30, 30, 200}));
}

} // namespace

namespace {

TEST_F(SaverTest, PacingChangesNoPixelAndInputStillEndsTheWait)
{
    const std::string art = path("own");
    // The chalk stroke adds scattered, textured paint on top of the flat fills, where a change in
    // the order or amount of work would show in the pixels.
    writeAssembled(art + "/turned.bcm", std::string(kTurned) +
                                            "PaintBrush style=3(\"Chalk\") shape=0 customShape=\"\" hasPressure=0 "
                                            "size=18 feather=30 resolution=100 transparency=0 mergeMode=0 "
                                            "color=rgb(30,30,30) points=[(60,440) (200,430) (340,445) (480,430) "
                                            "(600,440) (620,300) (600,100) (300,80) (100,120) (80,300)]\n");
    host::SaverOverrides overrides;
    overrides.artFolders = {art};
    writeSettings("\"DelayTime\"=dword:00000001\n\"bSaveBitmaps\"=dword:00000001\n");
    std::vector<std::string> exports;
    for (int paintSeconds : {0, 1}) {
        SCOPED_TRACE(paintSeconds);
        // 0 plays without pacing, 1 spreads the painting over a second. Both runs can match byte
        // for byte because runHeadless puts the engine's scatter, noise and conversion registers
        // back to their start.
        overrides.paintSeconds = paintSeconds;
        ASSERT_EQ(runHeadless({}, overrides, [] { return host::hostState().macrosPlayed >= 1; }), 0);
        exports.push_back(readFile(art + "/turned.BMP"));
        // Removed so that the second run has to write its own export instead of leaving the first
        // one to be compared with itself.
        std::filesystem::remove(art + "/turned.BMP");
    }
    // 14 + 40 bytes of headers and 256 palette entries of 4 bytes make 1078, so a longer file
    // holds pixels too.
    ASSERT_GT(exports[0].size(), 1078u);
    // A plain comparison, so that a failure does not print two whole bitmaps.
    EXPECT_TRUE(exports[0] == exports[1]);

    // A day's pacing: a close that comes while the saver waits on the clock ends it.
    overrides.paintSeconds = 86'400;
    // Closes once some work has been counted, when the macro is under way but far from its day's
    // end. No macro may then count as played. The 0 below also shows that a run starts its own
    // count, as the two before it each played one.
    ASSERT_EQ(runHeadless({}, overrides, [] { return host::hostState().pacing.workDone > 0; }), 0);
    EXPECT_EQ(host::hostState().macrosPlayed, 0);
}

} // namespace

namespace {

TEST_F(SaverTest, LogoOnPaletteScreensTakesTheNearestShownColours)
{
    const image::RgbPicture logo = host::bitmapResource(host::kLogoBitmap);
    for (int depth : {8, 4}) {
        SCOPED_TRACE(depth);
        platform::Surface screen;
        ASSERT_TRUE(platform::createSurface(screen, 800, 600, depth));
        auto info = display::setupDisplay(screen, 0);
        ASSERT_TRUE(info);
        // A display without palette entries is passed on as a null pointer, not as an empty
        // palette.
        const platform::Palette* palette = info->colourPalette.entries.empty() ? nullptr : &info->colourPalette;
        // A grey ground the device shows exactly.
        platform::Surface probe;
        // A one-pixel surface set up like the screen shows which colour the device makes of mid
        // grey. Using that colour as the ground lets untouched pixels be compared exactly.
        ASSERT_TRUE(platform::createSurface(probe, 1, 1, depth));
        (void)platform::selectPalette(probe, palette);
        platform::Surface grey = filled(1, 1, 24, {128, 128, 128});
        platform::bitBlt(probe, 0, 0, 1, 1, grey, 0, 0, platform::RasterOp::Copy);
        const platform::Rgb ground = platform::pixelAt(probe, 0, 0);
        platform::fillRect(screen, {0, 0, 800, 600}, ground);
        host::stampLogoOn(screen, host::computePictureLayout(800, 600, 100), palette);
        EXPECT_EQ(screen.palette, nullptr); // put back
        std::set<std::vector<std::uint8_t>> inks;
        long wrongGround = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                bool ink = false;
                // The logo's position for 800 x 600 at 100 %, with the unscaled picture giving ink
                // or key for each pixel.
                if (x >= 457 && y >= 554) {
                    const std::uint8_t* p = &logo.pixels[(static_cast<std::size_t>(y - 554) * 344 + (x - 457)) * 3];
                    ink = !(p[0] == 0 && p[1] == 255 && p[2] == 0);
                }
                platform::Rgb c = platform::pixelAt(screen, x, y);
                if (ink)
                    inks.insert({c.r, c.g, c.b});
                else
                    wrongGround += !(c == ground);
            }
        EXPECT_EQ(wrongGround, 0);
        // One ink colour, red enough to be the logo's and not the ground.
        ASSERT_EQ(inks.size(), 1u);
        auto inkColour = *inks.begin();
        // Red must lead green by more than 60, which no grey ground could do.
        EXPECT_GT(inkColour[0], inkColour[1] + 60);
    }
}

} // namespace

namespace {

// Several screens in one run: what each screen's surface shows, followed between
// turns, while the backend's monitors come and go and are hidden.
struct Screens {
    // Borrowed pointers: an entry is replaced on attach and dropped on detach, so that no surface
    // is read after its screen has gone.
    static inline std::map<int, platform::Surface*> surfaces; // the live ones, by screen id
    static inline std::vector<int> detached;
    static inline std::vector<host::SaverScreen> next;         // handed over once when set
    static inline std::set<int> hidden;

    // To be called before each run, since these members outlive it and would carry old screens and
    // hidden ids into the next.
    static void reset()
    {
        surfaces.clear();
        detached.clear();
        next.clear();
        hidden.clear();
    }
    // The colour in the middle of a screen. An unknown id gives {1, 2, 3}, which no macro here
    // paints, so a condition can ask about a screen before it is attached.
    static platform::Rgb centre(int id)
    {
        auto found = surfaces.find(id);
        if (found == surfaces.end())
            return {1, 2, 3};
        return platform::pixelAt(*found->second, found->second->width / 2, found->second->height / 2);
    }
    static host::SaverShell shell(std::vector<host::SaverScreen> screens)
    {
        host::SaverShell shell;
        shell.screens = std::move(screens);
        shell.attach = [](int id, platform::Window*, platform::Surface* s) { surfaces[id] = s; };
        shell.detach = [](int id) {
            surfaces.erase(id);
            detached.push_back(id);
        };
        shell.screensChanged = [](std::vector<host::SaverScreen>* out) {
            // An empty list means no change. As a result these tests cannot report that every
            // screen has gone.
            if (next.empty())
                return false;
            *out = std::move(next);
            // A moved-from vector has no specified contents; clearing it makes sure the change is
            // reported once.
            next.clear();
            return true;
        };
        shell.screenVisible = [](int id) { return !hidden.contains(id); };
        return shell;
    }
};

// The exact fill colours of 2-green and 3-blue, so a screen's centre tells which piece it has
// finished.
constexpr platform::Rgb kGreen{30, 200, 30}, kBlue{30, 30, 200};

TEST_F(SaverTest, EveryScreenPlaysItsOwnPieceAtItsOwnSize)
{
    const std::string art = path("own");
    writeAssembled(art + "/1-red.bcm", "title \"Red\"\nTintFill transparency=0 mergeMode=0 color=rgb(200,30,30)\n");
    writeAssembled(art + "/2-green.bcm", "title \"Green\"\nTintFill transparency=0 mergeMode=0 color=rgb(30,200,30)\n");
    writeAssembled(art + "/3-blue.bcm", "title \"Blue\"\nTintFill transparency=0 mergeMode=0 color=rgb(30,30,200)\n");
    writeSettings("\"iMacroNum\"=dword:00000001\n\"DelayTime\"=dword:00000001\n\"PaintSeconds\"=dword:00000000\n");
    setInstallFolder(art);
    host::SaverOverrides overrides;
    // The ids are neither 0 and 1 nor in step with the positions, so mixing up id and index would
    // show.
    const std::vector<host::SaverScreen> two{{7, 320, 240}, {9, 400, 300}};

    // Screen k starts k pieces after the stored place, which follows the first
    // screen; with --same all start there.
    struct Case {
        bool same;
        platform::Rgb first, second;
        int storedAfter;
    };
    // The second case builds on the first. Starting from place 1, screen 7 plays green and screen
    // 9 blue, and the place stored is 2. From there both screens play piece 2, blue, and the place
    // wraps to 0.
    for (const Case& c : {Case{false, kGreen, kBlue, 2}, Case{true, kBlue, kBlue, 0}}) {
        SCOPED_TRACE(c.same);
        Screens::reset();
        overrides.samePicture = c.same;
        static Case wanted;
        wanted = c;
        ASSERT_EQ(runHeadless(Screens::shell(two), overrides,
                              [] { return Screens::centre(7) == wanted.first && Screens::centre(9) == wanted.second; }),
                  0);
        EXPECT_EQ((std::vector<int>{7, 9}), Screens::detached);
        // The shared host state stays with the first screen, 320 wide, not with the last one
        // handled.
        EXPECT_EQ(host::hostState().surface.width, 320);
        EXPECT_EQ(host::readSetting("iMacroNum", -1), c.storedAfter);
    }
    // From here the art is given for the run, so these runs store no place.
    overrides.artFolders = {art};

    // A monitor unplugged and another plugged in while playing: the first screen
    // plays on, the new one starts at its own size.
    Screens::reset();
    overrides.samePicture = false;
    static int phase;
    phase = 0;
    ASSERT_EQ(runHeadless(Screens::shell(two), overrides,
                          [] {
                              // Once screen 9 has finished a piece, the new list drops it, keeps 7
                              // unchanged and adds 11.
                              if (phase == 0 && Screens::centre(9) == kBlue) {
                                  Screens::next = {{7, 320, 240}, {11, 200, 150}};
                                  phase = 1;
                              }
                              // Both tests are needed: the first colour means that 11 is not
                              // attached yet, black that it has painted nothing.
                              return phase == 1 && Screens::centre(11) != platform::Rgb{1, 2, 3} &&
                                     Screens::centre(11) != platform::kBlack;
                          }),
              0);
    // Screen 9 is detached when it is unplugged, the other two when the run ends. A 7 listed twice
    // would mean that it had been restarted.
    EXPECT_EQ((std::vector<int>{9, 7, 11}), Screens::detached);

    // A hidden screen paints nothing until it can be seen again.
    Screens::reset();
    Screens::hidden = {9};
    phase = 0;
    static std::uint32_t shownAt;
    ASSERT_EQ(runHeadless(Screens::shell(two), overrides,
                          [] {
                              // Waits until the visible screen has painted, which shows that
                              // playback is under way while 9 is hidden.
                              if (phase == 0 && Screens::centre(7) == kGreen) {
                                  phase = 1;
                                  shownAt = platform::tickCount();
                              }
                              // Gives the hidden screen 300 more milliseconds in which to paint
                              // wrongly, then shows it again; moving to phase 2 makes the check
                              // run once.
                              if (phase == 1 && platform::tickCount() - shownAt > 300) {
                                  EXPECT_EQ(Screens::centre(9), platform::kBlack);
                                  Screens::hidden.clear();
                                  phase = 2;
                              }
                              // Blue is the piece screen 9 would have had from the start, so the
                              // run ends when it paints after being shown.
                              return phase == 2 && Screens::centre(9) == kBlue;
                          }),
              0);
}

} // namespace
