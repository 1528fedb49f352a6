// The real program in its saver modes on a private headless sway: what each output
// shows, read back with grim, is what `daubery render --view screen` makes of the
// same macro; input on the overlay ends it, the trial window closes on q, signals
// and a compositor that goes away end it promptly, and an output that is switched
// off costs no CPU.

#include <gtest/gtest.h>

#include "tests/integration/program.h"
#include "tests/wayland/sway.h"
#include "tests/x11/saver_process.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

namespace {

using Picture = image::RgbPicture;
using testing_program::packedAt;
using testing_program::ScratchFolder;
using testing_wayland::Sway;
using testing_x11::SaverProcess;
using Clock = std::chrono::steady_clock;

// Generous bounds: the checked build plays slowly, and a loaded machine more so.
constexpr int kPictureTimeoutMs = 60000;
constexpr int kExitTimeoutMs = 5000;

std::string builtArt(const std::string& name) { return std::string(DAUBERY_BUILT_ART) + "/" + name + ".bcm"; }

// A command line with POINTER_TOOL standing for the tests' pointer tool.
std::string withPointerTool(std::string command)
{
    const std::string name = "POINTER_TOOL";
    if (auto at = command.find(name); at != std::string::npos)
        command.replace(at, name.size(), DAUBERY_POINTER_TOOL);
    return command;
}

long msSince(Clock::time_point start)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Pixels in which two pictures differ; -1 when their sizes do.
long differingPixels(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height)
        return -1;
    long count = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            count += packedAt(a, x, y) != packedAt(b, x, y);
    return count;
}

// User and system CPU time of a process so far, in milliseconds.
long cpuMs(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return (utime + stime) * 1000 / sysconf(_SC_CLK_TCK);
}

struct SaverOnSway : ::testing::Test {
    Sway sway;
    ScratchFolder scratch;
    std::string art = scratch.file("art");
    std::map<std::string, std::string> env;

    void startSway(const std::vector<std::string>& outputs, const std::vector<std::string>& later = {})
    {
#if !DAUBERY_TEST_WAYLAND
        GTEST_SKIP() << "this build has no Wayland backend";
#endif
        std::string why;
        if (!sway.start(outputs, &why, later)) {
            if (testing_wayland::findProgram("sway").empty())
                GTEST_SKIP() << why;
            FAIL() << why;
        }
        std::filesystem::create_directories(art);
        Picture bare = grab("HEADLESS-1");
        if (bare.width > 0)
            background = packedAt(bare, 0, 0);
        std::string home = scratch.file("home");
        env = sway.clientEnv();
        env.insert({{"HOME", home},
                    {"XDG_CONFIG_HOME", home + "/config"},
                    {"XDG_DATA_HOME", home + "/data"},
                    {"XDG_STATE_HOME", home + "/state"}});
    }

    void addArt(const std::string& macro, const std::string& as) { std::filesystem::copy_file(macro, art + "/" + as); }

    // A macro of one long stroke of a wide brush, that paints for many seconds.
    void addLongStroke(const std::string& as)
    {
        std::string text = "title \"Long stroke\"\nPaintBrush style=10(\"Oil Paint\") shape=0 customShape=\"\" "
                           "hasPressure=0 size=120 feather=50 resolution=0 transparency=0 mergeMode=0 "
                           "color=rgb(20,20,160) points=[";
        for (int i = 0; i < 20000; ++i) {
            char point[32];
            std::snprintf(point, sizeof point, "(%d,%d) ", i * 37 % 600, i * 53 % 450);
            text += point;
        }
        text += "]\n";
        testing_program::writeText(scratch.file("long.txt"), text);
        auto run = testing_program::runDaubery("asm " + scratch.file("long.txt") + " -o " + art + "/" + as);
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }

    Picture rendered(const std::string& macro, int w, int h, int depth = 24)
    {
        std::string out = scratch.file("expected.ppm");
        auto run = testing_program::runDaubery("render " + macro + " -o " + out + " --view screen --screen " +
                                               std::to_string(w) + "x" + std::to_string(h) + " --depth " +
                                               std::to_string(depth));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        Picture picture;
        EXPECT_TRUE(testing_program::readPpm(out, &picture));
        return picture;
    }

    Picture grab(const std::string& output, const std::string& geometry = "")
    {
        std::string path = scratch.file("shown.ppm");
        std::filesystem::remove(path);
        std::string where = geometry.empty() ? "-o " + output : "-g " + testing_wayland::quoted(geometry);
        (void)sway.run("grim -t ppm " + where + " " + path);
        Picture picture;
        (void)testing_program::readPpm(path, &picture);
        return picture;
    }

