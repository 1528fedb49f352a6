/*
 * Keeps the player's settings in a registry-like file with one copy in memory per process. Reads
 * and writes of values go through current(), which loads the file at first use or when its path
 * changes, and otherwise refreshes the copy unless a batch is open. A write alters the copy and
 * then calls changed(), which saves at once or, inside a batch, leaves the saving to the end of
 * the outermost one. Integers and strings are turned into raw bytes and back on the way.
 */
#include "host/settings.h"

#include "host/paths.h"
#include "platform/quote_name.h"

#include <algorithm>
#include <cstdio>

namespace host {
namespace {

struct SettingsStore {
    platform::RegistryFile file;
    bool loaded = false;
    bool warned = false;
    // Number of open SettingsBatch objects; above 0 the file is neither refreshed nor saved.
    int batchDepth = 0;
    // Set by a write inside a batch, so that a batch without writes does not touch the file.
    bool dirty = false;
    std::string saveError; // of the last write of the file
};

SettingsStore& store()
{
    static SettingsStore s;
    return s;
}

// Says once per process why the settings are not what the file holds.
void warnOnce(SettingsStore& s)
{
    // The flag is set only once something has been said, so a file that loads well now can still
    // be reported later.
    if (s.warned)
        return;
    const auto& file = s.file;
    if (file.state == platform::RegistryLoad::LoadedWithErrors) {
        s.warned = true;
        const auto& first = file.errors.front();
        std::fprintf(stderr,
                     "daubery: %s, line %d: %s; the settings it holds that cannot be read take their default "
                     "values, and the file is kept as %s before it is rewritten\n",
                     platform::quotedName(file.path).c_str(), first.line, first.message.c_str(),
                     platform::quotedName(platform::registryBackupPath(file)).c_str());
    } else if (file.state == platform::RegistryLoad::Unreadable) {
        s.warned = true;
        std::fprintf(stderr, "daubery: cannot read %s; using default settings, and none are saved\n",
                     platform::quotedName(file.path).c_str());
    }
}

// The store as the file holds it now.
platform::RegistryStore& current()
{
    SettingsStore& s = store();
    std::string path = settingsFilePath();
    // The path is asked for on each access; a different one drops the old copy and its state
    // before loading.
    if (!s.loaded || s.file.path != path) {
        s.file = {};
        s.file.path = path;
        platform::loadRegistryFile(s.file);
        s.loaded = true;
    } else if (s.batchDepth == 0) {
        // Left out during a batch, where a refresh could replace changes that are not saved yet.
        platform::refreshRegistryFile(s.file);
    }
    warnOnce(s);
    return s.file.store;
}

std::string keyPath(std::string_view subkey)
{
    std::string path(kSettingsKey);
    if (!subkey.empty()) {
        path += '\\';
        path += subkey;
    }
    return path;
}

// Call this after the copy in memory has been altered.
void changed()
{
    SettingsStore& s = store();
    if (s.batchDepth > 0) {
        s.dirty = true;
        return;
    }
    // A value that cannot be written is lost; the saver goes on, and whoever must
    // report it asks settingsSaveError().
    if (!platform::saveRegistryFile(s.file))
        s.saveError = s.file.lastError;
    else
        s.saveError.clear();
    warnOnce(s);
}

// The pointer leads into the store, so it must be used before the next access, which may reload
// the data. Null when the key or the value is absent.
const platform::RegistryValue* lookUp(std::string_view subkey, std::string_view name)
{
    const platform::RegistryKey* key = platform::findKey(current(), keyPath(subkey));
    return key ? platform::findValue(*key, name) : nullptr;
}

void storeValue(std::string_view subkey, std::string_view name, std::uint32_t type, std::span<const std::uint8_t> data)
{
    // Taken before the change, so that outside a batch the new value is added to what the file
    // holds now.
    platform::RegistryStore& registry = current();
    // Every access creates the key on its way, as opening it always did.
    platform::createKey(registry, kSettingsKey);
    platform::setValue(platform::createKey(registry, keyPath(subkey)), name, type, data);
    changed();
}

} // namespace

// *value must be set beforehand, because stored bytes replace only as many of its low bytes as
// there are. An absent value or one longer than 4 bytes gives false and leaves it alone; an empty
// one gives true, also without a change.
bool querySubkeyInt(std::string_view subkey, std::string_view name, int* value)
{
    const platform::RegistryValue* v = lookUp(subkey, name);
    if (!v || v->data.size() > 4)
        return false;
    auto bits = static_cast<std::uint32_t>(*value);
    // Lowest byte first: with i = 1, bits 8 to 15 are cleared and then filled from the second
    // byte.
    for (std::size_t i = 0; i < v->data.size(); ++i)
        bits = (bits & ~(0xFFu << (8 * i))) | static_cast<std::uint32_t>(v->data[i]) << (8 * i);
    *value = static_cast<int>(bits);
    return true;
}

int readSubkeyInt(std::string_view subkey, std::string_view name, int defaultValue)
{
    // The default also supplies the bytes a short value lacks: default 300 (0x12C) with the single
    // stored byte 0x3C gives 0x13C, or 316.
    int value = defaultValue;
    return querySubkeyInt(subkey, name, &value) ? value : defaultValue;
}

void writeSubkeyInt(std::string_view subkey, std::string_view name, int value)
{
    auto bits = static_cast<std::uint32_t>(value);
    // Lowest byte first, as querySubkeyInt reads it: 60 is stored as 3C 00 00 00.
    const std::uint8_t data[4] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                  static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    storeValue(subkey, name, platform::kRegDword, data);
}

std::optional<std::string> readSubkeyString(std::string_view subkey, std::string_view name, std::size_t maxBytes)
{
    const platform::RegistryValue* v = lookUp(subkey, name);
    // The limit counts stored bytes, including the closing zero: "abc" as written below needs
    // maxBytes of at least 4.
    if (!v || (v->type != platform::kRegSz && v->type != platform::kRegExpandSz) || v->data.size() > maxBytes)
        return std::nullopt;
    // The text ends at the first zero byte, or with the data when there is none.
    auto end = std::find(v->data.begin(), v->data.end(), std::uint8_t{0});
    return std::string(v->data.begin(), end);
}

void writeSubkeyString(std::string_view subkey, std::string_view name, std::string_view text)
{
    std::vector<std::uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    storeValue(subkey, name, platform::kRegSz, data);
}

int readSetting(std::string_view name, int defaultValue) { return readSubkeyInt("", name, defaultValue); }

void writeSetting(std::string_view name, int value) { writeSubkeyInt("", name, value); }

// Returns a copy, which stays valid when the store is reloaded.
std::vector<platform::RegistryValue> settingsKeyValues()
{
    const platform::RegistryKey* key = platform::findKey(current(), kSettingsKey);
    return key ? key->values : std::vector<platform::RegistryValue>{};
}

PlayerSettings loadSettings()
{
    PlayerSettings settings;
    settings.macroNum = readSetting("iMacroNum", 0);
    // Not limited here, unlike the two times, where a stored -5 becomes 0.
    settings.percent = readSetting("iPercent", 100);
    settings.delayTime = std::max(0, readSetting("DelayTime", 15));
    settings.saveBitmaps = readSetting("bSaveBitmaps", 0);
    settings.paintSeconds = std::max(0, readSetting("PaintSeconds", 60));
    settings.samePicture = readSetting("SamePicture", 0) != 0;
    return settings;
}

int loadIdleMinutes()
{
    return std::clamp(readSetting("IdleMinutes", kDefaultIdleMinutes), kMinIdleMinutes, kMaxIdleMinutes);
}

// The copy is refreshed before the count goes up, since no refresh happens while the batch is
// open.
SettingsBatch::SettingsBatch()
{
    (void)current();
    ++store().batchDepth;
}

SettingsBatch::~SettingsBatch()
{
    SettingsStore& s = store();
    // With nested batches only the last to end saves, and several writes cost one save. The count
    // is already 0 here, otherwise changed() would just mark the store dirty again.
    if (--s.batchDepth == 0 && s.dirty) {
        s.dirty = false;
        changed();
    }
}

// Call this with no batch open: the count restarts at 0, so the batch's end would take it to -1
// and save nothing. The next access loads the file afresh and may warn again.
void resetSettingsStore() { store() = SettingsStore{}; }

std::string settingsSaveError() { return store().saveError; }

} // namespace host
