// The real program in its saver modes on a private Xvfb: what it paints in a window
// it is given, read back from the server, is what `daubery render --view screen`
// makes of the same macro; it selects no input where it must not, closes on input
// in full screen, and ends promptly on SIGTERM.

#include <gtest/gtest.h>

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include "host/picture_layout.h"
#include "tests/integration/program.h"
#include "tests/x11/picture_compare.h"
#include "tests/x11/saver_process.h"
#include "tests/x11/x_window.h"
#include "tests/x11/xvfb.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using testing_program::ScratchFolder;
using testing_x11::Difference;
using testing_x11::Readback;
using testing_x11::SaverProcess;
using testing_x11::TestDisplay;
using testing_x11::Xvfb;

// Generous bounds: the checked build plays slowly, and a loaded machine more so.
constexpr int kPictureTimeoutMs = 60000;
constexpr int kExitTimeoutMs = 5000;

std::string builtArt(const std::string& name) { return std::string(DAUBERY_BUILT_ART) + "/" + name + ".bcm"; }

// Reads the window until it shows `expected`; how the last read differed.
Difference waitForPicture(TestDisplay& display, ::Window window, const image::RgbPicture& expected, SaverProcess& saver)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPictureTimeoutMs);
    Difference last;
    while (std::chrono::steady_clock::now() < end && saver.running()) {
        last = compare(display.read(window), expected);
        if (last.pixels == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return last;
}

struct SaverOnX : ::testing::Test {
    Xvfb server;
    ScratchFolder scratch;
    std::string art = scratch.file("art");
    std::map<std::string, std::string> env;

    void startServer(const std::string& screen)
    {
        std::string why;
        if (!server.start(screen, &why)) {
            if (testing_x11::findProgram("Xvfb").empty())
                GTEST_SKIP() << why;
            FAIL() << why;
        }
        std::filesystem::create_directories(art);
        std::string home = scratch.file("home");
        env = {{"DISPLAY", server.display()},
               {"HOME", home},
               {"XDG_CONFIG_HOME", home + "/config"},
               {"XDG_DATA_HOME", home + "/data"},
               {"XDG_STATE_HOME", home + "/state"}};
        env.erase("XSCREENSAVER_WINDOW");
    }

    void addArt(const std::string& macro, const std::string& as)
    {
        std::filesystem::copy_file(macro, art + "/" + as);
    }

    // The screen `daubery render` makes of the macro for a screen of w x h.
    image::RgbPicture rendered(const std::string& macro, int w, int h, int depth)
    {
        std::string out = scratch.file("expected.ppm");
        auto run = testing_program::runDaubery("render " + macro + " -o " + out + " --view screen --screen " +
                                               std::to_string(w) + "x" + std::to_string(h) + " --depth " +
                                               std::to_string(depth));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        image::RgbPicture picture;
        EXPECT_TRUE(testing_program::readPpm(out, &picture));
        return picture;
    }

    bool startSaver(SaverProcess& saver, const std::vector<std::string>& args)
    {
        return saver.start(DAUBERY_BINARY, args, env, scratch.file("saver.out"));
    }

    std::string saverOutput() { return readText(scratch.file("saver.out")); }
    static std::string readText(const std::string& path)
    {
        auto bytes = testing_program::readBytes(path);
        return {bytes.begin(), bytes.end()};
    }
};

struct ScreenCase {
    const char* name;
    const char* screen;
    const char* forcedDepth; // the --depth argument, or none
    int shownDepth;          // the display mode the picture is shown in
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

struct FullScreenOnForeignWindow : SaverOnX, ::testing::WithParamInterface<ScreenCase> {};

// As the daemon starts a hack: --root with XSCREENSAVER_WINDOW naming its window.
TEST_P(FullScreenOnForeignWindow, ShowsTheRenderedScreen)
{
    const ScreenCase& c = GetParam();
    startServer(c.screen);
    if (IsSkipped())
        return;
    const int w = 400, h = 300;
    TestDisplay test(server.display());
    ::Window window = test.makeWindow(w, h);
    addArt(builtArt("primaries"), "primaries.bcm");
    image::RgbPicture expected = rendered(art + "/primaries.bcm", w, h, c.shownDepth);

    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", window);
    env["XSCREENSAVER_WINDOW"] = id;
    std::vector<std::string> args{"--root", "--art", art, "--paint-seconds", "0", "--delay", "600"};
    if (c.forcedDepth)
        args.insert(args.end(), {"--depth", c.forcedDepth});
    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, args));
    auto difference = waitForPicture(test, window, expected, saver);
    ASSERT_EQ(difference.pixels, 0) << difference << "\n" << saverOutput();

    // It listens for the window's changes but takes no key or button input there.
    XWindowAttributes a{};
    XGetWindowAttributes(test.get(), window, &a);
    EXPECT_EQ(a.all_event_masks & (KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask), 0);

    // Covered and uncovered, the window is painted again (away from the logo, which a
    // repaint of the picture does not bring back).
    ::Window cover = XCreateSimpleWindow(test.get(), window, 0, 0, w / 2, h / 2, 0, 0, 0xffffff);
    XMapWindow(test.get(), cover);
    XSync(test.get(), False);
    XDestroyWindow(test.get(), cover);
    XSync(test.get(), False);
    difference = waitForPicture(test, window, expected, saver);
    ASSERT_EQ(difference.pixels, 0) << "after an expose: " << difference;

    saver.signal(SIGTERM);
    auto status = saver.waitFor(kExitTimeoutMs);
    ASSERT_TRUE(status) << "SIGTERM did not end it";
}