    // Reads the output (or the area) until it shows `expected`; how many pixels the
    // last read got wrong.
    long waitForPicture(const std::string& output, const Picture& expected, SaverProcess& saver,
                        const std::string& geometry = "")
    {
        auto start = Clock::now();
        long wrong = -1;
        while (msSince(start) < kPictureTimeoutMs && saver.running()) {
            wrong = differingPixels(grab(output, geometry), expected);
            if (wrong == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return wrong;
    }

    bool startSaver(SaverProcess& saver, const std::vector<std::string>& args)
    {
        return saver.start(DAUBERY_BINARY, args, env, scratch.file("saver.out"));
    }

    std::string saverOutput()
    {
        auto bytes = testing_program::readBytes(scratch.file("saver.out"));
        return {bytes.begin(), bytes.end()};
    }

    // SIGTERM ends the saver soon, and with success.
    void expectCleanEndOnSigterm(SaverProcess& saver)
    {
        saver.signal(SIGTERM);
        auto status = saver.waitFor(kExitTimeoutMs);
        ASSERT_TRUE(status) << "SIGTERM did not end it";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << saverOutput();
    }

    // Waits until the output shows paint: a pixel neither black (the saver's screen
    // before it paints) nor sway's own background.
    bool waitForPainting(const std::string& output, SaverProcess& saver)
    {
        auto start = Clock::now();
        while (msSince(start) < kPictureTimeoutMs && saver.running()) {
            Picture shown = grab(output);
            for (int y = 0; y < shown.height; y += 4)
                for (int x = 0; x < shown.width; x += 4)
                    if (packedAt(shown, x, y) != 0 && packedAt(shown, x, y) != background)
                        return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::uint32_t background = 0; // what sway shows where no client draws
};

struct DepthCase {
    const char* name;
    const char* depth;
};
void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

struct FullScreenOnSway : SaverOnSway, ::testing::WithParamInterface<DepthCase> {};

TEST_P(FullScreenOnSway, ShowsTheRenderedScreen)
{
    startSway({"1024x768"});
    if (IsSkipped() || HasFatalFailure())
        return;
    addArt(builtArt("primaries"), "primaries.bcm");
    const int depth = std::atoi(GetParam().depth);
    Picture expected = rendered(art + "/primaries.bcm", 1024, 768, depth);
    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, {"/s", "--art", art, "--paint-seconds", "0", "--delay", "600", "--depth",
                                   GetParam().depth}));
    EXPECT_EQ(waitForPicture("HEADLESS-1", expected, saver), 0) << saverOutput();
    expectCleanEndOnSigterm(saver);
}

INSTANTIATE_TEST_SUITE_P(Depths, FullScreenOnSway,
                         ::testing::Values(DepthCase{"TrueColour", "24"}, DepthCase{"Colours256", "8"},
                                           DepthCase{"Colours16", "4"}),
                         [](const auto& param) { return std::string(param.param.name); });

// Each output shows its own piece at its own size: the first output the first
// piece, the second the next one.
TEST_F(SaverOnSway, EveryOutputShowsItsOwnPiece)
{
    startSway({"1024x768", "800x600"});
    if (IsSkipped() || HasFatalFailure())
        return;
    addArt(builtArt("primaries"), "a.bcm");
    addArt(builtArt("blue-rhythm"), "b.bcm");
    Picture first = rendered(art + "/a.bcm", 1024, 768);
    Picture second = rendered(art + "/b.bcm", 800, 600);
    SaverProcess saver;
    // Painted at a pace, as the saver plays by default.
    ASSERT_TRUE(startSaver(saver, {"/s", "--art", art, "--paint-seconds", "3", "--delay", "600"}));
    EXPECT_EQ(waitForPicture("HEADLESS-1", first, saver), 0) << saverOutput();
    EXPECT_EQ(waitForPicture("HEADLESS-2", second, saver), 0) << saverOutput();
    expectCleanEndOnSigterm(saver);
}

// An output plugged in while the saver runs gains a cycle and a picture; one
// switched off loses its cycle, and the others play on.
TEST_F(SaverOnSway, OutputsComeAndGoWhileItRuns)
{
    startSway({"1024x768"}, {"800x600"});
    if (IsSkipped() || HasFatalFailure())
        return;
    addArt(builtArt("primaries"), "a.bcm");
    addArt(builtArt("blue-rhythm"), "b.bcm");
    Picture first = rendered(art + "/a.bcm", 1024, 768);
    Picture smallA = rendered(art + "/a.bcm", 800, 600);
    Picture smallB = rendered(art + "/b.bcm", 800, 600);
    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, {"/s", "--art", art, "--paint-seconds", "0", "--delay", "600"}));
    ASSERT_EQ(waitForPicture("HEADLESS-1", first, saver), 0) << saverOutput();

