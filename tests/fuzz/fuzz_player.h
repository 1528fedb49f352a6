#pragma once
// The saver's document for a small screen, shown 1:1 on a surface, with every
// folder's process-wide state as at start-up. Each fuzz input plays on a fresh one,
// so an input that fails fails again when run alone.

#include <memory>

#include "brush/scatter.h"
#include "brush/stroke.h"
#include "display/display_info.h"
#include "display/view.h"
#include "fill/noise.h"
#include "host/engine_setup.h"
#include "host/picture_layout.h"
#include "host/screen_session.h"
#include "image/color.h"
#include "image/conversion.h"
#include "image/document.h"
#include "image/host_hooks.h"
#include "image/memory.h"
#include "image/undo.h"
#include "platform/surface.h"

namespace fuzz {

class Player {
public:
    Player(int screenWidth, int screenHeight, int depth)
    {
        resetState();
        if (!host::startEngine())
            return;
        host::PictureLayout layout = host::computePictureLayout(screenWidth, screenHeight, 100);
        image::Document* document = host::newPictureDocument(layout);
        if (!document)
            return;
        if (!platform::createSurface(surface_, screenWidth, screenHeight, depth))
            return;
        display_ = display::setupDisplay(surface_, 0);
        view_.document = document;
        view_.mapping = display::oneToOneMapping(document->width, document->height, layout.left, layout.top);
        view_.display = display_.get();
        view_.surface = &surface_;
        display::setCurrentView(&view_);
        image::hostHooks().pumpMessages = [] { return false; };
        image::hostHooks().windowExists = [] { return true; };
        image::hostHooks().showDocumentRect = display::showDocumentRectOnCurrentView;
        ready_ = true;
    }

    ~Player()
    {
        display::setCurrentView(nullptr);
        display::releaseRenderState();
        if (display_)
            display::releaseDisplay(display_);
        // The document in force at the end, which a macro may have replaced.
        if (image::Document* current = image::currentDocument())
            image::releaseDocument(current);
        brush::releaseStrokeEngine();
        resetState();
    }

    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    bool ready() const { return ready_; }

private:
    static void resetState()
    {
        image::hostHooks() = {};
        image::resetDocumentState();
        image::resetUndoState();
        image::resetColorState();
        image::resetConversionState();
        brush::resetScatter();
        brush::resetStrokeProgress();
        fill::resetGradientNoise();
    }

    bool ready_ = false;
    platform::Surface surface_;
    std::unique_ptr<display::DisplayInfo> display_;
    display::View view_;
};

} // namespace fuzz
