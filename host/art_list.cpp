/*
 * Finds macro files in a set of folders and keeps them as a process-wide list with display names
 * and selection flags. buildList scans each folder, makeEntry fills every entry from the settings
 * or from the file's own header, and removeDuplicates then thins the result. The settings hold the
 * lasting state: a rebuild reads the flags and cached names back from there. findArtByName works
 * on a list of its own and leaves the shared one alone.
 */
#include "host/art_list.h"

#include "host/paths.h"
#include "host/settings.h"
#include "platform/directory.h"
#include "platform/registry.h"

#include <algorithm>
#include <cstdio>

namespace host {
namespace {

constexpr std::size_t kMacroNameMaxBytes = 260;
constexpr std::size_t kInstallPathPrefixLength = 11; // "installpath"
constexpr std::size_t kValueNameMaxChars = 127;
constexpr std::size_t kValueDataMaxBytes = 259;

// File names are appended directly to the result, so it has to end in a slash.
std::string withSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

bool hasControlCharacter(const std::string& text)
{
    // The cast matters where char is signed: a byte of 0x80 or more, as in a UTF-8 name, would be
    // negative and count as a control character.
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

ArtEntry makeEntry(const std::string& path, bool writeSettings)
{
    ArtEntry entry;
    entry.path = path;
    if (path.empty())
        return entry;
    int selected = 1;
    if (!querySubkeyInt(kMacroListSubkey, path, &selected)) {
        // Set again so that the default does not depend on what the failed query left in the
        // variable.
        selected = 1;
        if (writeSettings)
            writeSubkeyInt(kMacroListSubkey, path, 1);
    }
    entry.selected = selected;
    std::string base = baseNameOf(path);
    // A cached name wins and the file is not opened, so a title changed later in the file does not
    // show while the cache holds. The key is the base name alone: files of the same base name in
    // different folders share one cached name.
    if (auto cached = readSubkeyString(base, "MacroName", kMacroNameMaxBytes)) {
        entry.displayName = *cached;
        return entry;
    }
    // An empty title would leave a blank line in the list: the file's name stands in.
    auto title = readMacroTitle(path);
    entry.displayName = title && !title->empty() ? *title : base;
    if (writeSettings)
        writeSubkeyString(base, "MacroName", entry.displayName);
    return entry;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds only the letters A to Z, so the order does not depend on the locale; other bytes compare
// by their char value.
bool lessNoCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return lower(x) < lower(y); });
}

// Ordered by display name without regard to case, an entry whose name is the same
// (exactly) as the one before it goes; the list keeps its own order.
void removeDuplicates(ArtList& list)
{
    std::vector<std::size_t> order(list.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorts indices rather than entries, so discovery order survives. Stability puts the earlier
    // of two equal names first, and the later one is dropped: for Sun, Moon, Sun the order is 1,
    // 0, 2, and index 2 goes.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return lessNoCase(list[a].displayName, list[b].displayName); });
    std::vector<bool> drop(list.size(), false);
    for (std::size_t i = 1; i < order.size(); ++i)
        if (list[order[i]].displayName == list[order[i - 1]].displayName)
            drop[order[i]] = true;
    ArtList kept;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!drop[i])
            kept.push_back(std::move(list[i]));
    list = std::move(kept);
}

// Appends without looking for duplicates; buildList removes them once every folder is in. The
// result is true even for a folder that was passed over.
bool scanInto(ArtList& list, const std::string& folder, bool writeSettings)
{
    std::string prefix = withSlash(folder);
    // A path with a line end or another control character cannot be a value name of
    // the settings file, so it could never keep its selection: such files are left out.
    if (hasControlCharacter(prefix))
        return true;
    for (const std::string& name : platform::findFiles(prefix, ".bcm"))
        if (!hasControlCharacter(name))
            list.push_back(makeEntry(prefix + name, writeSettings));
    return true;
}

ArtList buildList(const ArtSearch& search)
{
    std::vector<std::string> folders = search.folders.empty() ? artFolders() : search.folders;
    ArtList list;
    // One write of the settings for the whole list.
    SettingsBatch batch;
    for (const std::string& folder : folders)
        scanInto(list, folder, search.writeSettings);
    removeDuplicates(list);
    return list;
}

bool equalNoCase(const std::string& a, const std::string& b) { return platform::registryNamesEqual(a, b); }

} // namespace

ArtList& artList()
{
    // Created on the first call and shared by all callers, so a reference into it does not outlast
    // a rebuild or a clear.
    static ArtList list;
    return list;
}

std::vector<std::string> artFolders()
{
    std::vector<std::string> folders{placeInInstallFolder(""), userArtFolder()};
    for (const platform::RegistryValue& value : settingsKeyValues()) {
        // The enumeration stops at the first value too large for its buffers.
        if (value.name.size() > kValueNameMaxChars || value.data.size() > kValueDataMaxBytes)
            break;
        if (value.type != platform::kRegSz || value.name.size() < kInstallPathPrefixLength ||
            !platform::registryNamesEqual(std::string_view(value.name).substr(0, kInstallPathPrefixLength),
                                          "installpath"))
            continue;
        // The text ends at the first zero byte; data without one is taken whole.
        auto end = std::find(value.data.begin(), value.data.end(), std::uint8_t{0});
        folders.emplace_back(value.data.begin(), end);
    }
    return folders;
}

bool buildArtList(const ArtSearch& search)
{
    // Replaces the whole list, so flags held only in memory are lost; saveSelections must have
    // stored them before.
    artList() = buildList(search);
    return !artList().empty();
}

bool scanFolder(const std::string& folder, bool writeSettings)
{
    // Groups the settings writes of this scan. Unlike buildArtList, entries are added to the
    // present list, and scanning the same folder twice lists its files twice.
    SettingsBatch batch;
    return scanInto(artList(), folder, writeSettings);
}

void clearArtList() { artList().clear(); }

void saveSelections(const std::vector<ArtSelection>& selections)
{
    SettingsBatch batch;
    for (const ArtSelection& selection : selections) {
        int selected = selection.selected ? 1 : 0;
        for (ArtEntry& entry : artList())
            if (entry.path == selection.path)
                entry.selected = selected;
        // Written even when no entry has this path, so a selection can be stored while the list is
        // empty.
        writeSubkeyInt(kMacroListSubkey, selection.path, selected);
    }
}

std::optional<std::string> readMacroTitle(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    unsigned char head[3];
    std::optional<std::string> title;
    // The third byte is the text length, at most 255, so it fits the buffer. The bytes FF FF 05
    // followed by S, u, n, 0, x give the title Sun.
    if (std::fread(head, 1, 3, file) == 3 && head[0] == 0xFF && head[1] == 0xFF) {
        char text[256];
        std::size_t n = std::fread(text, 1, head[2], file);
        // A file that ends before the promised length yields no title rather than part of one.
        if (n == head[2])
            title = std::string(text, std::find(text, text + n, '\0'));
    }
    std::fclose(file);
    return title;
}

std::optional<std::string> findArtByName(const std::string& nameOrTitle, const std::vector<std::string>& folders)
{
    ArtList list = buildList({folders, false});
    for (const ArtEntry& entry : list)
        if (equalNoCase(entry.displayName, nameOrTitle))
            return entry.path;
    // Runs only after every display name has failed, so a title in the last folder beats a file
    // name in the first.
    for (const ArtEntry& entry : list) {
        std::string fileName = entry.path.substr(folderOf(entry.path).size());
        if (equalNoCase(baseNameOf(entry.path), nameOrTitle) || equalNoCase(fileName, nameOrTitle))
            return entry.path;
    }
    return std::nullopt;
}

} // namespace host