INSTANTIATE_TEST_SUITE_P(Screens, FullScreenOnForeignWindow,
                         ::testing::Values(ScreenCase{"TrueColour24", "640x480x24", nullptr, 24},
                                           ScreenCase{"PseudoColour8", "640x480x8", nullptr, 8},
                                           ScreenCase{"Forced256Colours", "640x480x24", "8", 8},
                                           ScreenCase{"Forced16Colours", "640x480x24", "4", 4}),
                         [](const auto& param) { return std::string(param.param.name); });

// The preview: the picture laid out for the window, without the logo.
TEST_F(SaverOnX, PreviewInAWindowGivenById)
{
    startServer("640x480x24");
    if (IsSkipped())
        return;
    const int w = 200, h = 150;
    TestDisplay test(server.display());
    ::Window window = test.makeWindow(w, h);
    addArt(builtArt("evening-lake"), "evening-lake.bcm");
    std::string out = scratch.file("document.ppm");
    auto run = testing_program::runDaubery("render " + art + "/evening-lake.bcm -o " + out + " --screen " +
                                           std::to_string(w) + "x" + std::to_string(h));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    image::RgbPicture document;
    ASSERT_TRUE(testing_program::readPpm(out, &document));
    host::PictureLayout layout = host::computePictureLayout(w, h, 100);
    image::RgbPicture expected{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3, 0)};
    for (int y = 0; y < document.height && layout.top + y < h; ++y)
        for (int x = 0; x < document.width && layout.left + x < w; ++x)
            for (int k = 0; k < 3; ++k)
                expected.pixels[(static_cast<std::size_t>(layout.top + y) * w + layout.left + x) * 3 + k] =
                    document.pixels[(static_cast<std::size_t>(y) * document.width + x) * 3 + k];

    char id[32];
    std::snprintf(id, sizeof id, "%lu", window);
    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, {"--root", "--window-id", id, "--art", art, "--paint-seconds", "0"}));
    auto difference = waitForPicture(test, window, expected, saver);
    ASSERT_EQ(difference.pixels, 0) << difference << "\n" << saverOutput();
    saver.signal(SIGTERM);
    ASSERT_TRUE(saver.waitFor(kExitTimeoutMs));
}

// The settings program closes its preview by destroying the window: the preview ends.
TEST_F(SaverOnX, PreviewEndsWhenItsWindowGoes)
{
    startServer("640x480x24");
    if (IsSkipped())
        return;
    TestDisplay test(server.display());
    ::Window window = test.makeWindow(160, 120);
    addArt(builtArt("primaries"), "primaries.bcm");
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", window);
    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, {"--window-id", id, "--art", art}));
    // Once it draws, it has the window.
    bool drew = false;
    for (int i = 0; i < 2500 && !drew && saver.running(); ++i) {
        auto shown = test.read(window);
        drew = std::any_of(shown.rgb.begin(), shown.rgb.end(), [](std::uint8_t v) { return v != 0; });
        if (!drew)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(drew) << "it never drew in the window: " << saverOutput();
    ASSERT_TRUE(saver.running()) << saverOutput();
    XDestroyWindow(test.get(), window);
    XSync(test.get(), False);
    auto status = saver.waitFor(kExitTimeoutMs);
    ASSERT_TRUE(status) << "still running without its window";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << saverOutput();
}

