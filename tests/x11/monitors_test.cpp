// The real program on an X server of several monitors (Xorg's dummy driver): one
// picture on each monitor, each what `daubery render --view screen` makes of its
// piece at that monitor's size; monitors switched off and on while it plays; and
// no painting, and no CPU, while the saver's window is covered.

#include <gtest/gtest.h>

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include "tests/integration/program.h"
#include "tests/x11/picture_compare.h"
#include "tests/x11/saver_process.h"
#include "tests/x11/x_window.h"
#include "tests/x11/xorg_dummy.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using Picture = image::RgbPicture;
using testing_program::packedAt;
using testing_program::ScratchFolder;
using testing_x11::Difference;
using testing_x11::Readback;
using testing_x11::SaverProcess;
using testing_x11::TestDisplay;
using Clock = std::chrono::steady_clock;

// Generous bounds: the checked build plays slowly, and a loaded machine more so.
constexpr int kPictureTimeoutMs = 60000;
// A monitor switched on or off lays the screen out again within this time.
constexpr int kRelayoutMs = 1000;

std::string builtArt(const std::string& name) { return std::string(DAUBERY_BUILT_ART) + "/" + name + ".bcm"; }

// Seconds of CPU the process has used.
double cpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stol(field);
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The saver's home, its art and a connection of the test's own to a server.
struct SaverScreens : ::testing::Test {
    testing_x11::Xvfb xvfb; // for the tests that need no monitors of their own; ends last
    ScratchFolder scratch;
    std::string art = scratch.file("art");
    std::map<std::string, std::string> env;
    std::unique_ptr<TestDisplay> test;

    void prepare(const std::string& display)
    {
        std::filesystem::create_directories(art);
        // Three quick pieces, played in the order of their file names.
        std::filesystem::copy_file(builtArt("primaries"), art + "/1.bcm");
        std::filesystem::copy_file(builtArt("blue-rhythm"), art + "/2.bcm");
        std::filesystem::copy_file(builtArt("harvest-sunset"), art + "/3.bcm");
        std::string home = scratch.file("home");
        env = {{"DISPLAY", display},
               {"HOME", home},
               {"XDG_CONFIG_HOME", home + "/config"},
               {"XDG_DATA_HOME", home + "/data"},
               {"XDG_STATE_HOME", home + "/state"}};
        // A log line for each piece played, in the test's own art folder.
        std::filesystem::create_directories(home + "/config/daubery");
        std::ofstream(home + "/config/daubery/daubery.ini") << "[Daubery]\nInstallPath=" << art << "\n";
        std::ofstream(home + "/config/daubery/settings.reg")
            << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quenvale\\Festovia\\Daubery]\n\"bLog\"=dword:00000001\n";
        test = std::make_unique<TestDisplay>(display);
        ASSERT_TRUE(test->get());
        // The saver's window goes with the saver: asking about it then is no error.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }

    Picture rendered(int piece, int w, int h)
    {
        std::string out = scratch.file("expected.ppm");
        auto run = testing_program::runDaubery("render " + art + "/" + std::to_string(piece) + ".bcm -o " + out +
                                               " --view screen --screen " + std::to_string(w) + "x" +
                                               std::to_string(h));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        Picture picture;
        EXPECT_TRUE(testing_program::readPpm(out, &picture));
        return picture;
    }

    void startSaver(SaverProcess& saver, std::vector<std::string> args)
    {
        args.insert(args.end(), {"--art", art});
        if (std::find(args.begin(), args.end(), "--paint-seconds") == args.end())
            args.insert(args.end(), {"--paint-seconds", "0"});
        ASSERT_TRUE(saver.start(DAUBERY_BINARY, args, env, scratch.file("saver.out")));
    }
    std::string saverOutput()
    {
        auto bytes = testing_program::readBytes(scratch.file("saver.out"));
        return {bytes.begin(), bytes.end()};
    }

    ::Window root() const { return DefaultRootWindow(test->get()); }

    // The pieces played so far, one log line each.
    int piecesLogged()
    {
        std::ifstream log(art + "/daubery.log");
        int lines = 0;
        for (std::string line; std::getline(log, line);)
            ++lines;
        return lines;
    }

