// The settings: values and their defaults, the install folder, and a settings file
// that cannot be read in full.

#include "host_fixture.h"

#include "host/paths.h"
#include "host/settings.h"

namespace {

using host_test::HostFixture;
using SettingsTest = HostFixture;

TEST_F(SettingsTest, EmptyStoreGivesTheDefaults)
{
    // Nothing has been stored yet, so each field must hold the default that loadSettings supplies,
    // while readSetting below returns the default its caller passes.
    host::PlayerSettings s = host::loadSettings();
    EXPECT_EQ(s.macroNum, 0);
    EXPECT_EQ(s.percent, 100);
    EXPECT_EQ(s.delayTime, 15);
    EXPECT_EQ(s.saveBitmaps, 0);
    EXPECT_EQ(s.paintSeconds, 60);
    EXPECT_EQ(host::readSetting("bLog", 0), 0);
    EXPECT_EQ(host::loadIdleMinutes(), 10);
    EXPECT_FALSE(std::filesystem::exists(host::settingsFilePath())); // reading writes nothing
    host::writeSetting("iMacroNum", 3);
    // The first write creates the file, and the number is stored as a dword of eight hex digits.
    EXPECT_NE(settingsText().find("\"iMacroNum\"=dword:00000003"), std::string::npos);
}

TEST_F(SettingsTest, ValuesAreReadAsUpToFourBytesOfAnyType)
{
    writeSettings("\"iPercent\"=hex:01,02,03,04,05,06,07,08\n" // longer than 4 bytes: the default
                  "\"DelayTime\"=hex:05,00\n"                  // 2 bytes over the default's bytes
                  "\"iMacroNum\"=\"7\"\n"                      // a string of 2 bytes: '7' and its zero
                  "\"bSaveBitmaps\"=hex(7):01,00,00,00\n"
                  "\"PaintSeconds\"=dword:fffffff6\n");        // negative: as fast as possible
    host::PlayerSettings s = host::loadSettings();
    EXPECT_EQ(s.percent, 100);
    EXPECT_EQ(s.delayTime, 5);
    // The two stored bytes 05 00 replace the low half of the default, lowest byte first: 0x3344
    // becomes 0x0005 and 0x1122 stays. With the default 15 the upper bytes are zero already, which
    // is why delayTime above is plainly 5.
    EXPECT_EQ(host::readSetting("DelayTime", 0x11223344), 0x11220005);
    EXPECT_EQ(s.macroNum, '7');
    // The value type is ignored: the four bytes 01 00 00 00 count as the number 1 even under
    // hex(7).
    EXPECT_EQ(s.saveBitmaps, 1);
    // The dword fffffff6 is -10 as a signed number, and loadSettings raises it to 0.
    EXPECT_EQ(s.paintSeconds, 0);
}

TEST_F(SettingsTest, IdleMinutesAreHeldToADay)
{
    // Stored values are hex. 0 and -10 are raised to 1, 7 passes unchanged, 5a0 is 1440 (24 x 60)
    // and just fits, and 10000 is 65536 and is cut to 1440.
    for (auto [stored, used] : {std::pair{"00000000", 1}, std::pair{"fffffff6", 1}, std::pair{"00000007", 7},
                                std::pair{"000005a0", 1440}, std::pair{"00010000", 1440}}) {
        writeSettings(std::string("\"IdleMinutes\"=dword:") + stored + "\n");
        EXPECT_EQ(host::loadIdleMinutes(), used) << stored;
    }
}

TEST_F(SettingsTest, WritingKeepsOtherValuesAndTheirTypes)
{
    // The eight-byte iPercent cannot be read as a number, yet a write of another value has to
    // carry it over byte for byte.
    writeSettings("\"iPercent\"=hex:01,02,03,04,05,06,07,08\n\"InstallPath2\"=dword:00000001\n");
    host::writeSetting("iMacroNum", 1);
    std::string text = settingsText();
    EXPECT_NE(text.find("\"iPercent\"=hex:01,02,03,04,05,06,07,08"), std::string::npos);
    EXPECT_NE(text.find("\"InstallPath2\"=dword:00000001"), std::string::npos);
    // Another writer's change between two writes is kept.
    host::writeSetting("iMacroNum", 2);
    // The file changes between two writes, with iPercent now 0x46 = 70. The next writeSetting must
    // start from the file as it stands; merging into values kept from the write before would lose
    // the 70.
    writeSettings("\"iPercent\"=dword:00000046\n\"iMacroNum\"=dword:00000002\n");
    host::writeSetting("iMacroNum", 3);
    EXPECT_EQ(host::readSetting("iPercent", 0), 70);
    EXPECT_EQ(host::readSetting("iMacroNum", 0), 3);
}

TEST_F(SettingsTest, BatchWritesOnceAtItsEnd)
{
    {
        // The file appears when the inner scope ends and the batch is destroyed. Until then
        // readSetting has to answer from the pending values.
        host::SettingsBatch batch;
        host::writeSetting("a", 1);
        host::writeSetting("b", 2);
        EXPECT_FALSE(std::filesystem::exists(host::settingsFilePath()));
        EXPECT_EQ(host::readSetting("b", 0), 2);
    }
    EXPECT_NE(settingsText().find("\"b\"=dword:00000002"), std::string::npos);
}

TEST_F(SettingsTest, UnparsableFileIsKeptBackedUpAndReportedOnce)
{
    const std::string broken = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quenvale\\Festovia\\Daubery]\n"
                               "\"iPercent\"=dword:00000032\n\"DelayTime\"=dword:zz\n";
    host_test::writeFile(host::settingsFilePath(), broken);
    // The plain backup name is already taken, so the broken file has to go to .bak.2 and leave the
    // older backup alone.
    host_test::writeFile(host::settingsFilePath() + ".bak", "an older backup");
    // Capturing covers both reads and both writes, so a message repeated by a later call would be
    // seen.
    testing::internal::CaptureStderr();
    EXPECT_EQ(host::readSetting("iPercent", 100), 50);
    EXPECT_EQ(host::readSetting("DelayTime", 15), 15);
    host::writeSetting("iMacroNum", 1);
    host::writeSetting("iMacroNum", 2);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("line 4"), std::string::npos) << said;
    EXPECT_EQ(said.find("daubery:"), said.rfind("daubery:")) << said; // one message
    EXPECT_NE(said.find("settings.reg.bak.2"), std::string::npos) << said;
    EXPECT_EQ(host_test::readFile(host::settingsFilePath() + ".bak.2"), broken);
    EXPECT_EQ(host_test::readFile(host::settingsFilePath() + ".bak"), "an older backup");
    // The rewritten file keeps the value that could be read from the broken one.
    EXPECT_NE(settingsText().find("\"iPercent\"=dword:00000032"), std::string::npos);
    EXPECT_NE(settingsText().find("\"iMacroNum\"=dword:00000002"), std::string::npos);
}

