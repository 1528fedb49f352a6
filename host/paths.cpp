/*
 * Works out the folders and file paths the saver uses. Per-user folders come from the environment,
 * falling back step by step to a fixed default, while the program's folder is searched for once
 * and then kept unless an override is set. A name placed in a folder first loses its own folder
 * part, so the result lies directly in that folder.
 */
#include "host/paths.h"

#include "platform/profile.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace host {
namespace {

constexpr const char* kProgramName = "daubery";
constexpr std::size_t kInstallPathMaxChars = 259;

// The override shared by programFolder and setProgramFolder; empty means none is set.
std::string& programFolderOverride()
{
    static std::string folder;
    return folder;
}

// Tries HOME, then the user's passwd entry, then /tmp. A relative HOME is passed over, as its
// meaning would change with the working directory.
std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home == '/')
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/tmp";
}

// The variable when it holds an absolute path, else the default below $HOME.
std::string xdgFolder(const char* variable, const char* belowHome)
{
    const char* value = std::getenv(variable);
    std::string base = value && *value == '/' ? std::string(value) : homeFolder() + "/" + belowHome;
    // Trailing slashes go before the join: "/cfg//" gives "/cfg/daubery".
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/" + kProgramName;
}

// An empty folder becomes "/", the root, so callers for whom empty means unset test for that
// first.
std::string withSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string fileNameOf(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string findProgramFolder()
{
    std::error_code ec;
    // On Linux this link names the running executable. With the error code a failure does not
    // throw, and the working directory is used instead.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return withSlash(std::filesystem::current_path(ec).string());
    std::filesystem::path bin = exe.parent_path();
    // The installed layout is tried before the build tree's.
    for (const auto& candidate : {bin / ".." / "share" / kProgramName / "art", bin / "art"}) {
        if (std::filesystem::is_directory(candidate, ec))
            return withSlash(candidate.lexically_normal().string());
    }
    return withSlash(bin.string());
}

} // namespace

std::string configFolder() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }
std::string stateFolder() { return xdgFolder("XDG_STATE_HOME", ".local/state"); }
std::string dataFolder() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

std::string settingsFilePath() { return configFolder() + "/settings.reg"; }
std::string profileFilePath() { return configFolder() + "/daubery.ini"; }
std::string userArtFolder() { return dataFolder() + "/art/"; }
std::string exportsFolder() { return dataFolder() + "/exports/"; }

std::string programFolder()
{
    // Tested before the kept result, so an override works even after a search, and clearing it
    // brings the found folder back.
    if (!programFolderOverride().empty())
        return programFolderOverride();
    static const std::string found = findProgramFolder();
    return found;
}

void setProgramFolder(const std::string& folder)
{
    programFolderOverride() = folder.empty() ? std::string() : withSlash(folder);
}

std::string installFolderSetting()
{
    return platform::readProfileString(profileFilePath(), "Daubery", "InstallPath", "", kInstallPathMaxChars);
}

std::string placeInInstallFolder(const std::string& name)
{
    std::string folder = installFolderSetting();
    if (folder.empty())
        return placeInProgramFolder(name);
    return withSlash(folder) + fileNameOf(name);
}

std::string placeInProgramFolder(const std::string& name) { return programFolder() + fileNameOf(name); }

std::string folderOf(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string baseNameOf(const std::string& path)
{
    // The folder goes first, so a dot in it is not taken for an extension: "/art.d/sunset" gives
    // "sunset".
    std::string name = fileNameOf(path);
    std::size_t dot = name.find_last_of('.');
    // Only the last extension is cut ("a.b.bcm" gives "a.b"), and a leading dot is part of the
    // name.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace host
