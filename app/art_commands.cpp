// `daubery list` and `daubery config`: the art list and the dialog's settings from
// the command line.

#include "app/art_commands.h"

#include "host/art_list.h"
#include "host/config_dialog_model.h"
#include "host/paths.h"
#include "host/picture_layout.h"
#include "host/settings.h"
#include "platform/registry.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

namespace app {
namespace {

// Strict parse: from_chars skips no blanks and takes no leading '+', and the end check refuses
// anything left over. "-5" gives -5, while "40x", "+40", an empty text and a number too large for
// int give false. After "40x" *out already holds 40, so use it only when the result is true.
bool parseInt(std::string_view text, int* out)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return ec == std::errc() && end == text.data() + text.size();
}

// The lines that `name` names: its display name or file base name, letter case ignored.
std::vector<host::DialogLine*> linesNamed(host::ConfigDialogModel& model, std::string_view name)
{
    // The pointers lead into model.lines and hold only while no line is added or removed.
    std::vector<host::DialogLine*> found;
    // Display names go first, and file names are tried only when none of them matches, so a piece
    // whose file happens to share another's display name is not changed with it. Pieces that share
    // a name are all returned.
    for (auto& line : model.lines)
        if (platform::registryNamesEqual(line.displayName, name))
            found.push_back(&line);
    if (found.empty())
        for (auto& line : model.lines)
            if (platform::registryNamesEqual(host::baseNameOf(line.path), name))
                found.push_back(&line);
    return found;
}

// `daubery config` alone: the settings as the dialog would show them, read without
// writing anything (new art is not recorded, as with `daubery list`).
int printSettings()
{
    const host::PlayerSettings settings = host::loadSettings();
    std::printf("Settings file: %s\n", host::settingsFilePath().c_str());
    std::printf("Percentage of the screen: %d", settings.percent);
    // A stored percentage outside the range is shown as it is, followed by the clamped one: with
    // limits of 40 and 100, a stored 20 prints "20 (used as 40)".
    const int used = std::clamp(settings.percent, host::kMinPercent, host::kMaxPercent);
    if (used != settings.percent)
        std::printf(" (used as %d)", used);
    std::printf("\nPainting time: %d seconds%s\n", settings.paintSeconds,
                settings.paintSeconds == 0 ? " (as fast as possible)" : "");
    std::printf("Pause after each picture: %d seconds\n", settings.delayTime);
    std::printf("Same piece on every monitor: %s\n", settings.samePicture ? "on" : "off");
    std::printf("Idle minutes before daubery idle starts the saver: %d\n", host::loadIdleMinutes());
    std::printf("Art folders:\n");
    for (const std::string& folder : host::artFolders())
        std::printf("  %s\n", folder.c_str());
    host::buildArtList({{}, false});
    if (host::artList().empty()) {
        std::printf("Pieces: none\n");
        std::fprintf(stderr, "daubery config: %s\n", host::kNoArtMessage);
        return 0;
    }
    std::size_t width = 0;
    for (const auto& entry : host::artList())
        width = std::max(width, entry.displayName.size());
    std::printf("Pieces (1: selected, 0: left out):\n");
    for (const auto& entry : host::artList())
        std::printf("  %d  %-*s  %s\n", entry.selected ? 1 : 0, static_cast<int>(width), entry.displayName.c_str(),
                    entry.path.c_str());
    return 0;
}

} // namespace

int listCommand(const std::vector<std::string_view>& args)
{
    if (!args.empty()) {
        std::fprintf(stderr, "daubery list: takes no arguments\n");
        return 2;
    }
    host::buildArtList({{}, false});
    // With no art the message goes to standard error and the loop below prints nothing, so a
    // script reads an empty list and status 0.
    if (host::artList().empty())
        std::fprintf(stderr, "daubery list: %s\n", host::kNoArtMessage);
    for (const auto& entry : host::artList())
        std::printf("%s\t%d\t%s\n", entry.displayName.c_str(), entry.selected, entry.path.c_str());
    return 0;
}