    auto plugged = Clock::now();
    ASSERT_EQ(sway.run("swaymsg create_output").exitCode, 0);
    ASSERT_TRUE(waitForPainting("HEADLESS-2", saver)) << saverOutput();
    std::printf("the new output showed paint %ld ms after it was made\n", msSince(plugged));
    bool shown = false;
    for (int i = 0; i < 600 && !shown && saver.running(); ++i) {
        Picture now = grab("HEADLESS-2");
        shown = differingPixels(now, smallA) == 0 || differingPixels(now, smallB) == 0;
        if (!shown)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(shown) << "the new output does not show a whole piece at its size";

    ASSERT_EQ(sway.run("swaymsg output HEADLESS-2 disable").exitCode, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(saver.running()) << saverOutput();
    EXPECT_EQ(differingPixels(grab("HEADLESS-1"), first), 0) << "the first output was disturbed";
    ASSERT_EQ(sway.run("swaymsg output HEADLESS-2 enable").exitCode, 0);
    EXPECT_TRUE(waitForPainting("HEADLESS-2", saver)) << "no picture after it came back: " << saverOutput();
    expectCleanEndOnSigterm(saver);
}

// The cursor over the overlay is hidden. Headless sway draws its cursor into the
// output's own pixels, so a screenshot shows it wherever it is not hidden.
TEST_F(SaverOnSway, CursorIsHiddenOverTheFullScreen)
{
    startSway({"640x480"});
    if (IsSkipped() || HasFatalFailure())
        return;
    addArt(builtArt("primaries"), "primaries.bcm");
    Picture expected = rendered(art + "/primaries.bcm", 640, 480);
    // A pointer in the output for the rest of the test.
    SaverProcess pointer;
    const std::vector<std::string> steps{"move", "100", "100", "wait", "300", "move", "1", "1",    "wait",
                                         "300",  "move", "-1",  "-1",   "wait", "300",  "say", "wait", "20000"};
    ASSERT_TRUE(pointer.start(DAUBERY_POINTER_TOOL, steps, env, scratch.file("pointer.out")));
    // The saver starts once the pointer is still: a later motion would end it.
    auto started = Clock::now();
    while (testing_program::readBytes(scratch.file("pointer.out")).empty() && msSince(started) < kPictureTimeoutMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto cursorDrawn = [&] {
        Picture shown = grab("HEADLESS-1");
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x)
                if (packedAt(shown, x, y) != background)
                    return true;
        return false;
    };
    // Headless sway does not always give a new pointer a cursor image.
    if (!cursorDrawn())
        GTEST_SKIP() << "sway shows no cursor to hide this time";

    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, {"/s", "--art", art, "--paint-seconds", "0", "--delay", "600"}));
    EXPECT_EQ(waitForPicture("HEADLESS-1", expected, saver), 0) << "the cursor shows over the saver";
    ASSERT_TRUE(saver.running()) << saverOutput();
}

// The window's place on the output, from sway's tree: "x,y wxh" for grim.
std::string windowGeometry(const Sway& sway)
{
    std::string tree = sway.run("swaymsg -t get_tree").output;
    std::size_t app = tree.find("\"app_id\": \"daubery\"");
    if (app == std::string::npos)
        return {};
    std::size_t rect = tree.rfind("\"rect\": {", app);
    if (rect == std::string::npos)
        return {};
    auto number = [&](const char* key) {
        std::size_t at = tree.find(key, rect);
        return at == std::string::npos ? -1 : std::atoi(tree.c_str() + at + std::strlen(key));
    };
    return std::to_string(number("\"x\": ")) + "," + std::to_string(number("\"y\": ")) + " " +
           std::to_string(number("\"width\": ")) + "x" + std::to_string(number("\"height\": "));
}

