// Time-lapses of a shipped piece: frames in a folder and videos through ffmpeg,
// sampled on the clock of the macro's work.

#include "tests/integration/program.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <set>

namespace {

using namespace testing_program;
namespace fs = std::filesystem;

const std::string kLake = (fs::path(DAUBERY_BUILT_ART) / "evening-lake.bcm").string();

// Each frame's file as it stands: identical pictures give identical files.
std::vector<std::string> readFrames(const std::string& folder)
{
    std::vector<std::string> names;
    // Every entry is taken, whatever its name, so any other file in the folder counts as a frame
    // too.
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().string());
    // Directory order is unspecified, and the tests compare neighbouring frames. Sorting by name
    // gives the playing order only as long as the frame names sort the way their numbers do.
    std::sort(names.begin(), names.end());
    std::vector<std::string> frames;
    for (const auto& name : names) {
        auto bytes = readBytes(name);
        // The bytes are kept as a string so that whole frames compare with == and can go into a
        // std::set.
        frames.emplace_back(bytes.begin(), bytes.end());
    }
    return frames;
}

// Runs ffprobe on the first video stream and returns what it prints, as bare comma-separated
// values. With -count_frames it decodes the stream, so nb_read_frames is a real count and not what
// the container claims. A pipe that cannot be opened gives an empty string.
std::string probe(const std::string& video, const std::string& entries)
{
    FILE* pipe = popen(("ffprobe -v error -count_frames -select_streams v:0 -show_entries " + entries +
                        " -of csv=p=0 " + video)
                           .c_str(),
                       "r");
    std::string out;
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    if (pipe)
        pclose(pipe);
    return out;
}

// The shell returns 0 only when both programs are found, as && joins the two lookups.
bool haveFfmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1 && command -v ffprobe >/dev/null 2>&1") == 0; }

TEST(TimeLapse, FramesStartBlackChangeEveryFrameAndHoldTheEnd)
{
    ScratchFolder dir;
    const std::string frames = dir.file("frames");
    auto run = runDaubery("render " + kLake + " --frames " + frames + " --screen 320x240 --seconds 6 --fps 20");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto all = readFrames(frames);
    const std::size_t hold = 40;  // 2 seconds at 20 frames a second
    ASSERT_GT(all.size(), hold + 36);
    // At most 161 files: 120 steps of painting, the black frame at the start and the 40 held ones.
    // Fewer is allowed, down to 77.
    EXPECT_LE(all.size(), 6u * 20 + 1 + hold);

    // The first frame is the black screen: the first of a macro with nothing to
    // play, whose only other frames are the logo's hold.
    writeBytes(dir.file("blank.bcm"), {0xFF, 0xFF, 0});
    ASSERT_EQ(runDaubery("render " + dir.file("blank.bcm") + " --frames " + dir.file("blank") +
                         " --screen 320x240 --fps 20 --quiet")
                  .exitCode,
              0);
    auto blank = readFrames(dir.file("blank"));
    // One black frame and the 40 held ones, 41 in all.
    ASSERT_EQ(blank.size(), hold + 1);
    EXPECT_EQ(all.front(), blank.front());
    EXPECT_NE(blank.front(), blank.back());

    // The finished screen is held; before the hold every frame shows a change.
    const std::size_t painting = all.size() - hold + 1;
    for (std::size_t i = painting; i < all.size(); ++i)
        EXPECT_EQ(all[i], all.back()) << i;
    for (std::size_t i = 1; i < painting; ++i)
        EXPECT_NE(all[i], all[i - 1]) << i;
    // Neighbours that differ could still alternate between two pictures, so the different pictures
    // of the whole run are counted as well.
    std::set<std::string> distinct(all.begin(), all.end());
    EXPECT_GT(distinct.size(), 36u);

    // The folder now holds frames: refused without --force; with it, the old frames go.
    auto again = runDaubery("render " + kLake + " --frames " + frames + " --screen 320x240 --seconds 2");
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.output.find("already holds"), std::string::npos) << again.output;
    writeText(frames + "/notes.txt", "mine");
    auto forced = runDaubery("render " + kLake + " --frames " + frames + " --screen 320x240 --seconds 2 --force");
    EXPECT_EQ(forced.exitCode, 0) << forced.output;
    // readFrames counts notes.txt too, so this size is one more than the number of frames, and it
    // must still stay below that of the longer run.
    auto fewer = readFrames(frames);
    EXPECT_LT(fewer.size(), all.size());
    EXPECT_TRUE(fs::exists(frames + "/notes.txt")) << "only frames are removed";
}

