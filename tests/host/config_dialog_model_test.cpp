// The configuration dialog's behaviour without its window, and the program's bitmaps.

#include "host_fixture.h"

#include "host/bitmap_resources.h"
#include "host/config_dialog_model.h"

#include <set>

namespace {

using host_test::HostFixture;
using host_test::writeMacro;
using DialogModelTest = HostFixture;

// Builds a dialog model from macro files and stored settings, changes it as button presses would,
// and checks what reaches the settings file. openConfigDialog fills the model and the shared art
// list, the percentage and selection functions edit the model, and pressOk either refuses with an
// outcome or writes everything back and empties the list. The fixture supplies the folders and
// settings that these calls read. The Bitmaps tests need no fixture: they check the built-in
// pictures pixel by pixel and feed decodeBmp a hand-made file.
TEST_F(DialogModelTest, OpensWithSortedLinesAndTheSettings)
{
    writeMacro(programArt("a.bcm"), "harbour");
    writeMacro(programArt("b.bcm"), "Evening");
    writeMacro(programArt("c.bcm"), "garden");
    // 0x1e is 30, below the lowest percentage OK accepts. The MacroList entry of 0 deselects
    // c.bcm, while a.bcm has no entry and so comes up selected.
    writeSettings("\"iPercent\"=dword:0000001e\n\"DelayTime\"=dword:00000005\n\"IdleMinutes\"=dword:00000003\n"
                  "[HKEY_CURRENT_USER\\Software\\Quenvale\\Festovia\\Daubery\\MacroList]\n\"" +
                  programArt("c.bcm") + "\"=dword:00000000\n");
    auto model = host::openConfigDialog();
    EXPECT_FALSE(model.noArt);
    ASSERT_EQ(model.lines.size(), 3u);
    // Lines are ordered by title, not by file name: a.bcm holds "harbour" and comes last.
    EXPECT_EQ(model.lines[0].displayName, "Evening");
    EXPECT_EQ(model.lines[1].displayName, "garden");
    EXPECT_FALSE(model.lines[1].selected);
    EXPECT_EQ(model.lines[2].displayName, "harbour");
    EXPECT_TRUE(model.lines[2].selected);
    EXPECT_EQ(model.percent, 30); // shown as stored, outside the range
    EXPECT_EQ(model.delaySeconds, 5);
    // PaintSeconds is absent from the settings written above, so 60 is the default.
    EXPECT_EQ(model.paintSeconds, 60);
    EXPECT_EQ(model.idleMinutes, 3);
}

TEST_F(DialogModelTest, NoArtWarns)
{
    auto model = host::openConfigDialog();
    EXPECT_TRUE(model.noArt);
    EXPECT_TRUE(model.lines.empty());
}

TEST_F(DialogModelTest, PercentageStepsStayInRange)
{
    host::ConfigDialogModel model;
    struct Step {
        int start, delta, result;
    };
    // The limit applies to the result of the step, not to the start: 30 + 5 is 35 and becomes 40,
    // 120 - 5 is 115 and becomes 100.
    for (auto [start, delta, result] : {Step{100, 5, 100}, Step{95, 5, 100}, Step{40, -5, 40}, Step{45, -5, 40},
                                        Step{30, 5, 40}, Step{120, -5, 100}, Step{70, -5, 65}}) {
        SCOPED_TRACE(std::to_string(start) + " " + std::to_string(delta));
        model.percent = start;
        host::stepPercent(model, delta);
        EXPECT_EQ(model.percent, result);
    }
    // The spinner runs against the percentage. These figures fit 140 minus the position: 60 gives
    // 80 and converts back to 60, while 0 would give 140 and is held at 100.
    host::setPercentFromSpinner(model, 60);
    EXPECT_EQ(model.percent, 80);
    EXPECT_EQ(host::spinnerPosition(model), 60);
    host::setPercentFromSpinner(model, 0);
    EXPECT_EQ(model.percent, 100);
}

TEST_F(DialogModelTest, OkOutsideTheRangeSetsTheLimitAndWritesNothing)
{
    struct Case {
        int percent;
        host::OkOutcome outcome;
        int after;
    };
    for (auto [percent, outcome, after] : {Case{30, host::OkOutcome::BelowMinimum, 40},
                                           Case{120, host::OkOutcome::AboveMaximum, 100}}) {
        host::ConfigDialogModel model;
        model.percent = percent;
        EXPECT_EQ(host::pressOk(model), outcome);
        EXPECT_EQ(model.percent, after);
        // A refused press must not even create the file, so no settings file may exist when a case
        // begins.
        EXPECT_FALSE(std::filesystem::exists(host::settingsFilePath()));
        // Pressed again, the dialog saves the limit.
        EXPECT_EQ(host::pressOk(model), host::OkOutcome::Saved);
        EXPECT_EQ(host::readSetting("iPercent", 0), after);
        // Without this the file saved by the first case would fail the second case's check that
        // nothing was written.
        std::filesystem::remove(host::settingsFilePath());
    }
}

TEST_F(DialogModelTest, OkWritesSelectionsAndStartsAgainAtTheFirst)
{
    writeMacro(programArt("a.bcm"), "A");
    writeMacro(programArt("b.bcm"), "B");
    // A place other than 0, so that the reset done by a successful save can be seen.
    host::writeSetting("iMacroNum", 5);
    auto model = host::openConfigDialog();
    host::deselectAll(model);
    EXPECT_FALSE(model.lines[0].selected || model.lines[1].selected);
    host::selectAll(model);
    model.lines[0].selected = false;
    model.percent = 65;
    model.paintSeconds = 0;
    ASSERT_EQ(host::pressOk(model), host::OkOutcome::Saved);
    EXPECT_EQ(host::readSetting("iMacroNum", -1), 0);
    EXPECT_EQ(host::readSetting("iPercent", -1), 65);
    EXPECT_EQ(host::readSetting("DelayTime", -1), 15);
    EXPECT_EQ(host::readSetting("PaintSeconds", -1), 0);
    EXPECT_EQ(host::readSetting("IdleMinutes", -1), 10) << "the default, written as the dialog shows it";
    EXPECT_EQ(host::readSubkeyInt("MacroList", programArt("a.bcm"), -1), 0);
    EXPECT_EQ(host::readSubkeyInt("MacroList", programArt("b.bcm"), -1), 1);
    // Opening the dialog filled the shared list; a successful save empties it.
    EXPECT_TRUE(host::artList().empty());
}

TEST_F(DialogModelTest, OkThatCannotSaveSaysSoAndKeepsTheDialog)
{
    writeMacro(programArt("a.bcm"), "A");
    auto model = host::openConfigDialog();
    // A plain file used as the configuration home: no folder can be made below it, so the save
    // must fail.
    host_test::writeFile(path("blocked"), "not a folder");
    ::setenv("XDG_CONFIG_HOME", path("blocked").c_str(), 1);
    EXPECT_EQ(host::pressOk(model), host::OkOutcome::NotSaved);
    EXPECT_FALSE(host::artList().empty());
    ::setenv("XDG_CONFIG_HOME", path("config").c_str(), 1);
    // The same model is pressed again, which shows that the failed save left it fit to be saved.
    EXPECT_EQ(host::pressOk(model), host::OkOutcome::Saved);
}

TEST_F(DialogModelTest, VersionText)
{
    // Searching backwards from position 0 can match at the start alone, so this is a test for the
    // prefix.
    EXPECT_EQ(host::versionText().rfind("Daubery(tm) Version ", 0), 0u);
    EXPECT_GT(host::versionText().size(), std::string("Daubery(tm) Version ").size());
}

// Collects the distinct RGB triples of a picture, whose rows follow each other without padding.
std::set<std::vector<std::uint8_t>> coloursOf(const image::RgbPicture& image)
{
    std::set<std::vector<std::uint8_t>> colours;
    for (std::size_t i = 0; i + 2 < image.pixels.size(); i += 3)
        colours.insert({image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]});
    return colours;
}