TEST_F(SaverOnSway, TrialWindowShowsTheRenderedScreenAndClosesOnQ)
{
    startSway({"1280x1024"});
    if (IsSkipped() || HasFatalFailure())
        return;
    addArt(builtArt("primaries"), "primaries.bcm");
    Picture expected = rendered(art + "/primaries.bcm", 800, 600);
    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, {"--window", "--art", art, "--paint-seconds", "0", "--delay", "600"}));
    std::string geometry;
    for (int i = 0; i < 500 && geometry.empty() && saver.running(); ++i) {
        geometry = windowGeometry(sway);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(geometry.substr(geometry.find(' ') + 1), "800x600") << geometry << "\n" << saverOutput();
    EXPECT_EQ(waitForPicture("", expected, saver, geometry), 0) << saverOutput();

    // Another key leaves it open; q closes it.
    ASSERT_EQ(sway.run("wtype -s 300 x").exitCode, 0);
    EXPECT_FALSE(saver.waitFor(500)) << "closed on x";
    ASSERT_EQ(sway.run("wtype -s 300 q").exitCode, 0);
    auto status = saver.waitFor(kExitTimeoutMs);
    ASSERT_TRUE(status) << "q did not close it";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << saverOutput();
}

struct InputCase {
    const char* name;
    const char* command; // as a client of the compositor; POINTER_TOOL is the tests' pointer
};
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

struct InputOnSway : SaverOnSway, ::testing::WithParamInterface<InputCase> {};

// Small motion leaves the saver alone; the input of the case ends it within a second.
TEST_P(InputOnSway, EndsTheFullScreen)
{
    startSway({"640x480"});
    if (IsSkipped() || HasFatalFailure())
        return;
    addArt(builtArt("primaries"), "primaries.bcm");
    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, {"/s", "--art", art, "--paint-seconds", "0", "--delay", "600"}));
    ASSERT_TRUE(waitForPainting("HEADLESS-1", saver)) << saverOutput();
    auto small = sway.run(withPointerTool("POINTER_TOOL move 1 1 wait 100 move 2 1 wait 300"));
    ASSERT_EQ(small.exitCode, 0) << small.output;
    ASSERT_TRUE(saver.running()) << "a motion of two pixels ended it";

    auto sent = Clock::now();
    auto input = sway.run(withPointerTool(GetParam().command));
    ASSERT_EQ(input.exitCode, 0) << input.output;
    auto status = saver.waitFor(kExitTimeoutMs);
    ASSERT_TRUE(status) << "still running after the input";
    // The tools hold their device for a moment before and after the input itself.
    EXPECT_LT(msSince(sent), 1000 + 700) << "ms from the tool's start";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << saverOutput();
}

INSTANTIATE_TEST_SUITE_P(Inputs, InputOnSway,
                         ::testing::Values(InputCase{"Key", "wtype -s 300 x"},
                                           InputCase{"Button", "POINTER_TOOL move 1 1 wait 100 click"},
                                           InputCase{"Motion", "POINTER_TOOL move 1 1 wait 100 move 30 0"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SaverOnSway, SigtermMidStrokeEndsAtOnce)
{
    startSway({"800x600"});
    if (IsSkipped() || HasFatalFailure())
        return;
    addLongStroke("long.bcm");
    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, {"/s", "--art", art, "--paint-seconds", "0", "--delay", "0"}));
    ASSERT_TRUE(waitForPainting("HEADLESS-1", saver)) << saverOutput();
    auto sent = Clock::now();
    saver.signal(SIGTERM);
    auto status = saver.waitFor(kExitTimeoutMs);
    long ms = msSince(sent);
    ASSERT_TRUE(status) << "SIGTERM did not end it";
    RecordProperty("milliseconds_to_end", static_cast<int>(ms));
    std::printf("ended %ld ms after SIGTERM, %s\n", ms,
                WIFEXITED(*status) && WEXITSTATUS(*status) == 0 ? "through the destroy path" : "by the watchdog");
}

TEST_F(SaverOnSway, CompositorGoneEndsItWithOneLineAndExit1)
{
    startSway({"800x600"});
    if (IsSkipped() || HasFatalFailure())
        return;
    addLongStroke("long.bcm");
    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, {"/s", "--art", art, "--paint-seconds", "0", "--delay", "0"}));
    ASSERT_TRUE(waitForPainting("HEADLESS-1", saver)) << saverOutput();
    sway.kill();
    auto status = saver.waitFor(kExitTimeoutMs);
    ASSERT_TRUE(status) << "still running without its compositor";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << saverOutput();
    std::string out = saverOutput();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("compositor went away"), std::string::npos) << out;
}