// The top-level window named "Daubery", once it is mapped.
::Window findSaverWindow(TestDisplay& test)
{
    for (int attempt = 0; attempt < 500; ++attempt) {
        ::Window root = DefaultRootWindow(test.get()), parent = 0, *children = nullptr;
        unsigned int count = 0;
        ::Window found = 0;
        if (XQueryTree(test.get(), root, &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count && !found; ++i) {
                char* name = nullptr;
                XWindowAttributes a{};
                if (XFetchName(test.get(), children[i], &name) && name) {
                    if (std::string(name) == "Daubery" && XGetWindowAttributes(test.get(), children[i], &a) &&
                        a.map_state == IsViewable)
                        found = children[i];
                    XFree(name);
                }
            }
            if (children)
                XFree(children);
        }
        if (found)
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

int xdotool(const std::string& display, const std::string& args)
{
    return std::system(("DISPLAY=" + display + " xdotool " + args + " >/dev/null 2>&1").c_str());
}

TEST_F(SaverOnX, FullScreenClosesOnKeysButtonsMotionAndFocusLoss)
{
    startServer("640x480x24");
    if (IsSkipped())
        return;
    if (testing_x11::findProgram("xdotool").empty())
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    addArt(builtArt("primaries"), "primaries.bcm");
    image::RgbPicture expected = rendered(art + "/primaries.bcm", 640, 480, 24);
    TestDisplay test(server.display());
    // Focus moved away from the saver to another window of the test's.
    ::Window other = test.makeWindow(50, 50);
    char otherId[32];
    std::snprintf(otherId, sizeof otherId, "%lu", other);
    struct Closer {
        const char* name;
        std::string input;
    };
    for (const Closer& closer : {Closer{"key", "key space"}, Closer{"motion", "mousemove_relative 30 30"},
                                 Closer{"button", "click 1"}, Closer{"focus", std::string("windowfocus ") + otherId}}) {
        SCOPED_TRACE(closer.name);
        xdotool(server.display(), "mousemove 300 200");
        SaverProcess saver;
        ASSERT_TRUE(startSaver(saver, {"/s", "--art", art, "--paint-seconds", "0", "--delay", "600"}));
        ::Window window = findSaverWindow(test);
        ASSERT_NE(window, 0u) << saverOutput();
        XWindowAttributes a{};
        XGetWindowAttributes(test.get(), window, &a);
        EXPECT_EQ(a.width, 640);
        EXPECT_EQ(a.height, 480);
        EXPECT_TRUE(a.override_redirect);
        auto difference = waitForPicture(test, window, expected, saver);
        ASSERT_EQ(difference.pixels, 0) << difference << "\n" << saverOutput();
        // A jiggle of a pixel or two is not a reason to close. The window is then
        // covered and uncovered: the saver gets the expose after the motion, so once
        // it has painted the picture again it has also seen the motion.
        xdotool(server.display(), "mousemove_relative 2 1");
        // A saver that closed on the motion took its window along: the cover's
        // requests then fail, which must not end the test before it says why.
        XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        ::Window cover = XCreateSimpleWindow(test.get(), window, 0, 0, 320, 240, 0, 0, 0xffffff);
        XMapWindow(test.get(), cover);
        XSync(test.get(), False);
        XDestroyWindow(test.get(), cover);
        XSync(test.get(), False);
        difference = waitForPicture(test, window, expected, saver);
        XSetErrorHandler(previous);
        ASSERT_TRUE(saver.running()) << "closed on a two-pixel motion";
        ASSERT_EQ(difference.pixels, 0) << "after an expose: " << difference;
        ASSERT_EQ(xdotool(server.display(), closer.input), 0);
        auto status = saver.waitFor(kExitTimeoutMs);
        ASSERT_TRUE(status) << "still running after xdotool " << closer.input;
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << saverOutput();
    }
}

// The window for trying it out: a resize takes effect at the next picture, and
// Escape closes it.
TEST_F(SaverOnX, TrialWindowTakesItsNewSizeAtTheNextPicture)
{
    startServer("1024x768x24");
    if (IsSkipped())
        return;
    if (testing_x11::findProgram("xdotool").empty())
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    // Fills alone: the noise and scatter registers run on from one macro to the next,
    // so only a picture without them comes out the same when it is played again.
    testing_program::writeText(scratch.file("fills.txt"),
                               "title \"Fills\"\n"
                               "TintFill transparency=0 mergeMode=0 color=rgb(40,90,200)\n"
                               "ShapeMask figure=0 maskMode=2 resolution=0 x0=10 y0=10 x1=109 y1=59\n"
                               "TintFill transparency=0 mergeMode=0 color=rgb(200,20,20)\n"
                               "RemoveMask\n"
                               "ShapeMask figure=0 maskMode=2 resolution=0 x0=150 y0=100 x1=390 y1=290\n"
                               "TintFill transparency=0 mergeMode=0 color=rgb(250,220,20)\n");
    auto run = testing_program::runDaubery("asm " + scratch.file("fills.txt") + " -o " + art + "/fills.bcm");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    image::RgbPicture expected = rendered(art + "/fills.bcm", 400, 300, 24);
    TestDisplay test(server.display());
    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, {"--window", "--art", art, "--paint-seconds", "0", "--delay", "1"}));
    ::Window window = findSaverWindow(test);
    ASSERT_NE(window, 0u) << saverOutput();
    XWindowAttributes a{};
    XGetWindowAttributes(test.get(), window, &a);
    EXPECT_EQ(a.width, 800);
    EXPECT_EQ(a.height, 600);
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(test.get(), window, &hint));
    EXPECT_STREQ(hint.res_name, "daubery");
    XFree(hint.res_name);
    XFree(hint.res_class);

    XResizeWindow(test.get(), window, 400, 300);
    XSync(test.get(), False);
    auto difference = waitForPicture(test, window, expected, saver);
    ASSERT_EQ(difference.pixels, 0) << difference << "\n" << saverOutput();

    char id[32];
    std::snprintf(id, sizeof id, "%lu", window);
    // xdotool may fail to send the key's release: the window is gone by then.
    xdotool(server.display(), std::string("key --window ") + id + " Escape");
    auto status = saver.waitFor(kExitTimeoutMs);
    ASSERT_TRUE(status) << "Escape did not close it";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

