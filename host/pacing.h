#pragma once
// The pacing clock: a macro's work spread over a given number of seconds. The work
// of a macro is counted when it is opened (a share for every command, every stroke
// point, the pixels a fill or a figure covers); while it plays, the engine's hooks
// report the work done, and the clock turns that into seconds. The saver waits
// until the real time catches up with the clock; the time-lapse video samples its
// frames on it. The pictures are the same with any pacing: the clock only decides
// when to wait.

#include <cstddef>
#include <cstdint>

namespace image {
struct CommandArgs;
}

namespace host {

// Work units: one stroke point is one unit.
constexpr double kCommandWork = 20.0;        // every command, for reading and dispatching it
constexpr double kPixelsPerWorkUnit = 2000.0; // a fill of the whole of an 800 x 600 document is 240 units
constexpr int kStrokePointsPerReport = 20;   // the stroke engine reports progress every 20 points

struct PacingClock {
    double totalWork = 0.0;    // of the whole macro, counted when it was opened
    double paintSeconds = 0.0; // the time the whole macro is to take; 0: no pacing
    double workDone = 0.0;     // reported so far
};

// The work of one command of a document of docWidth x docHeight pixels.
double commandWork(int commandId, const image::CommandArgs* args, int docWidth, int docHeight);
// The work of a whole macro (read as the player reads it; a macro that cannot be
// read counts what it holds up to there). At least 1.
double estimateMacroWork(const std::uint8_t* bytes, std::size_t size, int docWidth, int docHeight);
// The same for a file; 1 when it cannot be read.
double estimateMacroFileWork(const char* path, int docWidth, int docHeight);

void startPacing(PacingClock& clock, double totalWork, double paintSeconds);
void addWork(PacingClock& clock, double units);
// The work done so far on the clock's seconds: paintSeconds x workDone / totalWork,
// at most paintSeconds.
double workSeconds(const PacingClock& clock);

// The work a command reports as it starts: its share less the stroke points the
// stroke engine reports itself while the stroke is laid.
double workAtCommandStart(int commandId, const image::CommandArgs* args, int docWidth, int docHeight);

} // namespace host
