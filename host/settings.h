#pragma once
// The saver's settings: the values of one registry key and its subkeys, kept in
// settings.reg. Every read looks at the file as it is now (it is parsed again only
// when it changed), every write rewrites it atomically, so the saver and the
// configuration tools never overwrite each other's older state.

#include "platform/registry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

constexpr std::string_view kSettingsKey = "HKEY_CURRENT_USER\\Software\\Quenvale\\Festovia\\Daubery";
constexpr std::string_view kMacroListSubkey = "MacroList";

struct PlayerSettings {
    int macroNum = 0;     // "iMacroNum": the place, among the selected art, of the macro to play next
    int percent = 100;    // "iPercent": picture size in percent of the screen, used clamped to 40..100
    int delayTime = 15;   // "DelayTime": seconds a finished picture is shown (full screen)
    int saveBitmaps = 0;  // "bSaveBitmaps": non-zero exports every finished picture
    int paintSeconds = 60; // "PaintSeconds": a macro's work is spread over about this many seconds; 0: at once
    bool samePicture = false; // "SamePicture": every monitor plays the same piece (else monitor k is k pieces on)
};

// "IdleMinutes": minutes without input before `daubery idle` starts the saver.
constexpr int kDefaultIdleMinutes = 10;
constexpr int kMinIdleMinutes = 1;
constexpr int kMaxIdleMinutes = 1440;
// IdleMinutes as stored, held to 1..1440.
int loadIdleMinutes();

// Reads iMacroNum, iPercent, DelayTime, bSaveBitmaps, PaintSeconds and SamePicture. Negative
// DelayTime and PaintSeconds count as 0.
PlayerSettings loadSettings();

// A value of the key as an int: up to 4 bytes of its data, whatever its type, laid
// over the default's bytes (little-endian); missing or longer than 4 bytes gives the
// default.
int readSetting(std::string_view name, int defaultValue);
// Stores the value as REG_DWORD under the key.
void writeSetting(std::string_view name, int value);

// The same for a subkey of the key ("" is the key itself).
int readSubkeyInt(std::string_view subkey, std::string_view name, int defaultValue);
// True when the value exists with at most 4 bytes; *value gets it as readSetting does.
bool querySubkeyInt(std::string_view subkey, std::string_view name, int* value);
void writeSubkeyInt(std::string_view subkey, std::string_view name, int value);
// A string value (REG_SZ or REG_EXPAND_SZ) of at most maxBytes bytes with its zero,
// up to its first zero byte; nothing when missing, of another type or too long.
std::optional<std::string> readSubkeyString(std::string_view subkey, std::string_view name, std::size_t maxBytes);
// Stores REG_SZ data: the text and its terminating zero.
void writeSubkeyString(std::string_view subkey, std::string_view name, std::string_view text);

// The values directly under the key, in index order.
std::vector<platform::RegistryValue> settingsKeyValues();

// While one is alive, writes change the settings in memory and the file is written
// once, when the outermost batch ends (building the art list writes many values).
class SettingsBatch {
public:
    SettingsBatch();
    ~SettingsBatch();
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;
};

// Why the last write of the settings file wrote nothing (the folder cannot be made,
// the disk is full, the file cannot be read and so is not written over); empty when
// it worked.
std::string settingsSaveError();

// Forgets the loaded file and the warning already given, so that the next access
// reads settingsFilePath() again (tests, and after the environment changed).
void resetSettingsStore();

} // namespace host