TEST_F(SaverOnX, TrialWindowClosesWhenTheWindowManagerAsks)
{
    startServer("1024x768x24");
    if (IsSkipped())
        return;
    addArt(builtArt("primaries"), "primaries.bcm");
    TestDisplay test(server.display());
    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, {"--window", "--art", art}));
    ::Window window = findSaverWindow(test);
    ASSERT_NE(window, 0u) << saverOutput();
    // What a window manager sends when the user closes the window.
    Atom protocols = XInternAtom(test.get(), "WM_PROTOCOLS", False);
    Atom deleteWindow = XInternAtom(test.get(), "WM_DELETE_WINDOW", False);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(test.get(), window, False, NoEventMask, &event);
    XSync(test.get(), False);
    auto status = saver.waitFor(kExitTimeoutMs);
    ASSERT_TRUE(status) << "still running after WM_DELETE_WINDOW";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << saverOutput();
}

TEST_F(SaverOnX, SigtermMidStrokeEndsAtOnceWithTheLogClosed)
{
    startServer("800x600x24");
    if (IsSkipped())
        return;
    // Logging on; the art is found in the install folder (where the log goes too), a
    // folder of the test's, so the saver stores the macro it plays in the settings.
    std::string config = env["XDG_CONFIG_HOME"] + "/daubery";
    std::string install = scratch.file("install");
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(install);
    testing_program::writeText(config + "/settings.reg",
                               "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quenvale\\Festovia\\Daubery]\n"
                               "\"bLog\"=dword:00000001\n");
    testing_program::writeText(config + "/daubery.ini", "[Daubery]\nInstallPath=" + install + "\n");
    art = install;

    // A quick macro, then long strokes of a wide brush: seconds of painting even in
    // the release build; the log shows afterwards that the signal came while they played.
    addArt(builtArt("evening-lake"), "a-quick.bcm");
    std::string text = "title \"B long strokes\"\n";
    for (int stroke = 0; stroke < 10; ++stroke) {
        text += "PaintBrush style=10(\"Oil Paint\") shape=0 customShape=\"\" hasPressure=0 size=120 feather=50 "
                "resolution=0 transparency=0 mergeMode=0 color=rgb(20,20,160) points=[";
        for (int i = 0; i < 20000; ++i) {
            char point[32];
            std::snprintf(point, sizeof point, "(%d,%d) ", (i + stroke) * 37 % 600, i * 53 % 450);
            text += point;
        }
        text += "]\n";
    }
    testing_program::writeText(scratch.file("long.txt"), text);
    auto run = testing_program::runDaubery("asm " + scratch.file("long.txt") + " -o " + art + "/b-long.bcm");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, {"--root", "--paint-seconds", "0", "--delay", "0"}));
    // The log has its first line once the quick macro is done; the long stroke follows.
    std::string logPath;
    for (int i = 0; i < 3000 && logPath.empty() && saver.running(); ++i) {
        if (readText(install + "/daubery.log").find('\n') != std::string::npos)
            logPath = install + "/daubery.log";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(logPath.empty()) << "no log line: " << saverOutput();
    ASSERT_TRUE(saver.running()) << "the long stroke ended before the signal";

    auto sent = std::chrono::steady_clock::now();
    saver.signal(SIGTERM);
    auto status = saver.waitFor(kExitTimeoutMs);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count();
    ASSERT_TRUE(status) << "SIGTERM did not end it";
    RecordProperty("milliseconds_to_end", static_cast<int>(ms));
    std::printf("ended %lld ms after SIGTERM\n", static_cast<long long>(ms));
    // The destroy path ends with status 0; the watchdog, which ends a run stuck
    // after the signal, with 143.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << "not ended through the destroy path: " << (WIFEXITED(*status) ? "exit status " : "signal ")
        << (WIFEXITED(*status) ? WEXITSTATUS(*status) : WTERMSIG(*status)) << "\n"
        << saverOutput();
    // At once: the watchdog would have struck at 90 ms; the rest is the test's polling
    // and a loaded machine.
    EXPECT_LT(ms, 2000);
    // The settings the run stored, complete, and no half-written file beside them.
    std::string settings = readText(config + "/settings.reg");
    EXPECT_EQ(settings.rfind("REGEDIT4", 0), 0u) << settings;
    EXPECT_NE(settings.find("\"iMacroNum\"=dword:"), std::string::npos) << settings;
    EXPECT_NE(settings.find("/b-long.bcm\"=dword:00000001"), std::string::npos) << settings;
    for (const auto& entry : std::filesystem::directory_iterator(config))
        EXPECT_TRUE(entry.path().filename() == "settings.reg" || entry.path().filename() == "daubery.ini")
            << "left behind: " << entry.path();

    std::string log = readText(logPath);
    EXPECT_EQ(log.rfind(art + "/a-quick.bcm ", 0), 0u) << log;
    EXPECT_EQ(log.find("b-long"), std::string::npos) << "the signal came after the long macro: " << log;
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n") << "the line is complete";
}

} // namespace

