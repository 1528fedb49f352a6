#pragma once
// `daubery render`: plays one macro headless on the document the saver would make
// for a given screen, then writes the picture.

#include <string>

namespace host {

enum class RenderView { Document, Screen };

struct RenderOptions {
    std::string macroPath;
    std::string outputPath;
    int screenWidth = 800;
    int screenHeight = 600;
    int percent = 100;
    RenderView view = RenderView::Document;
    int depth = 24;
    std::string framesFolder;  // when set, the screen is written there as it is painted
    int frameEvery = 1;        // a frame after every this many repaints
};

enum class RenderResult {
    Played = 0,     // the picture was written (also when the macro ended early)
    NotPlayed = 1,  // the macro could not be played, or the picture not written
    Usage = 2,      // the options ask for something this build cannot do
};

// Plays and writes; on anything but Played, *error holds one line for the user.
RenderResult renderMacro(const RenderOptions& options, std::string* error);

} // namespace host
