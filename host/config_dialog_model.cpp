/*
 * Carries the dialog's state from the settings and the art list into a model, lets the edits
 * change that model alone, and writes it back on OK. The process-wide art list is built on opening
 * and has to stay until OK has stored the selections. A successful OK or a cancel then empties it,
 * while a refused or failed OK keeps it for another try.
 */
#include "host/config_dialog_model.h"

#include "host/art_list.h"
#include "host/bitmap_resources.h"
#include "host/picture_layout.h"
#include "host/settings.h"

#include <algorithm>

#ifndef DAUBERY_VERSION
#define DAUBERY_VERSION "0"
#endif

namespace host {
namespace {

// Percentage and spinner position mirror each other around this sum.
constexpr int kSpinnerSum = kMinPercent + kMaxPercent;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool lessNoCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return lower(x) < lower(y); });
}

} // namespace

ConfigDialogModel openConfigDialog()
{
    ConfigDialogModel model;
    PlayerSettings settings = loadSettings();
    // Taken as stored, without clamping, so that pressOk can still report a value out of range.
    model.percent = settings.percent;
    model.delaySeconds = settings.delayTime;
    model.paintSeconds = settings.paintSeconds;
    model.idleMinutes = loadIdleMinutes();
    model.samePicture = settings.samePicture;
    // Must come before the loop, which copies the entries this call puts in the list.
    model.noArt = !buildArtList();
    for (const ArtEntry& entry : artList())
        model.lines.push_back({entry.displayName, entry.path, entry.selected != 0});
    // Stable, so names that differ only in letter case stay in discovery order.
    std::stable_sort(model.lines.begin(), model.lines.end(),
                     [](const DialogLine& a, const DialogLine& b) { return lessNoCase(a.displayName, b.displayName); });
    return model;
}

void selectAll(ConfigDialogModel& model)
{
    for (DialogLine& line : model.lines)
        line.selected = true;
}

void deselectAll(ConfigDialogModel& model)
{
    for (DialogLine& line : model.lines)
        line.selected = false;
}

void stepPercent(ConfigDialogModel& model, int delta)
{
    // A start outside the range jumps to its edge: 20 stepped by 5 gives 25, which becomes 40.
    model.percent = std::clamp(model.percent + delta, kMinPercent, kMaxPercent);
}

void setPercentFromSpinner(ConfigDialogModel& model, int position)
{
    // The scale runs backwards: position 65 means 75 percent, and position 40 means 100.
    model.percent = std::clamp(kSpinnerSum - position, kMinPercent, kMaxPercent);
}

int spinnerPosition(const ConfigDialogModel& model) { return kSpinnerSum - model.percent; }

OkOutcome pressOk(ConfigDialogModel& model)
{
    // Both range checks return before anything is written; the corrected value stays in the model,
    // so pressing OK again passes them.
    if (model.percent < kMinPercent) {
        model.percent = kMinPercent;
        return OkOutcome::BelowMinimum;
    }
    if (model.percent > kMaxPercent) {
        model.percent = kMaxPercent;
        return OkOutcome::AboveMaximum;
    }
    {
        SettingsBatch batch;
        writeSetting("iMacroNum", 0);
        writeSetting("iPercent", model.percent);
        writeSetting("DelayTime", std::max(0, model.delaySeconds));
        writeSetting("PaintSeconds", std::max(0, model.paintSeconds));
        writeSetting("IdleMinutes", std::clamp(model.idleMinutes, kMinIdleMinutes, kMaxIdleMinutes));
        writeSetting("SamePicture", model.samePicture ? 1 : 0);
        std::vector<ArtSelection> selections;
        for (const DialogLine& line : model.lines)
            selections.push_back({line.path, line.selected});
        // Inside the batch, so the selections go out in the same write as the values above.
        saveSelections(selections);
    } // the file is written here, once
    // Asked only after the batch has closed, since the write happens there.
    if (!settingsSaveError().empty())
        return OkOutcome::NotSaved;
    clearArtList();
    return OkOutcome::Saved;
}

void pressCancel(ConfigDialogModel& model)
{
    (void)model;
    clearArtList();
}

std::string versionText() { return std::string("Daubery(tm) Version ") + DAUBERY_VERSION; }

image::RgbPicture dialogPictureRgb() { return bitmapResource(kDialogBitmap); }

} // namespace host
