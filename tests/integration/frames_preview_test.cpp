// The preview that needs no display server: the real program paints into shared
// memory it is given and reports the areas it painted on its standard output; the
// memory ends up with the picture the X11 preview shows, and the program ends when
// the reader closes the pipe.

#include <gtest/gtest.h>

#include "host/picture_layout.h"
#include "tests/integration/program.h"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace {

using Picture = image::RgbPicture;
using testing_program::packedAt;

struct FramesPreview : ::testing::Test {
    testing_program::ScratchFolder scratch;
    pid_t pid = -1;
    ~FramesPreview() override
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    // Starts `daubery ARGS` with the memory as descriptor 3 and its standard output
    // on a pipe, whose read end it returns.
    int start(int memory, const std::vector<std::string>& args)
    {
        int report[2];
        if (pipe(report) != 0)
            return -1;
        std::string home = scratch.file("home");
        pid = fork();
        if (pid == 0) {
            dup2(memory, 3);
            dup2(report[1], 1);
            close(report[0]);
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
            setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
            std::vector<std::string> words{DAUBERY_BINARY};
            words.insert(words.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (auto& w : words)
                argv.push_back(w.data());
            argv.push_back(nullptr);
            execv(DAUBERY_BINARY, argv.data());
            _exit(127);
        }
        close(report[1]);
        return report[0];
    }

    // Waits for the program to end; its wait status, or -1 after timeoutMs.
    int waitForEnd(int timeoutMs)
    {
        for (int waited = 0; waited < timeoutMs; waited += 10) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return status;
            }
            usleep(10000);
        }
        return -1;
    }
};

TEST_F(FramesPreview, SharedMemoryShowsThePreviewAndClosingThePipeEndsIt)
{
    const int w = 200, h = 150;
    std::string art = scratch.file("art");
    std::filesystem::create_directories(art);
    std::filesystem::copy_file(std::string(DAUBERY_BUILT_ART) + "/evening-lake.bcm", art + "/evening-lake.bcm");
    // The preview shows the document at its place, with no logo.
    std::string out = scratch.file("document.ppm");
    auto run = testing_program::runDaubery("render " + art + "/evening-lake.bcm -o " + out + " --screen " +
                                           std::to_string(w) + "x" + std::to_string(h));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    Picture document;
    ASSERT_TRUE(testing_program::readPpm(out, &document));
    host::PictureLayout layout = host::computePictureLayout(w, h, 100);
    std::vector<std::uint32_t> expected(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < document.height && layout.top + y < h; ++y)
        for (int x = 0; x < document.width && layout.left + x < w; ++x)
            expected[static_cast<std::size_t>(layout.top + y) * w + layout.left + x] = packedAt(document, x, y);

    const std::size_t bytes = expected.size() * 4;
    int memory = memfd_create("frames-test", 0);
    ASSERT_GE(memory, 0);
    ASSERT_EQ(ftruncate(memory, static_cast<off_t>(bytes)), 0);
    auto* shown = static_cast<std::uint32_t*>(mmap(nullptr, bytes, PROT_READ, MAP_SHARED, memory, 0));
    ASSERT_NE(shown, MAP_FAILED);
    int report = start(memory, {"--frames-fd", "3", "--frames-size", "200x150", "--art", art, "--paint-seconds", "0"});
    ASSERT_GE(report, 0);

    // Every report is a line "x y w h" inside the picture; read them until the memory
    // holds the picture.
    std::string pending;
    int lines = 0;
    bool same = false;
    auto start = std::chrono::steady_clock::now();
    while (!same && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        pollfd fd{report, POLLIN, 0};
        if (poll(&fd, 1, 100) > 0) {
            char buffer[256];
            ssize_t n = read(report, buffer, sizeof buffer);
            ASSERT_GT(n, 0) << "the program ended";
            pending.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos; pending.erase(0, eol + 1)) {
                std::istringstream line(pending.substr(0, eol));
                int x = -1, y = -1, rw = 0, rh = 0;
                ASSERT_TRUE(line >> x >> y >> rw >> rh) << pending.substr(0, eol);
                EXPECT_TRUE(x >= 0 && y >= 0 && rw > 0 && rh > 0 && x + rw <= w && y + rh <= h) << pending;
                ++lines;
            }
        }
        same = std::memcmp(shown, expected.data(), bytes) == 0;
    }
    EXPECT_TRUE(same) << "the shared memory never showed the picture";
    EXPECT_GT(lines, 0);

    close(report);
    int status = waitForEnd(5000);
    ASSERT_NE(status, -1) << "still running after its reader went";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    munmap(shown, bytes);
    close(memory);
}

TEST_F(FramesPreview, MemoryTooSmallIsOneClearLine)
{
    int memory = memfd_create("frames-test", 0);
    ASSERT_EQ(ftruncate(memory, 100), 0);
    std::string command = std::string(DAUBERY_BINARY) + " --frames-fd 3 --frames-size 200x150 3<&" +
                          std::to_string(memory) + " 2>&1";
    auto run = testing_program::runCommand(command);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, "daubery: the preview's shared memory (descriptor 3) does not hold 200 x 150 pixels\n");
    close(memory);
}

} // namespace
