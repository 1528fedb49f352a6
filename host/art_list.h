#pragma once
// The art list: the macro files the saver can play, each with its display name and
// its selected flag, found in the install folder, the user's art folder and every
// folder an "InstallPath..." string value names.

#include <optional>
#include <string>
#include <vector>

namespace host {

struct ArtEntry {
    int selected = 1;        // kept under MacroList, named by the path
    std::string displayName; // the macro's title, cached as "MacroName" in the subkey of its base name
    std::string path;        // folder and file name
};

// In discovery order: folder by folder, each folder's files in name order.
using ArtList = std::vector<ArtEntry>;

// The process-wide list.
ArtList& artList();

struct ArtSearch {
    // Folders to search; empty: artFolders().
    std::vector<std::string> folders;
    // Whether new entries are recorded in the settings (MacroList 1, "MacroName");
    // without, the list is the same but nothing is written.
    bool writeSettings = true;
};

// The folders the saver searches: the install folder (placeInInstallFolder of an
// empty name), the user's art folder, then the folder of every REG_SZ value of the
// key whose name starts with "installpath" (letter case ignored), in index order.
std::vector<std::string> artFolders();

// Rebuilds the process-wide list and removes entries whose display name repeats
// that of another (the first found is kept). True when it holds any entry.
bool buildArtList(const ArtSearch& search = {});
// Appends an entry for every macro file of the folder.
bool scanFolder(const std::string& folder, bool writeSettings = true);
void clearArtList();

struct ArtSelection {
    std::string path;
    bool selected = false;
};
// Stores each selection in the list's entry of that path and under MacroList.
void saveSelections(const std::vector<ArtSelection>& selections);

// The title of a macro file: the text of its header when the file starts with two
// 0xFF bytes, up to a zero byte among its n bytes; nothing without a header or when
// the file cannot be read.
std::optional<std::string> readMacroTitle(const std::string& path);

// The path of the art whose display name or file base name (or file name) is
// `nameOrTitle`, letter case ignored; display names are looked at first. Searches the
// given folders, or artFolders() when none are given, and writes no settings.
std::optional<std::string> findArtByName(const std::string& nameOrTitle,
                                         const std::vector<std::string>& folders = {});

} // namespace host