// A frame decoded to RGB rows; false when it is no PNG.
bool decodeFrame(const std::string& png, png_image* image, std::vector<std::uint8_t>* pixels)
{
    *image = png_image{};
    // libpng's simplified reader wants the version set before the first call and refuses the image
    // otherwise.
    image->version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(image, png.data(), png.size()))
        return false;
    // The begin call fills in the file's own format, so RGB has to be asked for after it, and
    // before PNG_IMAGE_SIZE, which works out the buffer from width, height and format.
    image->format = PNG_FORMAT_RGB;
    pixels->resize(PNG_IMAGE_SIZE(*image));
    // A row stride of 0 means rows packed without padding, three bytes a pixel, which the index
    // sums of the callers rely on.
    return png_image_finish_read(image, nullptr, pixels->data(), 0, nullptr) != 0;
}

// The rows of a frame, decoded, that are all of one colour.
int rowsOf(const std::string& png, std::uint32_t rgb, int* width)
{
    png_image image;
    std::vector<std::uint8_t> pixels;
    // A frame that cannot be decoded gives -1 and leaves width alone. The growth check starts at
    // -1 and asks for more, so such a frame fails it.
    if (!decodeFrame(png, &image, &pixels))
        return -1;
    *width = static_cast<int>(image.width);
    int rows = 0;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        bool all = true;
        for (std::uint32_t x = 0; x < image.width && all; ++x) {
            const std::uint8_t* p = &pixels[(y * image.width + x) * 3];
            // Packs the three bytes as 0xRRGGBB: 255, 0, 0 gives 0xff0000. The first pixel of
            // another colour ends the loop over the row.
            all = (std::uint32_t{p[0]} << 16 | p[1] << 8 | p[2]) == rgb;
        }
        rows += all;
    }
    return rows;
}

TEST(TimeLapse, AFillIsUncoveredOverItsShareOfTheTime)
{
    ScratchFolder dir;
    // One opaque red TintFill over the whole picture: nearly all of the macro's work.
    writeBytes(dir.file("red.bcm"), {0x0d, 0x00, 0x00, 0x03, 0xff, 0x00, 0x00});
    auto run = runDaubery("render " + dir.file("red.bcm") + " --frames " + dir.file("f") +
                          " --screen 160x120 --seconds 2 --fps 10");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto frames = readFrames(dir.file("f"));
    const std::size_t hold = 20;
    ASSERT_GT(frames.size(), hold + 10);
    int width = 0;
    // Lower than any real count, so the first frame passes with no red row at all.
    int previous = -1;
    // Stops before the held frames, where the count no longer has to grow. The sum i + hold avoids
    // an unsigned subtraction, which would wrap for a list shorter than the hold.
    for (std::size_t i = 0; i + hold < frames.size(); ++i) {
        int red = rowsOf(frames[i], 0xff0000u, &width);
        EXPECT_GT(red, previous) << "frame " << i << " uncovers more rows than the one before";
        previous = red;
    }
    EXPECT_EQ(width, 160);
    EXPECT_EQ(rowsOf(frames.front(), 0xff0000u, &width), 0);
}

// Pixels of a frame, decoded, that are not black.
int paintedPixels(const std::string& png)
{
    png_image image;
    std::vector<std::uint8_t> pixels;
    if (!decodeFrame(png, &image, &pixels))
        return -1;
    int painted = 0;
    // A pixel counts once when at least one of its three channels is not 0.
    for (std::size_t i = 0; i < pixels.size(); i += 3)
        painted += pixels[i] || pixels[i + 1] || pixels[i + 2];
    return painted;
}

