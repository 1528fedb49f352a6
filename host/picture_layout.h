#pragma once
// Where the picture goes on the screen and how large the document is.

namespace host {

struct PictureLayout {
    int percent = 100;  // the setting clamped to 40..100; it also scales the logo
    // The picture rectangle in window pixels. right and bottom lie one past the
    // rectangle's own last pixel and one more, as the saver has always stored them.
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int resolution = 0;  // pixels per inch of the 6.4 x 4.8 inch document
};

constexpr int kMinPercent = 40;
constexpr int kMaxPercent = 100;
constexpr double kDocumentWidthInches = 6.4;
constexpr double kDocumentHeightInches = 4.8;

// The layout for a screen (or preview window) of width x height at the given
// percentage of it. A portrait screen gets its picture in its upper 4:3 area, a
// screen wider than 4:3 a picture as wide as 4:3 of its height, centred.
PictureLayout computePictureLayout(int width, int height, int percent);

} // namespace host
