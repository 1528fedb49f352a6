// Profile strings: the install folder's entry in daubery.ini, and the folder search.

#include "platform/directory.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// The process id in the name keeps test programs that run at the same time apart. SetUp clears the
// folder too, because a run that died leaves its files behind and a later process can get the same
// id.
struct ProfileTest : ::testing::Test {
    std::filesystem::path folder;
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("daubery-profile-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string file(const std::string& name) const { return (folder / name).string(); }
    static std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(ProfileTest, ReadsTheEntryOfItsSectionOnly)
{
    // The decoy under [Other] comes first, and the wanted line differs in letter case and has
    // blanks, quotes and a carriage return around its value. The bare path comes back only if
    // section matching and trimming both work.
    std::ofstream(file("daubery.ini")) << "; comment\n[Other]\nInstallPath=/wrong\n[daubery]\n"
                                          "  installpath =  \"/home/me/Art\"  \r\nNext=1\n";
    EXPECT_EQ(platform::readProfileString(file("daubery.ini"), "Daubery", "InstallPath", "", 259), "/home/me/Art");
    EXPECT_EQ(platform::readProfileString(file("daubery.ini"), "Daubery", "Missing", "dflt", 259), "dflt");
    // The last argument caps the characters returned: 5 of "/home/me/Art" leaves "/home".
    EXPECT_EQ(platform::readProfileString(file("daubery.ini"), "Daubery", "InstallPath", "", 5), "/home");
    EXPECT_EQ(platform::readProfileString(file("none.ini"), "Daubery", "InstallPath", "x", 259), "x");
}

TEST_F(ProfileTest, WritingKeepsTheOtherLines)
{
    const std::string path = file("daubery.ini");
    ASSERT_TRUE(platform::writeProfileString(path, "Daubery", "InstallPath", "/a"));
    EXPECT_EQ(read(path), "[Daubery]\nInstallPath=/a\n");
    std::ofstream(path) << "; mine\n[Daubery]\nOther=1\n\n[Later]\nX=2\n";
    ASSERT_TRUE(platform::writeProfileString(path, "daubery", "InstallPath", "/b"));
    // The new entry goes to the end of its section, behind the blank line and just before [Later].
    // The header keeps its own spelling.
    EXPECT_EQ(read(path), "; mine\n[Daubery]\nOther=1\n\nInstallPath=/b\n[Later]\nX=2\n");
    ASSERT_TRUE(platform::writeProfileString(path, "Daubery", "installpath", "/c"));
    // An existing entry is replaced where it stands and takes the name's spelling from the latest
    // call.
    EXPECT_EQ(read(path), "; mine\n[Daubery]\nOther=1\n\ninstallpath=/c\n[Later]\nX=2\n");
    EXPECT_EQ(platform::readProfileString(path, "Daubery", "InstallPath", "", 259), "/c");
}

TEST_F(ProfileTest, FolderSearchFindsMacroFilesInNameOrder)
{
    // The suffix must end the name, in either letter case, and something must stand before it, so
    // "c.bcm.txt" and ".bcm" are left out. So is the folder made below.
    for (const char* name : {"b.bcm", "A.BCM", "c.bcm.txt", "notes.txt", ".bcm"})
        std::ofstream(file(name)) << "x";
    std::filesystem::create_directories(folder / "dir.bcm");
    EXPECT_EQ(platform::findFiles(folder.string(), ".bcm"), (std::vector<std::string>{"A.BCM", "b.bcm"}));
    EXPECT_TRUE(platform::findFiles(file("missing"), ".bcm").empty());
}

} // namespace
