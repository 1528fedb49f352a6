// The art list: folders, display names cached in the settings, selections and
// duplicates.

#include "host_fixture.h"

#include "host/art_list.h"
#include "host/settings.h"

namespace {

using host_test::HostFixture;
using host_test::writeMacro;
using ArtListTest = HostFixture;

// Exercises the art search on macro files that each test writes into the fixture's own folders,
// then checks the resulting list and what the settings hold afterwards. A build lists the files
// folder by folder, gives each a display name and a selection, and stores both in the settings
// unless told not to. The files and settings must therefore be written before the build, and a
// name stored by one build affects the next.
TEST_F(ArtListTest, NewFilesAreSelectedAndRecorded)
{
    writeMacro(programArt("b-lake.bcm"), "Evening Lake");
    writeMacro(programArt("a-untitled.bcm"), nullptr);
    writeMacro(programArt("c-empty.bcm"), "");
    host_test::writeFile(programArt("notes.txt"), "x");
    writeMacro(programArt("line\nend.bcm"), "Cannot be recorded");
    ASSERT_TRUE(host::buildArtList());
    ASSERT_EQ(host::artList().size(), 3u);
    // The order follows the file names, not the titles shown. A missing title and an empty one
    // both fall back to the file name without its extension.
    EXPECT_EQ(displayNames(), (std::vector<std::string>{"a-untitled", "Evening Lake", "c-empty"}));
    for (const auto& entry : host::artList()) {
        SCOPED_TRACE(entry.path);
        EXPECT_EQ(entry.selected, 1);
        EXPECT_EQ(host::readSubkeyInt("MacroList", entry.path, -1), 1);
        // The name is cached under the file's base name, while the selection above is kept under
        // the full path.
        EXPECT_EQ(host::readSubkeyString(host::baseNameOf(entry.path), "MacroName", 260), entry.displayName);
    }
    EXPECT_EQ(host::artList()[1].path, programArt("b-lake.bcm"));
}

TEST_F(ArtListTest, CachedNameAndStoredSelectionWin)
{
    writeMacro(programArt("lake.bcm"), "Evening Lake");
    ASSERT_TRUE(host::buildArtList());
    // The file's title changes after the first build has cached the old one, so only the cache can
    // still supply "Evening Lake".
    writeMacro(programArt("lake.bcm"), "Morning Lake");
    host::writeSubkeyInt("MacroList", programArt("lake.bcm"), 0);
    ASSERT_TRUE(host::buildArtList());
    EXPECT_EQ(host::artList()[0].displayName, "Evening Lake");
    EXPECT_EQ(host::artList()[0].selected, 0);
}

TEST_F(ArtListTest, FoldersInOrderAndInstallPathStringsOnly)
{
    setInstallFolder(path("install"));
    writeMacro(path("install/one.bcm"), "One");
    writeMacro(programArt("shipped.bcm"), "Shipped"); // not searched once an install folder is set
    writeMacro(path("data/daubery/art/mine.bcm"), "Mine");
    writeMacro(path("extra/two.bcm"), "Two");
    writeMacro(path("ignored/three.bcm"), "Three");
    // Only the first of these four values adds a folder: the second is a number, the third has
    // another type, and the last lacks "Path" in its name.
    writeSettings("\"InstallPath2\"=\"" + path("extra") + "\"\n"
                  "\"installpathX\"=dword:00000001\n"
                  "\"INSTALLPATH3\"=hex(2):2f,00\n"
                  "\"Install\"=\"" + path("ignored") + "\"\n");
    ASSERT_TRUE(host::buildArtList());
    EXPECT_EQ(displayNames(), (std::vector<std::string>{"One", "Mine", "Two"}));
}

TEST_F(ArtListTest, DuplicateNamesLeaveOneEntry)
{
    // The same file name in two folders shares one cached display name.
    setInstallFolder(path("install"));
    writeMacro(path("install/sunset.bcm"), "Sunset");
    writeMacro(path("extra/sunset.bcm"), "Another Title");
    // Different titles, but the same name cached for both base names.
    writeMacro(path("extra/x.bcm"), "X");
    writeMacro(path("extra/y.bcm"), "Y");
    // The cached names are put in place before the build, so the titles X and Y are not used and
    // the two entries collide.
    writeSettings("\"InstallPath2\"=\"" + path("extra") + "\"\n"
                  "[HKEY_CURRENT_USER\\Software\\Quenvale\\Festovia\\Daubery\\x]\n\"MacroName\"=\"Same\"\n"
                  "[HKEY_CURRENT_USER\\Software\\Quenvale\\Festovia\\Daubery\\y]\n\"MacroName\"=\"Same\"\n");
    ASSERT_TRUE(host::buildArtList());
    EXPECT_EQ(displayNames(), (std::vector<std::string>{"Sunset", "Same"}));
    // The entry found first stays: the install folder comes before the extra one, and x before y
    // within a folder.
    EXPECT_EQ(host::artList()[0].path, path("install/sunset.bcm"));
    EXPECT_EQ(host::artList()[1].path, path("extra/x.bcm"));
}

TEST_F(ArtListTest, ReadOnlySearchWritesNothing)
{
    writeMacro(programArt("lake.bcm"), "Evening Lake");
    ASSERT_TRUE(host::buildArtList({{}, false}));
    EXPECT_EQ(host::artList()[0].displayName, "Evening Lake");
    EXPECT_FALSE(std::filesystem::exists(host::settingsFilePath()));
    // A folder given here replaces the usual ones: the build fails although lake.bcm is still in
    // the program's art folder.
    EXPECT_FALSE(host::buildArtList({{path("nothing-here")}, false}));
}

TEST_F(ArtListTest, FindArtByNameOrFileName)
{
    writeMacro(programArt("evening-lake.bcm"), "Evening Lake");
    writeMacro(programArt("harbour.bcm"), "Harbour Lights");
    EXPECT_EQ(host::findArtByName("evening lake"), programArt("evening-lake.bcm"));
    // The display name is "Harbour Lights", so this match comes from the file name, without its
    // extension and ignoring case.
    EXPECT_EQ(host::findArtByName("HARBOUR"), programArt("harbour.bcm"));
    EXPECT_EQ(host::findArtByName("harbour.bcm"), programArt("harbour.bcm"));
    EXPECT_EQ(host::findArtByName("Garden"), std::nullopt);
    writeMacro(path("own/garden.bcm"), "Garden Window");
    EXPECT_EQ(host::findArtByName("garden window", {path("own")}), path("own/garden.bcm"));
    EXPECT_FALSE(std::filesystem::exists(host::settingsFilePath()));
}

TEST_F(ArtListTest, TitleIsCutAtItsZeroAndAShortFileHasNone)
{
    writeMacro(path("t.bcm"), std::string("Lake\0junk", 9).c_str());
    // The header announces 5 title bytes but only 3 follow, so 3 + 5 exceeds the 6 bytes of the
    // file and no title is given.
    host_test::writeFile(path("u.bcm"), std::string("\xFF\xFF\x05" "Lak", 6));
    EXPECT_EQ(host::readMacroTitle(path("t.bcm")), "Lake");
    EXPECT_EQ(host::readMacroTitle(path("u.bcm")), std::nullopt);
    EXPECT_EQ(host::readMacroTitle(path("missing.bcm")), std::nullopt);
}

} // namespace