// Works in three stages: parse the whole line, check the ranges, then open the model, edit it and
// press OK. An error in the first two returns before the model is opened, and an unknown name
// returns before pressOk, so the edits made so far are dropped with the local model.
int configCommand(const std::vector<std::string_view>& args)
{
    if (args.empty())
        return printSettings();
    struct Change {
        std::string_view name;
        bool select;
    };
    std::vector<Change> changes;
    // Unset means that the option was not given and the model keeps its value; a plain 0 could not
    // say that, since --delay 0 is a valid request.
    std::optional<int> percent, delay, paintSeconds, idleMinutes;
    std::optional<bool> samePicture;
    bool all = false, none = false;
    // Which list a bare name belongs to. Every other option sets it back to None, so in "--select
    // A --percent 50 B" the B is refused as unexpected.
    enum { None, Selecting, Deselecting } selecting = None;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        // Reads the argument after the option and steps i past it, so the loop does not take the
        // value for a name. It accepts a leading '-': "--delay -5" parses here and is refused by
        // the range check further down.
        auto number = [&](std::optional<int>* out) {
            int value = 0;
            if (i + 1 >= args.size() || !parseInt(args[i + 1], &value)) {
                std::fprintf(stderr, "daubery config: %.*s takes a whole number\n", static_cast<int>(a.size()),
                             a.data());
                return false;
            }
            *out = value;
            ++i;
            return true;
        };
        if (a == "--select") {
            selecting = Selecting;
        } else if (a == "--deselect") {
            selecting = Deselecting;
        } else if (a == "--select-all") {
            all = true;
            selecting = None;
        } else if (a == "--deselect-all") {
            none = true;
            selecting = None;
        } else if (a == "--percent") {
            if (!number(&percent))
                return 2;
            selecting = None;
        } else if (a == "--delay") {
            if (!number(&delay))
                return 2;
            selecting = None;
        } else if (a == "--paint-seconds") {
            if (!number(&paintSeconds))
                return 2;
            selecting = None;
        } else if (a == "--idle-minutes") {
            if (!number(&idleMinutes))
                return 2;
            selecting = None;
        } else if (a == "--same-picture") {
            std::string_view value = i + 1 < args.size() ? args[i + 1] : std::string_view{};
            if (value != "on" && value != "off") {
                std::fprintf(stderr, "daubery config: --same-picture takes on or off\n");
                return 2;
            }
            samePicture = value == "on";
            ++i;
            selecting = None;
        } else if (!a.starts_with("--") && selecting != None) {
            changes.push_back({a, selecting == Selecting});
        } else {
            std::fprintf(stderr, "daubery config: unexpected '%.*s' (see daubery --help)\n", static_cast<int>(a.size()),
                         a.data());
            return 2;
        }
    }
    if (delay && *delay < 0) {
        std::fprintf(stderr, "daubery config: --delay takes 0 or more seconds\n");
        return 2;
    }
    if (paintSeconds && *paintSeconds < 0) {
        std::fprintf(stderr, "daubery config: --paint-seconds takes 0 or more seconds\n");
        return 2;
    }
    if (idleMinutes && (*idleMinutes < host::kMinIdleMinutes || *idleMinutes > host::kMaxIdleMinutes)) {
        std::fprintf(stderr, "daubery config: --idle-minutes takes 1 to 1440 minutes\n");
        return 2;
    }

    host::ConfigDialogModel model = host::openConfigDialog();
    // Only changes that name a piece need art; "--percent 50" alone goes on and is saved without
    // any.
    if (model.noArt && !changes.empty()) {
        std::fprintf(stderr, "daubery config: %s\n", host::kNoArtMessage);
        return 1;
    }
    // The two bulk switches run before the named changes wherever they stood on the line:
    // "--select A --deselect-all" leaves only A selected. With both given, deselecting wins
    // because it runs last.
    if (all)
        host::selectAll(model);
    if (none)
        host::deselectAll(model);
    // Applied in the order given, so the last mention of a piece decides.
    for (const Change& change : changes) {
        auto lines = linesNamed(model, change.name);
        if (lines.empty()) {
            std::fprintf(stderr, "daubery config: no art named '%.*s' (see daubery list)\n",
                         static_cast<int>(change.name.size()), change.name.data());
            return 1;
        }
        for (host::DialogLine* line : lines)
            line->selected = change.select;
    }
    // The percentage has had no range check so far; pressOk makes it and answers with BelowMinimum
    // or AboveMaximum.
    if (percent)
        model.percent = *percent;
    if (delay)
        model.delaySeconds = *delay;
    if (paintSeconds)
        model.paintSeconds = *paintSeconds;
    if (idleMinutes)
        model.idleMinutes = *idleMinutes;
    if (samePicture)
        model.samePicture = *samePicture;
    switch (host::pressOk(model)) {
    case host::OkOutcome::BelowMinimum:
        std::fprintf(stderr, "daubery config: %s (40 to 100)\n", host::kBelowMinimumMessage);
        return 2;
    case host::OkOutcome::AboveMaximum:
        std::fprintf(stderr, "daubery config: %s (40 to 100)\n", host::kAboveMaximumMessage);
        return 2;
    case host::OkOutcome::NotSaved:
        std::fprintf(stderr, "daubery config: the settings were not saved: %s\n", host::settingsSaveError().c_str());
        return 1;
    case host::OkOutcome::Saved:
        break;
    }
    return 0;
}

} // namespace app
