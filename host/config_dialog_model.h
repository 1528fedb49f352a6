#pragma once
// The configuration dialog without its window: the lines of the art list with their
// selections, the percentage with its range and messages, and what OK writes. A
// toolkit draws it; `daubery config` drives it from the command line.

#include "host/image_file.h"

#include <string>
#include <vector>

namespace host {

struct DialogLine {
    std::string displayName;
    std::string path;
    bool selected = false;
};

struct ConfigDialogModel {
    std::vector<DialogLine> lines; // sorted by display name (letter case ignored), as the list shows them
    int percent = 100;             // shown value; may start outside 40..100
    int delaySeconds = 15;         // "DelayTime"
    int paintSeconds = 60;         // "PaintSeconds"
    int idleMinutes = 10;          // "IdleMinutes", for `daubery idle`
    bool samePicture = false;      // "SamePicture": the same piece on every monitor
    bool noArt = false;            // show kNoArtMessage with kNoArtCaption
};

inline constexpr const char* kNoArtMessage = "Unable to locate macro files.";
inline constexpr const char* kNoArtCaption = "Daubery:  Warning";
inline constexpr const char* kBelowMinimumMessage = "Screen percentage set below minimum value.";
inline constexpr const char* kAboveMaximumMessage = "Screen percentage set above maximum value.";
inline constexpr const char* kConfigErrorCaption = "Daubery Configuration Error";
inline constexpr const char* kNotSavedMessage = "The settings could not be saved.";
inline constexpr int kPercentStep = 5;

// Loads the settings and builds the art list (recording new files in the settings,
// as the saver does).
ConfigDialogModel openConfigDialog();
void selectAll(ConfigDialogModel& model);
void deselectAll(ConfigDialogModel& model);
// +5 / -5 (any delta), the result clamped to 40..100.
void stepPercent(ConfigDialogModel& model, int delta);
// The spinner's thumb at `position` of its range 40..100: percentage 140 - position.
void setPercentFromSpinner(ConfigDialogModel& model, int position);
int spinnerPosition(const ConfigDialogModel& model); // 140 - percent

enum class OkOutcome { Saved, BelowMinimum, AboveMaximum, NotSaved };
// Below or above the range: the percentage becomes 40 or 100, nothing is written and
// the dialog stays open with kBelowMinimumMessage / kAboveMaximumMessage. Saved:
// iMacroNum 0, iPercent, DelayTime, PaintSeconds, SamePicture, IdleMinutes (held to
// 1..1440) and every line's selection written.
// NotSaved: the settings file could not be written (settingsSaveError() says why);
// the dialog stays open with kNotSavedMessage.
OkOutcome pressOk(ConfigDialogModel& model);
// Cancel or closing: the art list is emptied, nothing is written.
void pressCancel(ConfigDialogModel& model);

std::string versionText(); // "Daubery(tm) Version " + the program's version

// Bitmap 121, the dialog's picture (196 x 48, white background); empty when missing.
image::RgbPicture dialogPictureRgb();

} // namespace host