TEST_F(SettingsTest, AFailedWriteIsToldAndTheNextGoodOneClearsIt)
{
    // A regular file stands where the parent folder should be, so making the folder below it fails
    // whatever rights the user has.
    host_test::writeFile(path("blocked"), "not a folder");
    ::setenv("XDG_CONFIG_HOME", path("blocked").c_str(), 1);
    host::writeSetting("iMacroNum", 1);
    EXPECT_NE(host::settingsSaveError().find("cannot make the folder"), std::string::npos) << host::settingsSaveError();
    EXPECT_EQ(host_test::readFile(path("blocked")), "not a folder");
    ::setenv("XDG_CONFIG_HOME", path("config").c_str(), 1);
    host::writeSetting("iMacroNum", 2);
    // A later write that succeeds empties the error text, so the text tells about the latest write
    // and not about an old failure.
    EXPECT_EQ(host::settingsSaveError(), "");
}

TEST_F(SettingsTest, InstallFolderPlacesFileNames)
{
    // With no install folder set, names are placed in the program folder.
    EXPECT_EQ(host::placeInInstallFolder("daubery.log"), path("program/daubery.log"));
    EXPECT_EQ(host::placeInInstallFolder(""), path("program/"));
    setInstallFolder("/srv/Art");
    EXPECT_EQ(host::placeInInstallFolder("daubery.log"), "/srv/Art/daubery.log");
    // The folder part of a name is dropped and its last part is kept.
    EXPECT_EQ(host::placeInInstallFolder("/somewhere/else/daubery.log"), "/srv/Art/daubery.log");
    EXPECT_EQ(host::placeInInstallFolder(""), "/srv/Art/");
    // A slash already at the end must not be doubled.
    setInstallFolder("/srv/Art/");
    EXPECT_EQ(host::placeInInstallFolder("x.bcm"), "/srv/Art/x.bcm");
    // placeInProgramFolder does not follow the install folder set above.
    EXPECT_EQ(host::placeInProgramFolder("daubery.hlp"), path("program/daubery.hlp"));
}

TEST_F(SettingsTest, XdgFoldersFallBackBelowHome)
{
    ::setenv("XDG_CONFIG_HOME", "relative/not/allowed", 1);
    ::setenv("HOME", path("home").c_str(), 1);
    // XDG variables must hold absolute paths, so the relative one is ignored and HOME/.config is
    // used. The empty XDG_STATE_HOME below counts as unset in the same way.
    EXPECT_EQ(host::settingsFilePath(), path("home/.config/daubery/settings.reg"));
    ::setenv("XDG_STATE_HOME", "", 1);
    EXPECT_EQ(host::stateFolder(), path("home/.local/state/daubery"));
    // The art folder still lies below path("data") although HOME has changed: each folder is
    // resolved from its own variable.
    EXPECT_EQ(host::userArtFolder(), path("data/daubery/art/"));
}

} // namespace