TEST(Bitmaps, LogoIsKeyGreenAndOneInk)
{
    image::RgbPicture logo = host::bitmapResource(host::kLogoBitmap);
    ASSERT_EQ(logo.width, 344);
    ASSERT_EQ(logo.height, 47);
    auto colours = coloursOf(logo);
    // Exactly two colours means no blended edge pixels, which would differ from the key and so be
    // stamped as ink.
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_TRUE(colours.count({0, 255, 0}));
    // The corners are transparent.
    EXPECT_EQ(std::vector<std::uint8_t>(logo.pixels.begin(), logo.pixels.begin() + 3),
              (std::vector<std::uint8_t>{0, 255, 0}));
}

TEST(Bitmaps, DialogPictureOnWhite)
{
    image::RgbPicture picture = host::dialogPictureRgb();
    ASSERT_EQ(picture.width, 196);
    ASSERT_EQ(picture.height, 48);
    auto at = [&](int x, int y) {
        // Three bytes a pixel, 196 pixels a row: (195, 47) starts at (47 * 196 + 195) * 3 = 28221,
        // the last triple of 28224 bytes.
        const auto* p = &picture.pixels[(static_cast<std::size_t>(y) * 196 + x) * 3];
        return std::vector<std::uint8_t>{p[0], p[1], p[2]};
    };
    for (auto [x, y] : {std::pair{0, 0}, {195, 0}, {0, 47}, {195, 47}})
        EXPECT_EQ(at(x, y), (std::vector<std::uint8_t>{255, 255, 255}));
    EXPECT_GT(coloursOf(picture).size(), 2u);
}

TEST(Bitmaps, DecoderReadsBothRowOrdersAndRejectsWhatItCannot)
{
    // 2 x 2, 24 bits, bottom row first: blue, green over red, white.
    std::vector<std::uint8_t> bmp = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0,
                                     2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0};
    // Fills the rest of the 14 + 40 header bytes with zeros, so that pixels start at 54 as the
    // header says.
    bmp.resize(54, 0);
    // Pixels are stored blue, green, red, and a row of 6 bytes is padded to a multiple of 4, here
    // 8.
    for (std::uint8_t b : {0, 0, 255, 255, 255, 255, 0, 0}) // red, white, pad
        bmp.push_back(b);
    for (std::uint8_t b : {255, 0, 0, 0, 255, 0, 0, 0}) // blue, green, pad
        bmp.push_back(b);
    auto image = host::decodeBmp(bmp);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels, (std::vector<std::uint8_t>{0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}));
    bmp[22] = 0xFE; // height -2: rows top first
    bmp[23] = bmp[24] = bmp[25] = 0xFF;
    image = host::decodeBmp(bmp);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels, (std::vector<std::uint8_t>{255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0}));
    auto shortFile = bmp;
    // Leaves 6 of the 16 pixel bytes that the header promises.
    shortFile.resize(60);
    EXPECT_FALSE(host::decodeBmp(shortFile));
    bmp[30] = 1; // compressed
    EXPECT_FALSE(host::decodeBmp(bmp));
}

} // namespace