// A window the compositor stops showing (its workspace left) gets no frame
// callbacks: the painting stops, with no CPU used, until it is shown again.
// (Headless sway 1.7 cannot switch an output off: its `dpms off` fails to commit.)
TEST_F(SaverOnSway, HiddenWindowCostsNoCpu)
{
    startSway({"1024x768"});
    if (IsSkipped() || HasFatalFailure())
        return;
    addLongStroke("long.bcm");
    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, {"--window", "--art", art, "--paint-seconds", "0", "--delay", "0"}));
    ASSERT_TRUE(waitForPainting("HEADLESS-1", saver)) << saverOutput();
    ASSERT_EQ(sway.run("swaymsg workspace 2").exitCode, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    long before = cpuMs(saver.pid());
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    long hidden = cpuMs(saver.pid()) - before;
    EXPECT_LE(hidden, 100) << "ms of CPU in 2 s while the window was hidden";
    std::printf("CPU in 2 s with the window hidden: %ld ms\n", hidden);

    ASSERT_EQ(sway.run("swaymsg workspace 1").exitCode, 0);
    Picture first = grab("HEADLESS-1");
    bool changed = false;
    for (int i = 0; i < 100 && !changed && saver.running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        changed = differingPixels(grab("HEADLESS-1"), first) > 0;
    }
    EXPECT_TRUE(changed) << "painting did not go on after the window was shown again";
    ASSERT_TRUE(saver.running()) << saverOutput();
}

// The children of a process, from /proc.
std::string childrenOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::string text;
    std::getline(in, text);
    return text;
}

// Polls until the process has children (or none), at most timeoutMs; whether it came to that.
bool waitForChildren(pid_t pid, bool wanted, int timeoutMs)
{
    auto start = Clock::now();
    while (msSince(start) < timeoutMs) {
        if (childrenOf(pid).empty() != wanted)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// sway offers KDE's idle protocol: the daemon starts the saver after the idle time,
// typing ends it, and the next idle time starts it again.
TEST_F(SaverOnSway, IdleDaemonStartsTheSaverAndTypingEndsIt)
{
    startSway({"640x480"});
    if (IsSkipped() || HasFatalFailure())
        return;
    SaverProcess idle;
    ASSERT_TRUE(startSaver(idle, {"idle", "--seconds", "2"}));
    ASSERT_TRUE(waitForChildren(idle.pid(), true, kPictureTimeoutMs)) << "no saver started: " << saverOutput();
    ASSERT_TRUE(waitForPainting("HEADLESS-1", idle)) << saverOutput();

    auto typed = Clock::now();
    ASSERT_EQ(sway.run("wtype -s 300 x").exitCode, 0);
    ASSERT_TRUE(waitForChildren(idle.pid(), false, kExitTimeoutMs)) << "the saver stayed";
    EXPECT_LT(msSince(typed), 1000 + 300) << "ms from wtype's start to the saver's end";
    EXPECT_TRUE(waitForChildren(idle.pid(), true, kPictureTimeoutMs)) << "no saver after the next idle time";

    idle.signal(SIGTERM);
    ASSERT_TRUE(idle.waitFor(kExitTimeoutMs)) << "SIGTERM did not end the daemon";
    EXPECT_EQ(saverOutput(), "");
}

// The configuration dialog in a Wayland session: Qt's Wayland platform, and its
// preview through shared memory (no X window to hand the saver there).
TEST_F(SaverOnSway, DialogPreviewsThroughSharedMemory)
{
    const std::string config = std::filesystem::path(DAUBERY_BINARY).parent_path() / "daubery-config";
    if (access(config.c_str(), X_OK) != 0)
        GTEST_SKIP() << "daubery-config is not built (it needs Qt 6)";
    startSway({"1280x800"});
    if (IsSkipped() || HasFatalFailure())
        return;
    env["QT_QPA_PLATFORM"] = "wayland";
    SaverProcess dialog;
    ASSERT_TRUE(dialog.start(config, {}, env, scratch.file("saver.out")));
    std::string cmdline;
    auto start = Clock::now();
    while (cmdline.find("--frames-fd") == std::string::npos && msSince(start) < kPictureTimeoutMs &&
           dialog.running()) {
        std::istringstream children(childrenOf(dialog.pid()));
        for (std::string child; children >> child;) {
            std::ifstream in("/proc/" + child + "/cmdline");
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::replace(text.begin(), text.end(), '\0', ' ');
            cmdline += text;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(cmdline.find("--frames-fd"), std::string::npos) << "no preview saver: " << saverOutput();
    dialog.signal(SIGTERM);
    ASSERT_TRUE(dialog.waitFor(kExitTimeoutMs)) << "SIGTERM did not close the dialog";
}

} // namespace