    // Reads the screen until each area shows its picture; how the last read differed.
    struct Area {
        int x, y;
        Picture picture;
    };
    std::vector<Difference> waitForAreas(const std::vector<Area>& areas, SaverProcess& saver)
    {
        auto end = Clock::now() + std::chrono::milliseconds(kPictureTimeoutMs);
        std::vector<Difference> last(areas.size());
        while (Clock::now() < end && saver.running()) {
            Readback shown = test->read(root());
            bool all = true;
            for (std::size_t i = 0; i < areas.size(); ++i) {
                last[i] = testing_x11::compareArea(shown, areas[i].x, areas[i].y, areas[i].picture);
                all = all && last[i].pixels == 0;
            }
            if (all)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return last;
    }

    // The saver's own top-level window (class "daubery"), or 0.
    ::Window saverWindow()
    {
        ::Window rootReturn, parent, *children = nullptr;
        unsigned count = 0;
        ::Window found = 0;
        if (!XQueryTree(test->get(), root(), &rootReturn, &parent, &children, &count))
            return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            XClassHint hint{};
            if (XGetClassHint(test->get(), children[i], &hint)) {
                if (std::string(hint.res_name) == "daubery")
                    found = children[i];
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
        }
        if (children)
            XFree(children);
        return found;
    }
    ::Window waitForSaverWindow()
    {
        for (auto end = Clock::now() + std::chrono::milliseconds(kPictureTimeoutMs); Clock::now() < end;) {
            if (::Window w = saverWindow())
                return w;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 0;
    }
    // Milliseconds until the window has the size, or -1 when it did not within timeoutMs.
    long waitForSize(::Window window, int w, int h, int timeoutMs)
    {
        const auto start = Clock::now();
        while (Clock::now() - start < std::chrono::milliseconds(timeoutMs)) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(test->get(), window, &a) && a.width == w && a.height == h)
                return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }
};

// One Xorg of the dummy driver for the suite; each test lays its monitors out anew.
struct Monitors : SaverScreens {
    static inline testing_x11::XorgDummy* server = nullptr;
    static inline ScratchFolder* serverFolder = nullptr;
    static inline std::string why;

