#pragma once
// Where the saver's files live: the per-user folders of the XDG base directories,
// the program's own folder (the shipped art), and the install folder of the profile.
// Paths are POSIX paths; a folder is everything up to the last '/'.

#include <string>

namespace host {

// $XDG_CONFIG_HOME/daubery, $XDG_STATE_HOME/daubery and $XDG_DATA_HOME/daubery, with
// the XDG defaults below $HOME when a variable is unset, empty or not absolute. Read
// from the environment at every call.
std::string configFolder();
std::string stateFolder();
std::string dataFolder();

std::string settingsFilePath(); // configFolder()/settings.reg
std::string profileFilePath();  // configFolder()/daubery.ini
std::string userArtFolder();    // dataFolder()/art/
std::string exportsFolder();    // dataFolder()/exports/

// The program's folder, ending with '/': the folder that holds the shipped art, found
// beside the executable (<prefix>/bin/daubery gives <prefix>/share/daubery/art/; a
// build tree gives its art/ folder), else the executable's own folder.
std::string programFolder();
// Replaces the program's folder for this process (tests, tools); empty: found again.
void setProgramFolder(const std::string& folder);

// The profile entry InstallPath of section Daubery (at most 259 characters); empty
// when unset.
std::string installFolderSetting();

// `name`'s file name (everything after its last '/') placed in the install folder
// (a '/' added when the folder has none at its end); an empty install folder gives
// placeInProgramFolder. An empty name gives the folder itself with its '/'.
std::string placeInInstallFolder(const std::string& name);
std::string placeInProgramFolder(const std::string& name);

// The folder part of a path, with its '/' ("" when the path has none).
std::string folderOf(const std::string& path);
// The file name without folder and extension ("/art/sunset.bcm" gives "sunset").
std::string baseNameOf(const std::string& path);

} // namespace host
