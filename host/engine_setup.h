#pragma once
// Start-up of the image engine's process-wide options, as every run of the saver
// and of the headless tools does it before the first macro plays.

namespace host {

// Sets the memory reserve, switches command-level undo recording off, starts the
// stroke engine and points its progress callback at the host's message pump every
// 20 stroke points. 0 when the stroke engine cannot be started (out of memory).
[[nodiscard]] int startEngine();

} // namespace host
