/*
 * Puts the process-wide memory, undo and stroke progress settings in place and then starts the
 * stroke engine, whose result is passed on unchanged, so zero tells the caller that start-up
 * failed.
 */
#include "host/engine_setup.h"

#include "brush/stroke.h"
#include "image/host_hooks.h"
#include "image/memory.h"
#include "image/undo.h"

namespace host {

namespace {
constexpr int kMemoryReserveKilobytes = 1024;
constexpr int kStrokeProgressInterval = 20;
} // namespace

int startEngine()
{
    image::setMemoryReserve(kMemoryReserveKilobytes);
    image::mapLargeBlocksApart();
    image::setUndoOff(true);
    auto& progress = brush::strokeProgress();
    progress.interval = kStrokeProgressInterval;
    progress.counter = 0;
    progress.callback = image::pumpMessages;
    return brush::initStrokeEngine();
}

} // namespace host