    static void SetUpTestSuite()
    {
        serverFolder = new ScratchFolder;
        server = new testing_x11::XorgDummy;
        if (!server->start(2048, 1080, serverFolder->path.string(), &why)) {
            delete server;
            server = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
        delete serverFolder;
        serverFolder = nullptr;
    }

    void SetUp() override
    {
        if (!server) {
            if (why.find("not installed") != std::string::npos || why.find("root only") != std::string::npos)
                GTEST_SKIP() << why;
            FAIL() << why;
        }
        ASSERT_TRUE(server->layout({"800x600", "640x480"}));
        prepare(server->display());
    }
};

// Without RandR the Xinerama heads are the monitors; Xvfb's heads of several
// screens all lie at the top left corner, and heads that overlap are one.
TEST_F(SaverScreens, XineramaHeadsThatOverlapAreOne)
{
    std::string why;
    if (!xvfb.start("640x480x24", &why, {"-extension", "RANDR", "+xinerama", "-screen", "1", "320x240x24"})) {
        if (testing_x11::findProgram("Xvfb").empty())
            GTEST_SKIP() << why;
        FAIL() << why;
    }
    prepare(xvfb.display());
    SaverProcess saver;
    startSaver(saver, {"/s", "--delay", "600"});
    auto differences = waitForAreas({{0, 0, rendered(1, 640, 480)}}, saver);
    EXPECT_EQ(differences[0].pixels, 0) << differences[0] << "\n" << saverOutput();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(piecesLogged(), 1) << "one monitor, one piece";
}

// Monitor k plays piece k + 1 by default; with --same every monitor plays the first.
TEST_F(Monitors, EachMonitorShowsItsOwnPieceAtItsSize)
{
    for (bool same : {false, true}) {
        SCOPED_TRACE(same ? "--same" : "different pieces");
        SaverProcess saver;
        std::vector<std::string> args{"/s", "--delay", "600"};
        if (same)
            args.push_back("--same");
        startSaver(saver, args);
        auto differences = waitForAreas({{0, 0, rendered(1, 800, 600)}, {800, 0, rendered(same ? 1 : 2, 640, 480)}},
                                        saver);
        EXPECT_EQ(differences[0].pixels, 0) << "the primary monitor: " << differences[0] << "\n" << saverOutput();
        EXPECT_EQ(differences[1].pixels, 0) << "the second monitor: " << differences[1] << "\n" << saverOutput();
        EXPECT_EQ(piecesLogged(), 2) << "a log line for each monitor's piece";
        std::filesystem::remove(art + "/daubery.log");
        // Below the smaller monitor no monitor shows anything: the window stays black there.
        Readback shown = test->read(root());
        int painted = 0;
        for (int y = 480; y < 600; ++y)
            for (int x = 800; x < 1440; ++x)
                painted += shown.at(x, y) != 0;
        EXPECT_EQ(painted, 0);
    }
}

// Mirrored monitors (RandR 1.5 monitors of one area) show one picture, not two
// pieces painted over each other.
TEST_F(Monitors, MirroredMonitorsAreOne)
{
    (void)server->xrandr("--addmode DUMMY1 800x600");
    ASSERT_TRUE(server->xrandr("--output DUMMY1 --mode 800x600 --same-as DUMMY0"));
    SaverProcess saver;
    startSaver(saver, {"/s", "--delay", "600"});
    auto differences = waitForAreas({{0, 0, rendered(1, 800, 600)}}, saver);
    EXPECT_EQ(differences[0].pixels, 0) << differences[0] << "\n" << saverOutput();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(piecesLogged(), 1) << "one monitor, one piece";
}

// On the bare root window (--root without XSCREENSAVER_WINDOW) the same, and what
// no monitor shows is left as it was.
TEST_F(Monitors, RootWindowIsPaintedPerMonitorOnly)
{
    const unsigned long backdrop = 0x345678;
    XSetWindowBackground(test->get(), root(), backdrop);
    XClearWindow(test->get(), root());
    XSync(test->get(), False);
    SaverProcess saver;
    startSaver(saver, {"--root", "--delay", "600"});
    auto differences = waitForAreas({{0, 0, rendered(1, 800, 600)}, {800, 0, rendered(2, 640, 480)}}, saver);
    EXPECT_EQ(differences[0].pixels, 0) << differences[0] << "\n" << saverOutput();
    EXPECT_EQ(differences[1].pixels, 0) << differences[1] << "\n" << saverOutput();
    Readback shown = test->read(root());
    int changed = 0;
    for (int y = 480; y < 600; ++y)
        for (int x = 800; x < 1440; ++x)
            changed += shown.at(x, y) != backdrop;
    EXPECT_EQ(changed, 0);
    saver.signal(SIGTERM);
    EXPECT_TRUE(saver.waitFor(5000));
}

// A monitor switched off and on again (at another size) while the saver paints:
// the window follows the screen at once, the monitor that came back gets the next
// piece at its new size, and nothing crashes.
TEST_F(Monitors, MonitorsSwitchedOffAndOnAreLaidOutAgain)
{
    // The pointer rests on the second monitor: the server moves it when that goes,
    // which is no reason to end the saver.
    XWarpPointer(test->get(), 0, root(), 0, 0, 0, 0, 1200, 300);
    XSync(test->get(), False);
    SaverProcess saver;
    // Each piece takes a few seconds: the monitors go and come mid-paint.
    startSaver(saver, {"/s", "--delay", "600", "--paint-seconds", "3"});
    ::Window window = waitForSaverWindow();
    ASSERT_NE(window, 0u) << saverOutput();
    EXPECT_GE(waitForSize(window, 1440, 600, kPictureTimeoutMs), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    ASSERT_TRUE(server->layout({"800x600"}));
    const long off = waitForSize(window, 800, 600, kRelayoutMs);
    EXPECT_GE(off, 0) << "the window did not follow a monitor switched off within " << kRelayoutMs << " ms";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(saver.running()) << "a monitor switched off ended the saver\n" << saverOutput();

    ASSERT_TRUE(server->layout({"800x600", "1024x768"}));
    const long on = waitForSize(window, 1824, 768, kRelayoutMs);
    EXPECT_GE(on, 0) << "the window did not follow a monitor switched on within " << kRelayoutMs << " ms";
    std::printf("laid out again after %ld ms (off) and %ld ms (on)\n", off, on);

    // The primary monitor played on undisturbed; the new one starts the piece after it.
    auto differences = waitForAreas({{0, 0, rendered(1, 800, 600)}, {800, 0, rendered(3, 1024, 768)}}, saver);
    EXPECT_EQ(differences[0].pixels, 0) << differences[0] << "\n" << saverOutput();
    EXPECT_EQ(differences[1].pixels, 0) << differences[1] << "\n" << saverOutput();
    ASSERT_TRUE(saver.running()) << saverOutput();
    saver.signal(SIGTERM);
    auto status = saver.waitFor(5000);
    ASSERT_TRUE(status);
    // Through the destroy path (where the checked build also finds any leak), or by
    // the watchdog on a slow machine; never by a crash.
    ASSERT_TRUE(WIFEXITED(*status)) << "signal " << WTERMSIG(*status) << "\n" << saverOutput();
    EXPECT_TRUE(WEXITSTATUS(*status) == 0 || WEXITSTATUS(*status) == 128 + SIGTERM)
        << WEXITSTATUS(*status) << "\n" << saverOutput();
}

// Monitors set by hand (RandR 1.5) are followed too: one monitor split in two
// halves plays a piece on each.
TEST_F(Monitors, MonitorsSetByHandAreFollowed)
{
    ASSERT_TRUE(server->layout({"800x600"}));
    SaverProcess saver;
    startSaver(saver, {"/s", "--delay", "600"});
    auto differences = waitForAreas({{0, 0, rendered(1, 800, 600)}}, saver);
    ASSERT_EQ(differences[0].pixels, 0) << differences[0] << "\n" << saverOutput();
    struct Split {
        testing_x11::XorgDummy* server;
        ~Split()
        {
            (void)server->xrandr("--delmonitor LEFT");
            (void)server->xrandr("--delmonitor RIGHT");
        }
    } split{server};
    ASSERT_TRUE(server->xrandr("--setmonitor LEFT 400/100x600/150+0+0 DUMMY0"));
    ASSERT_TRUE(server->xrandr("--setmonitor RIGHT 400/100x600/150+400+0 none"));
    // The halves are new monitors that go on with the pieces after the first: which
    // ones depends on whether the server's two changes came as one, but they differ.
    std::vector<Picture> pieces{rendered(1, 400, 600), rendered(2, 400, 600), rendered(3, 400, 600)};
    auto pieceAt = [&](const Readback& shown, int x) {
        for (std::size_t k = 0; k < pieces.size(); ++k)
            if (testing_x11::compareArea(shown, x, 0, pieces[k]).pixels == 0)
                return static_cast<int>(k) + 1;
        return 0;
    };
    int left = 0, right = 0;
    for (auto end = Clock::now() + std::chrono::milliseconds(kPictureTimeoutMs);
         Clock::now() < end && saver.running() && !(left && right && left != right);) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Readback shown = test->read(root());
        left = pieceAt(shown, 0);
        right = pieceAt(shown, 400);
    }
    EXPECT_NE(left, 0) << "the left half shows no piece at its size\n" << saverOutput();
    EXPECT_NE(right, 0) << "the right half shows no piece at its size\n" << saverOutput();
    EXPECT_NE(left, right);
}

// A window mapped over the saver's stops its painting: no CPU while covered; taken
// away, the painting goes on. Full screen and the trial window alike.
TEST_F(Monitors, CoveredSaverPaintsNothingAndUsesNoCpu)
{
    for (const char* mode : {"/s", "--window"}) {
        SCOPED_TRACE(mode);
        SaverProcess saver;
        // No wait between pictures: uncovered, it paints all the time.
        startSaver(saver, {mode, "--delay", "0"});
        ::Window window = waitForSaverWindow();
        ASSERT_NE(window, 0u) << saverOutput();
        // Uncovered it paints all the time: about a core, less on a loaded machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double busyStart = cpuSeconds(saver.pid());
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double busy = cpuSeconds(saver.pid()) - busyStart;
        EXPECT_GT(busy, 0.2) << "CPU seconds used in 2 s: it should be painting";

        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = 0x808080;
        ::Window cover = XCreateWindow(test->get(), root(), 0, 0, 2048, 1080, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(test->get(), cover);
        XSync(test->get(), False);
        // The command being played when the cover came ends first.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double coveredStart = cpuSeconds(saver.pid());
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const double covered = cpuSeconds(saver.pid()) - coveredStart;
        EXPECT_LT(covered, 0.1) << "CPU seconds used in 5 s while covered";
        std::printf("%s: %.2f CPU s in 2 s uncovered, %.2f CPU s in 5 s covered\n", mode, busy, covered);

        XDestroyWindow(test->get(), cover);
        XSync(test->get(), False);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const double againStart = cpuSeconds(saver.pid());
        std::this_thread::sleep_for(std::chrono::seconds(2));
        EXPECT_GT(cpuSeconds(saver.pid()) - againStart, 0.2) << "it should paint again";
        ASSERT_TRUE(saver.running()) << saverOutput();
        saver.signal(SIGTERM);
        EXPECT_TRUE(saver.waitFor(5000));
    }
}

} // namespace
