// The real program: `daubery paint` as the user runs it, and its macro played by
// `daubery render` in a process of its own.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <sys/stat.h>

#include "host/image_file.h"
#include "paint/painter.h"
#include "paint/picture_file.h"
#include "tests/integration/program.h"

namespace paint {
namespace {

using testing_program::readBytes;
using testing_program::runDaubery;
using testing_program::ScratchFolder;

// Rings of colour on a gradient: 160 x 120 pixels, a little larger than the
// 128 x 96 document it is painted on.
image::RgbPicture rings()
{
    image::RgbPicture p = image::makeRgbPicture(160, 120);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // The cast cuts the distance from (70, 50) to a whole number before the division by
            // 12, so each ring is 12 pixels wide. At (95, 50) the distance is 25 and the ring 2:
            // even gives red 40, and not a multiple of three gives blue 200.
            const int ring = static_cast<int>(std::hypot(x - 70.0, y - 50.0)) / 12;
            std::uint8_t* px = p.at(x, y);
            px[0] = static_cast<std::uint8_t>(ring % 2 ? 220 : 40);
            px[1] = static_cast<std::uint8_t>(x + 40);
            px[2] = static_cast<std::uint8_t>(ring % 3 ? 200 : 60);
        }
    return p;
}

TEST(PaintCommand, WritesTheMacroTheRenderToolPlaysBackExactly)
{
    ScratchFolder scratch;
    const std::string input = scratch.file("rings.png");
    ASSERT_EQ(host::writePng(input, rings()), "");
    auto run = runDaubery("paint " + input + " -o " + scratch.file("rings.bcm") +
                          " --resolution 20 --strokes 150 --style pastel --seed 3 --report");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* step : {"paper", "blocking in", "fine strokes", "smears", "edges", "edge error", "time: reading"})
        EXPECT_NE(run.output.find(step), std::string::npos) << step;

    // The same picture painted here gives the same bytes.
    image::RgbPicture read;
    std::string error;
    ASSERT_TRUE(readPicture(input, &read, &error)) << error;
    // These must match the command line above, since the macros are compared byte for byte. No
    // --title was passed, so the command is expected to have used "rings", the name its input and
    // output share before the extension.
    PaintOptions options;
    options.style = Style::Pastel;
    options.strokes = 150;
    options.seed = 3;
    options.resolution = 20;
    options.title = "rings";
    Painting painting;
    // paintPicture refuses a picture that is not of the document's size, so the 160 x 120 picture
    // is first fitted to the 128 x 96 that resolution 20 gives.
    ASSERT_TRUE(paintPicture(fitPicture(read, paintWidth(20), paintHeight(20)), options, &painting, &error));
    ASSERT_EQ(readBytes(scratch.file("rings.bcm")), painting.macro);

    // A 128 x 96 screen makes the painter's own document: the render is its picture.
    run = runDaubery("render " + scratch.file("rings.bcm") + " -o " + scratch.file("rings.ppm") + " --screen 128x96");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    image::RgbPicture shown;
    ASSERT_TRUE(testing_program::readPpm(scratch.file("rings.ppm"), &shown));
    EXPECT_EQ(shown.pixels, painting.picture.pixels);

    // Any other screen scales it by the resolution fields.
    run = runDaubery("render " + scratch.file("rings.bcm") + " -o " + scratch.file("big.ppm") + " --screen 1024x768");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_TRUE(testing_program::readPpm(scratch.file("big.ppm"), &shown));
    EXPECT_EQ(shown.width, 1024);
}

// --report gives each layer's strokes and their median width and length: the
// broad layers' strokes are at least five times as long as they are wide.
TEST(PaintCommand, ReportsTheStrokesOfEachLayer)
{
    ScratchFolder scratch;
    const char* folder = std::getenv("DAUBERY_PHOTOS");
    const std::string photo =
        std::string(folder ? folder : "/usr/lib/python3/dist-packages/skimage/data") + "/chelsea.png";
    auto run = runDaubery("paint " + photo + " -o " + scratch.file("cat.bcm") + " --resolution 60 --strokes 600 --report");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    int broad = 0;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("blocking in") && !line.starts_with("large strokes"))
            continue;
        SCOPED_TRACE(line);
        // name (band)  strokes tried width length red green blue mean psnr seconds
        std::istringstream fields(line.substr(line.find(')') + 1));
        // Reading starts after the ')' that closes the band. On a line without one, find gives
        // npos, npos + 1 wraps to 0, and the extraction below stops at the layer's name and fails
        // the test.
        int strokes = 0;
        int tried = 0;
        double width = 0;
        double length = 0;
        ASSERT_TRUE(fields >> strokes >> tried >> width >> length);
        // A layer without strokes has no median width or length to judge, so it does not count as
        // broad either.
        if (strokes == 0)
            continue;
        ++broad;
        EXPECT_GE(width, 3.0);
        EXPECT_GE(length, 5.0 * width);
    }
    // Without this the test would pass on a report in which no line matched or every matching
    // layer was empty.
    EXPECT_GE(broad, 4) << run.output;
}

