#pragma once
// `daubery /c` and `daubery` alone: the configuration dialog, which is a program of
// its own (daubery-config) so that the saver itself needs no toolkit.

namespace app {

// True for no argument at all and for the saver's configuration switch: "c" in
// either case after any run of blanks, '-' and '/', alone or followed by ':' (the
// form that names a parent window, which has no meaning here).
bool isConfigCommandLine(int argc, char** argv);

// Replaces this process with daubery-config, found beside the running program first
// and on PATH after that. Returns only when it cannot: without a display, or when
// the dialog is not installed, after one line on stderr pointing to `daubery
// config`; the result is then the exit code, 1.
int launchConfigDialog();

} // namespace app