TEST(TimeLapse, AStrokeGrowsAlongItsPath)
{
    ScratchFolder dir;
    // One stroke of 41 points across a black 640 x 480 picture.
    std::string text = "PaintBrush style=0(\"Solid\") shape=0 customShape=\"\" hasPressure=0 size=20 feather=0 "
                       "resolution=100 transparency=0 mergeMode=0 color=rgb(255,255,255) points=[";
    // The points run from (100,240) for i = 0 to (500,240) for i = 40, ten apart.
    for (int i = 0; i <= 40; ++i) {
        text += '(';
        text += std::to_string(100 + 10 * i);
        text += ",240) ";
    }
    text += "]\n";
    writeText(dir.file("stroke.txt"), text);
    ASSERT_EQ(runDaubery("asm " + dir.file("stroke.txt") + " -o " + dir.file("stroke.bcm")).exitCode, 0);
    auto run = runDaubery("render " + dir.file("stroke.bcm") + " --frames " + dir.file("f") +
                          " --screen 640x480 --seconds 2 --fps 10");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto frames = readFrames(dir.file("f"));
    const std::size_t hold = 20;
    ASSERT_GT(frames.size(), hold + 5) << "the stroke shows in several steps";
    int previous = -1;
    for (std::size_t i = 0; i + hold < frames.size(); ++i) {
        int painted = paintedPixels(frames[i]);
        EXPECT_GT(painted, previous) << "frame " << i;
        previous = painted;
    }
}

TEST(TimeLapse, VideosHaveTheFramesTheirLengthAndSize)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh installs it)";
    ScratchFolder dir;
    for (const char* kind : {"mp4", "webm", "gif"}) {
        SCOPED_TRACE(kind);
        const std::string video = dir.file(std::string("lake.") + kind);
        const std::string frames = dir.file(std::string("frames-") + kind);
        // One run writes both outputs, so the frames in the folder can be held against those in
        // the video.
        auto run = runDaubery("render " + kLake + " --video " + video + " --frames " + frames +
                              " --screen 320x240 --seconds 5 --fps 25");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::size_t count = readFrames(frames).size();
        // The hold takes 50 frames, two seconds at 25 a second; the painting must add more than
        // 36.
        EXPECT_GT(count, 50u + 36u);

        int width = 0, height = 0, decoded = 0;
        std::string size = probe(video, "stream=width,height,nb_read_frames");
        // The answer is one line such as 320,240,176. Three conversions show that all the fields
        // came as numbers.
        ASSERT_EQ(std::sscanf(size.c_str(), "%d,%d,%d", &width, &height, &decoded), 3) << size;
        EXPECT_EQ(width, 320);
        EXPECT_EQ(height, 240);
        EXPECT_EQ(static_cast<std::size_t>(decoded), count);
        // std::stod throws when ffprobe printed no number, which also fails the test.
        double duration = std::stod(probe(video, "format=duration"));
        // At 25 frames a second 176 frames last 7.04 seconds. The tolerance is a little under four
        // frames.
        EXPECT_NEAR(duration, count / 25.0, 0.15);
    }
}

TEST(TimeLapse, WithoutFfmpegTheVideoIsRefusedClearly)
{
    ScratchFolder dir;
    // PATH changes for this one command, so the program finds no ffmpeg while the test process
    // keeps its own PATH. The pipe carries standard output only, hence 2>&1 for the error message.
    std::string command = "PATH=/nonexistent " + std::string(DAUBERY_BINARY) + " render " + kLake + " --video " +
                          dir.file("v.mp4") + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    // pclose returns a wait status, from which WEXITSTATUS takes the exit code.
    int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the output begins with these words.
    EXPECT_EQ(output.rfind("daubery render: --video needs the ffmpeg program", 0), 0u) << output;
    EXPECT_FALSE(fs::exists(dir.file("v.mp4")));
}

} // namespace