TEST(PaintCommand, ExitCodesAndOneLineErrors)
{
    ScratchFolder scratch;
    testing_program::writeText(scratch.file("notes.txt"), "not a picture\n");
    ASSERT_EQ(host::writePng(scratch.file("small.png"), rings()), "");
    // What follows "paint" on the command line, the exit code and a piece of the message. The
    // table expects 2 for arguments the command refuses and 1 for a picture it cannot read.
    struct Case {
        std::string args;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {"", 2, "no picture given"},
        {scratch.file("small.png"), 2, "no output given"},
        {scratch.file("small.png") + " -o x.bcm --style fresco", 2, "--style takes"},
        {scratch.file("small.png") + " -o x.bcm --strokes 0", 2, "--strokes takes"},
        {scratch.file("notes.txt") + " -o " + scratch.file("x.bcm"), 1, "is not a PNG or JPEG picture"},
        {scratch.file("gone.jpg") + " -o " + scratch.file("x.bcm"), 1, "cannot open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        auto run = runDaubery("paint " + c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        // The first newline must be the last character, so the output is one finished line. Empty
        // output would pass here, as both sides are then npos; the search above rules that out.
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
    }
    // The two cases with exit code 1 name this output, and a failed run must not create it.
    EXPECT_FALSE(std::filesystem::exists(scratch.file("x.bcm")));
}

TEST(PaintCommand, AFailedWriteKeepsTheEarlierFileAndSaysWhy)
{
    // A file size limit stands in for a full disk: the write stops part way.
    ScratchFolder scratch;
    ASSERT_EQ(host::writePng(scratch.file("rings.png"), rings()), "");
    // Far larger than the limit set below, so a file cut short or replaced under that limit cannot
    // equal it.
    std::vector<std::uint8_t> earlier(100000);
    for (std::size_t i = 0; i < earlier.size(); ++i)
        earlier[i] = static_cast<std::uint8_t>(i * 7);
    testing_program::writeBytes(scratch.file("keep.bcm"), earlier);
    // A write past the limit raises SIGXFSZ, which by default kills the program. The empty trap
    // makes the shell ignore it, the program inherits that, and the write fails with EFBIG
    // instead, whose text is the "File too large" checked below. The limit holds for this shell
    // and its children, so the test's own writes are not touched.
    auto run = testing_program::runCommand("trap '' XFSZ; ulimit -f 1; " + std::string(DAUBERY_BINARY) + " paint " +
                                           scratch.file("rings.png") + " -o " + scratch.file("keep.bcm") +
                                           " --strokes 400 2>&1");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("cannot write"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("File too large"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
    EXPECT_EQ(readBytes(scratch.file("keep.bcm")), earlier);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path), {}), 2) << "no temporary file is left";
}

TEST(PaintCommand, ReadsItsPictureOnceFromAPipeOrStandardInput)
{
    ScratchFolder scratch;
    const std::string picture = scratch.file("rings.png");
    ASSERT_EQ(host::writePng(picture, rings()), "");
    // The title is part of the macro's bytes, so it is given outright: the three runs take
    // differently named inputs and must still write the same macro.
    const std::string common = " --strokes 60 --seed 3 --title rings";
    ASSERT_EQ(runDaubery("paint " + picture + " -o " + scratch.file("file.bcm") + common).exitCode, 0);
    const std::vector<std::uint8_t> expected = readBytes(scratch.file("file.bcm"));
    ASSERT_FALSE(expected.empty());

    ASSERT_EQ(::mkfifo(scratch.file("fifo").c_str(), 0600), 0);
    // Opening a FIFO waits for its other end, so cat runs in the background while the program
    // reads. It sends the bytes once, so the program cannot go back to the start for a second
    // look. The exit status is saved before "wait", which sets a status of its own.
    auto fromFifo = testing_program::runCommand("cat " + picture + " > " + scratch.file("fifo") + " & " +
                                                DAUBERY_BINARY + " paint " + scratch.file("fifo") + " -o " +
                                                scratch.file("fifo.bcm") + common + " 2>&1; status=$?; wait; exit $status");
    EXPECT_EQ(fromFifo.exitCode, 0) << fromFifo.output;
    EXPECT_EQ(readBytes(scratch.file("fifo.bcm")), expected);

    auto fromStdin = testing_program::runCommand(std::string(DAUBERY_BINARY) + " paint - -o " +
                                                 scratch.file("stdin.bcm") + common + " < " + picture + " 2>&1");
    EXPECT_EQ(fromStdin.exitCode, 0) << fromStdin.output;
    EXPECT_EQ(readBytes(scratch.file("stdin.bcm")), expected);
}

} // namespace
} // namespace paint
