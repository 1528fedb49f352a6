/*
 * Helpers that read and write whole files, and a fixture that gives a test its own folder tree.
 * SetUp makes the tree first, then points the environment and the program folder at it, and drops
 * the settings store and art list an earlier test may have left. The writing helpers ask the host
 * code for its paths, so the files land where that code looks under the current environment.
 * Environment, store and list belong to the process, so two such tests cannot run in one process
 * at the same time.
 */
#pragma once
// A private home for one test: the XDG folders, the program's folder and the
// settings store all point into a fresh folder that is removed afterwards.

#include "host/art_list.h"
#include "host/paths.h"
#include "host/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace host_test {

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, so a test that must tell missing from
    // empty checks for existence itself.
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A macro file whose header carries `title` (none when null), followed by `body`.
inline void writeMacro(const std::string& path, const char* title, const std::string& body = {})
{
    std::string bytes;
    if (title) {
        bytes += "\xFF\xFF";
        // One byte holds the length, so a title may have at most 255 bytes. The title "ab" gives
        // FF FF 02 61 62.
        bytes += static_cast<char>(std::char_traits<char>::length(title));
        bytes += title;
    }
    writeFile(path, bytes + body);
}

struct HostFixture : ::testing::Test {
    std::filesystem::path root;
    std::string savedHome;

    void SetUp() override
    {
        // A test may point HOME elsewhere; TearDown puts this value back.
        if (const char* home = std::getenv("HOME"))
            savedHome = home;
        static int counter = 0;
        // The process id keeps parallel runs apart, the counter the tests within one process.
        root = std::filesystem::temp_directory_path() /
               ("daubery-host-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "program");
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
        host::setProgramFolder((root / "program").string());
        host::resetSettingsStore();
        host::clearArtList();
    }
    void TearDown() override
    {
        host::clearArtList();
        host::resetSettingsStore();
        host::setProgramFolder("");
        ::setenv("HOME", savedHome.c_str(), 1);
        std::filesystem::remove_all(root);
    }

    std::string path(const std::string& relative) const { return (root / relative).string(); }
    std::string programArt(const std::string& name) const { return path("program/" + name); }
    std::string settingsText() const { return readFile(host::settingsFilePath()); }
    void writeSettings(const std::string& valueLines) const
    {
        writeFile(host::settingsFilePath(),
                  "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quenvale\\Festovia\\Daubery]\n" + valueLines);
    }
    void setInstallFolder(const std::string& folder) const
    {
        writeFile(host::profileFilePath(), "[Daubery]\nInstallPath=" + folder + "\n");
    }
    static std::vector<std::string> displayNames()
    {
        std::vector<std::string> names;
        for (const auto& e : host::artList())
            names.push_back(e.displayName);
        return names;
    }
};

} // namespace host_test