TEST_F(SaverOnX, TrialWindowClosesOnAKeyDuringOneLongFreehandFigure)
{
    startServer("1024x768x24");
    if (IsSkipped())
        return;
    if (testing_x11::findProgram("xdotool").empty())
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    // Freehand figures of 65,535 points each with a brush of 999 pixels: one command
    // works for seconds, so the key arrives while one of them draws.
    std::string text = "title \"Long figures\"\n";
    for (int figure = 0; figure < 8; ++figure) {
        text += "DrawFreehand fillMode=2 style=0(\"Solid\") shape=0 customShape=\"\" size=999 feather=50 "
                "transparency=0 mergeMode=0 fillColor=rgb(0,0,255) outlineColor=rgb(255,255,0) resolution=0 "
                "points=[";
        for (int i = 0; i < 65535; ++i) {
            char point[32];
            std::snprintf(point, sizeof point, "(%d,%d) ", (i * 7919 + figure * 13) % 1500, (i * 6151) % 1100);
            text += point;
        }
        text += "]\n";
    }
    testing_program::writeText(scratch.file("long.txt"), text);
    auto run = testing_program::runDaubery("asm " + scratch.file("long.txt") + " -o " + art + "/long.bcm");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    TestDisplay test(server.display());
    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, {"--window", "--art", art, "--paint-seconds", "0", "--delay", "0"}));
    ::Window window = findSaverWindow(test);
    ASSERT_NE(window, 0u) << saverOutput();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(saver.running()) << saverOutput();

    char id[32];
    std::snprintf(id, sizeof id, "%lu", window);
    auto sent = std::chrono::steady_clock::now();
    xdotool(server.display(), std::string("key --window ") + id + " q");
    auto status = saver.waitFor(kExitTimeoutMs);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count();
    ASSERT_TRUE(status) << "q did not close it";
    EXPECT_LT(ms, 1000) << "the window answered the key only after the figure";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << saverOutput();
}
